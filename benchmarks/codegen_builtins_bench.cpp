// The built-in functions. BM_CompileBuiltinCalls resolves and emits
// generated trees of nested Min/Max/Abs and clamp-like calls, float
// operations over constants and locals, random draws and state labels;
// items_per_second counts expressions and label_words the StateLabels words
// appended per label. BM_BuiltinRandomCall calls a compiled function that
// returns Random(1, 100): actor code draws many times per tic.

#include <benchmark/benchmark.h>

#include <iterator>

#include "actors/states.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_specials.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

namespace
{

const FScriptPosition BuiltinsWhere("bench.ys", 1);

// Trees from the first two shapes of Expression nest this many levels of calls above their leaves,
// while the arguments of random draws are only two levels deep.
constexpr int TreeDepth = 6;
constexpr int ExpressionsPerRound = 64;

// All random nodes draw from this one generator; BM_BuiltinRandomCall seeds it with Init(1) after
// compiling, so its draws follow the same sequence on every run.
FRandom BenchRng;

// The natives the compiler makes live in the class data arena, which runs
// no destructors of its own.
struct FDestroyFunctionsAtExit
{
	// Runs during static destruction, after every benchmark has finished, so functions made by any
	// round are destroyed once at exit.
	~FDestroyFunctionsAtExit() { VMFunction::DestroyAll(); }
} DestroyFunctionsAtExit;

// The float operations whose domain is every value the trees compute.
const int TotalFlops[] = {4, 5, 8, 9, 10, 11, 14};

// Each guard runs its StaticInit only while its registry is still empty, so both benchmarks can
// call this and only the first call does any work.
void InitTypes()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
}

// A small deterministic generator: the trees are the same every run.
struct FBuiltinTrees
{
	// Every FBuiltinTrees starts from this fixed seed, so each round builds exactly the same
	// sequence of trees.
	uint32_t State = 4321;
	FxLocalVariableDeclaration *IntLocal = nullptr;
	FxLocalVariableDeclaration *FloatLocal = nullptr;
	int Labels = 0;

	// A linear congruential step modulo 2^32; the low 8 bits are shifted out before the modulo
	// because they repeat with short periods. range must be positive, and the result lies in [0,
	// range), so Next(2) yields 0 or 1.
	int Next(int range)
	{
		State = State * 1664525u + 1013904223u;
		return int((State >> 8) % uint32_t(range));
	}

	FxExpression *Leaf(bool floaty)
	{
		// Constants are half of all leaves: floats are multiples of 0.25 from 0 to 24.75, and ints
		// run from -50 to 49.
		if (Next(2) == 0)
			return floaty ? new FxConstant(Next(100) * 0.25, BuiltinsWhere) : new FxConstant(Next(100) - 50, BuiltinsWhere);
		// The other half read the shared local of the wanted type, so IntLocal and FloatLocal must
		// be set before any tree is built.
		return new FxLocalVariable(floaty ? FloatLocal : IntLocal, BuiltinsWhere);
	}

	FxExpression *Tree(bool floaty, int depth)
	{
		if (depth == 0)
			return Leaf(floaty);
		const int d = depth - 1;
		// Int trees draw from 0 to 3 and never reach the default case, so only float trees contain
		// the flop calls.
		switch (Next(floaty ? 5 : 4))
		{
		case 0: return new FxAbs(Tree(floaty, d));
		case 1:
		case 2:
		{
			TArray<FxExpression *> args;
			// Next(3) + 2 gives between two and four arguments.
			for (int i = Next(3) + 2; i > 0; --i)
				args.Push(Tree(floaty, d));
			return new FxMinMax(args, Next(2) == 0 ? NAME_Min : NAME_Max, BuiltinsWhere);
		}
		case 3:
		{
			// Clamp(x, lo, hi) = Min(Max(x, lo), hi).
			TArray<FxExpression *> inner;
			// Only the clamped value is a subtree; both bounds are leaves of the same type.
			inner.Push(Tree(floaty, d));
			inner.Push(Leaf(floaty));
			TArray<FxExpression *> outer;
			outer.Push(new FxMinMax(inner, NAME_Max, BuiltinsWhere));
			outer.Push(Leaf(floaty));
			return new FxMinMax(outer, NAME_Min, BuiltinsWhere);
		}
		default:
		{
			TArray<FxExpression *> args;
			args.Push(Tree(true, d));
			// Picks one of the seven codes in TotalFlops, and the argument is always a float tree.
			const int flop = TotalFlops[Next(int(std::size(TotalFlops)))];
			return new FxFlopFunctionCall(size_t(flop), args, BuiltinsWhere);
		}
		}
	}

