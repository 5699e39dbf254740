// Start-up's compile pass: FunctionBuildList.Build over 2,000 queued bodies
// of arithmetic, loops, compares and struct locals, each resolved, emitted
// and finished into its script function. items_per_second counts
// functions; instructions_per_second the words emitted.

#include <benchmark/benchmark.h>

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"

namespace
{

const FScriptPosition BuildListWhere("bench.ys", 1);
constexpr int kFunctions = 2000;

// An argument by name, found among the function's argument declarations
// as identifier resolution finds it.
class FxArgument : public FxExpression
{
public:
	// The node is created as an identifier kind and keeps only the name until resolution.
	explicit FxArgument(FName name) : FxExpression(EFX_Identifier, BuildListWhere), Name(name) {}
	// Resolve finds the argument's declaration by name in the context, then resolves a new
	// local-variable node for it. It deletes this node first, so callers must go on with the
	// returned pointer and never touch the old one.
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		auto *var = new FxLocalVariable(ctx.FindLocalVariable(Name), Position);
		delete this;
		return var->Resolve(ctx);
	}
	FName Name;
};

// int f(int a, double b) { Pair p; int n = a * 3 + 7; for (int i = 0; i < n;) { double x = b * 2.5 - a; }
// while (a < n) { int m = n - a; } return (n + a) * 5 / 2; }
FxExpression *MakeBody(PStruct *pair)
{
	// These names must match the argument names given to AddVariant below; otherwise
	// FindLocalVariable has nothing to find.
	const FName a("a"), b("b");
	auto *body = new FxCompoundStatement(BuildListWhere);
	body->Add(new FxLocalVariableDeclaration(pair, FName("p"), nullptr, 0, BuildListWhere));
	// The declaration object n is kept because the loop condition, the while body and the return
	// all refer to it through FxLocalVariable nodes.
	auto *n = new FxLocalVariableDeclaration(TypeSInt32, FName("n"),
	    new FxAddSub('+', new FxMulDiv('*', new FxArgument(a), new FxConstant(3, BuildListWhere)), new FxConstant(7, BuildListWhere)), 0,
	    BuildListWhere);
	body->Add(n);
	// The declaration of i is not added to the body; it goes to FxForLoop as the loop's
	// initialiser, and the condition refers to it.
	auto *i = new FxLocalVariableDeclaration(TypeSInt32, FName("i"), new FxConstant(0, BuildListWhere), 0, BuildListWhere);
	auto *loopBody = new FxCompoundStatement(BuildListWhere);
	loopBody->Add(new FxLocalVariableDeclaration(TypeFloat64, FName("x"),
	    new FxAddSub('-', new FxMulDiv('*', new FxArgument(b), new FxConstant(2.5, BuildListWhere)), new FxArgument(a)), 0,
	    BuildListWhere));
	body->Add(new FxForLoop(i, new FxCompareRel('<', new FxLocalVariable(i, BuildListWhere), new FxLocalVariable(n, BuildListWhere)),
	    nullptr, loopBody, BuildListWhere));
	auto *whileBody = new FxCompoundStatement(BuildListWhere);
	whileBody->Add(new FxLocalVariableDeclaration(TypeSInt32, FName("m"),
	    new FxAddSub('-', new FxLocalVariable(n, BuildListWhere), new FxArgument(a)), 0, BuildListWhere));
	body->Add(new FxWhileLoop(new FxCompareRel('<', new FxArgument(a), new FxLocalVariable(n, BuildListWhere)), whileBody,
	    BuildListWhere));
	body->Add(new FxReturnStatement(
	    new FxMulDiv('/',
	        new FxMulDiv('*', new FxAddSub('+', new FxLocalVariable(n, BuildListWhere), new FxArgument(a)),
	            new FxConstant(5, BuildListWhere)),
	        new FxConstant(2, BuildListWhere)),
	    BuildListWhere));
	return body;
}

// The static-init checks let the benchmark run more than once in a process without initialising
// the class and type tables twice.
void BM_FunctionBuild(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	// The struct gives the body a local of a user type (p) with an integer and a float field.
	auto *pair = new PStruct(FName("BuildBenchPair"));
	pair->AddField(FName("Count"), TypeSInt32);
	pair->AddField(FName("Scale"), TypeFloat64);

	TArray<PType *> rets, args;
	rets.Push(TypeSInt32);
	args.Push(TypeSInt32);
	args.Push(TypeFloat64);
	// One prototype (int result; int and double arguments) is shared by all 2,000 symbols.
	PPrototype *proto = NewPrototype(rets, args);
	std::vector<PFunction *> symbols;
	for (int f = 0; f < kFunctions; ++f)
	{
		// Names run BuildBench0 to BuildBench1999, so each symbol is distinct.
		auto *symbol = new PFunction(nullptr, FName(FStringf("BuildBench%d", f).GetChars()));
		TArray<uint32_t> flags;
		TArray<FName> names;
		flags.Push(0);
		flags.Push(0);
		names.Push(FName("a"));
		names.Push(FName("b"));
		// Both arguments get flag 0 and the names a and b, which FxArgument resolves.
		symbol->AddVariant(proto, flags, names, nullptr, 0, 0);
		symbols.push_back(symbol);
	}

	VersionInfo version;
	version = "4.0.0";
	int64_t functions = 0;
	int64_t instructions = 0;
	std::vector<VMScriptFunction *> made(kFunctions);
	for (auto _ : state)
	{
		// Building the expression trees and queuing them is excluded from the timing; only Build
		// is timed.
		state.PauseTiming();
		for (int f = 0; f < kFunctions; ++f)
		{
			// Each round queues fresh trees from MakeBody for the same symbols and keeps the
			// returned functions to read their sizes once built.
			made[f] = static_cast<VMScriptFunction *>(FunctionBuildList.AddFunction(nullptr, version, symbols[f],
			    MakeBody(pair), symbols[f]->Ident.GetChars(), false, -1, 0, -1));
		}
		state.ResumeTiming();
		FunctionBuildList.Build();
		state.PauseTiming();
		// CodeSize is read after Build, outside the timing, and summed over every round for the
		// instruction rate.
		for (VMScriptFunction *func : made)
			instructions += func->CodeSize;
		functions += kFunctions;
		state.ResumeTiming();
	}
	// The made functions own their names; their memory stays with the arena.
	VMFunction::DestroyAll();
	// The error counter is checked once after all rounds, so a compile error in any round marks
	// the whole run as failed.
	if (FScriptPosition::ErrorCounter != 0)
		state.SkipWithError("the generated bodies did not compile");
	state.SetItemsProcessed(functions);
	// kIsRate divides the summed instruction count by the elapsed time.
	state.counters["instructions_per_second"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FunctionBuild)->Unit(benchmark::kMillisecond);

} // namespace