	FxExpression *Expression(int i)
	{
		switch (i % 4)
		{
		case 0: return Tree(false, TreeDepth);
		case 1: return Tree(true, TreeDepth);
		case 2:
			// The cast gives both arms of the conditional operator a common pointer type.
			return Next(2) == 0 ? static_cast<FxExpression *>(
			                          new FxRandom(&BenchRng, Tree(false, 2), Tree(false, 2), BuiltinsWhere, false))
			                    : new FxFRandom(&BenchRng, Tree(true, 2), Tree(true, 2), BuiltinsWhere);
		default:
			// Counts the label expressions built, which serves as the divisor of label_words.
			Labels++;
			return new FxMultiNameState(Next(2) == 0 ? "Spawn" : "Death.Fire", BuiltinsWhere);
		}
	}
};

void BM_CompileBuiltinCalls(benchmark::State &state)
{
	InitTypes();
	int64_t expressions = 0;
	int64_t labels = 0;
	// StateLabels.Words is global and keeps growing across rounds, so the count taken before the
	// loop lets the final difference cover only this benchmark's labels.
	const unsigned wordsBefore = StateLabels.Words.Size();
	for (auto _ : state)
	{
		FCompileContext ctx(nullptr, RUNTIME_CLASS(DObject), false);
		VMFunctionBuilder build;
		FBuiltinTrees trees;
		// The locals are made anew each round and take their registers from that round's builder.
		trees.IntLocal = new FxLocalVariableDeclaration(TypeSInt32, FName(NAME_None), nullptr, 0, BuiltinsWhere);
		trees.IntLocal->SetReg(ExpEmit(&build, REGT_INT));
		trees.FloatLocal = new FxLocalVariableDeclaration(TypeFloat64, FName(NAME_None), nullptr, 0, BuiltinsWhere);
		trees.FloatLocal->SetReg(ExpEmit(&build, REGT_FLOAT));
		for (int i = 0; i < ExpressionsPerRound; ++i)
		{
			// Resolve returns the node that replaces the tree, or null if the tree failed.
			FxExpression *x = trees.Expression(i)->Resolve(ctx);
			if (x == nullptr)
			{
				state.SkipWithError("a builtin tree failed to compile");
				return;
			}
			// Freeing each result register at once keeps register use from growing over the 64
			// expressions.
			x->Emit(&build).Free(&build);
			delete x;
		}
		expressions += ExpressionsPerRound;
		labels += trees.Labels;
		benchmark::DoNotOptimize(build.Code.Size());
		// Deleting the locals and freeing the arena fall outside the timed part.
		state.PauseTiming();
		delete trees.IntLocal;
		delete trees.FloatLocal;
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(expressions);
	// The guard covers rounds that built no labels. For example, 3 labels that appended 6 words
	// give 2.0.
	state.counters["label_words"] =
	    labels != 0 ? double(StateLabels.Words.Size() - wordsBefore) / double(labels) : 0.0;
}
BENCHMARK(BM_CompileBuiltinCalls)->Unit(benchmark::kMillisecond);

// A function whose body is "return Random(1, 100);".
VMScriptFunction *CompileRandomFunction()
{
	auto *impl = new VMScriptFunction(FName("BenchRandom"));
	auto *func = new PFunction(nullptr, FName("BenchRandom"));
	TArray<PType *> rets, args;
	rets.Push(TypeSInt32);
	TArray<uint32_t> flags;
	TArray<FName> names;
	func->AddVariant(NewPrototype(rets, args), flags, names, impl, 0, 0);
	VersionInfo ver;
	ver = "4.0.0";
	// The context carries the function and a prototype with one int result, which the return
	// statement is resolved against.
	FCompileContext ctx(nullptr, func, NewPrototype(rets, args), false, -1, 0, -1, ver);
	auto *body = new FxCompoundStatement(BuiltinsWhere);
	body->Add(new FxReturnStatement(new FxRandom(&BenchRng, new FxConstant(1, BuiltinsWhere), new FxConstant(100, BuiltinsWhere),
	                                    BuiltinsWhere, false),
	    BuiltinsWhere));
	FxExpression *tree = body->Resolve(ctx);
	if (tree == nullptr)
		return nullptr;
	VMFunctionBuilder build;
	tree->Emit(&build);
	// Fills impl with the code emitted above, so the returned pointer can be called.
	build.MakeFunction(impl);
	delete tree;
	return impl;
}

void BM_BuiltinRandomCall(benchmark::State &state)
{
	InitTypes();
	VMScriptFunction *func = CompileRandomFunction();
	if (func == nullptr)
	{
		state.SkipWithError("the random function failed to compile");
		return;
	}
	BenchRng.Init(1);
	int result = 0;
	for (auto _ : state)
	{
		VMReturn ret(&result);
		// Calls with no arguments and room for one result, which lands in result through ret.
		GlobalVMStack.Call(func, nullptr, 0, &ret, 1);
		benchmark::DoNotOptimize(result);
	}
	// Each iteration is exactly one call.
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuiltinRandomCall);

} // namespace
