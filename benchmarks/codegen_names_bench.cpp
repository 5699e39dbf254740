// Name and call resolution against a generated class hierarchy 8 deep with
// 200 fields, 100 methods and 50 globals, with locals shadowing some names:
// bare names of fields, globals and shadowed locals, member names through
// an object, calls by name and on an object.
// BM_ResolveNames: items_per_second counts resolved names and calls.
// BM_CompileGeneratedFunctions: 2,000 generated methods of 50 statements
// each through FunctionBuildList.Build; items_per_second counts functions.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"

namespace
{

const FScriptPosition NamesWhere("bench.ys", 1);
constexpr int kDepth = 8;
constexpr int kFieldsPerClass = 25;  // 200 in all
constexpr int kMethodsPerClass = 13; // 104 in all
constexpr int kGlobals = 50;
constexpr int kShadowed = 10;        // fields of the deepest class hidden by locals
constexpr int kStatements = 50;
constexpr int kFunctions = 2000;

// Backing storage for the globals: the address of each element serves as its field's offset.
int GlobalValues[kGlobals];

// Serves as the native of every generated method. It writes 1 into the first result only if the
// caller asked for one, and returns the number of results set.
int Answer(VMValue *, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	if (numret > 0)
		ret[0].SetInt(1);
	return numret > 0 ? 1 : 0;
}

struct FHierarchy
{
	PClass *Levels[kDepth]; // Levels[0] is the root
	PNamespace *Space;
	FName Fields[kDepth][kFieldsPerClass];
	FName Methods[kDepth][kMethodsPerClass];
	FName Globals[kGlobals];
};

// With no second number, ("global", 7) gives "global7"; ("field", 3, 12) gives "field3_12".
FName Numbered(const char *stem, int a, int b = -1)
{
	return FName(b < 0 ? FStringf("%s%d", stem, a).GetChars() : FStringf("%s%d_%d", stem, a, b).GetChars());
}

FHierarchy MakeHierarchy()
{
	FHierarchy h;
	PClass *parent = RUNTIME_CLASS(DObject);
	for (int level = 0; level < kDepth; ++level)
	{
		// Each class derives from the one before and starts at its parent's size, so the deepest
		// class inherits the fields and methods of all eight levels.
		PClass *cls = parent->CreateDerivedClass(Numbered("NameBenchLevel", level), parent->Size);
		cls->DefinedInScript = true;
		for (int f = 0; f < kFieldsPerClass; ++f)
		{
			h.Fields[level][f] = Numbered("field", level, f);
			cls->AddField(h.Fields[level][f], TypeSInt32);
		}
		for (int m = 0; m < kMethodsPerClass; ++m)
		{
			h.Methods[level][m] = Numbered("Method", level, m);
			auto *func = new PFunction(cls, h.Methods[level][m]);
			TArray<PType *> rets, args;
			TArray<uint32_t> flags;
			TArray<FName> names;
			rets.Push(TypeSInt32);
			args.Push(NewPointer(cls));
			// self is the implicit first parameter, as in every method made here.
			flags.Push(VFLAG_Implicit);
			names.Push(NAME_self);
			func->AddVariant(NewPrototype(rets, args), flags, names, new VMNativeFunction(Answer, h.Methods[level][m]),
			    VFLAG_Method, 1);
			func->VariantList[0].SelfStruct = cls;
			// Added to the class's symbol table, which is where name lookup finds the method.
			cls->TypeSymbols.AddSymbol(func);
		}
		h.Levels[level] = cls;
		parent = cls;
	}
	h.Space = new PNamespace(0, Namespaces.RootNamespace);
	h.Space->ObjFlags |= ObjFixed;
	for (int g = 0; g < kGlobals; ++g)
	{
		h.Globals[g] = Numbered("global", g);
		// Each global is a static int field whose offset is the address of its slot in
		// GlobalValues.
		h.Space->NamespaceSymbols.AddSymbol(
		    new PField(h.Globals[g], TypeSInt32, VFLAG_Static, reinterpret_cast<uintptr_t>(&GlobalValues[g])));
	}
	return h;
}

const FHierarchy &Hierarchy()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	// Built only on the first call; every later call returns the same hierarchy, so the classes
	// are never defined twice.
	static const FHierarchy h = MakeHierarchy();
	return h;
}

// A body of count = <name or call>; statements over the hierarchy, with
// the first kShadowed fields of the deepest class hidden by locals.
FxCompoundStatement *MakeBody(const FHierarchy &h, int statements, int seed)
{
	auto *body = new FxCompoundStatement(NamesWhere);
	auto *count = new FxLocalVariableDeclaration(TypeSInt32, FName("count"), nullptr, 0, NamesWhere);
	body->Add(count);
	// These locals share the names of the first kShadowed fields of the deepest class, so a bare
	// name of such a field resolves to the local.
	for (int s = 0; s < kShadowed; ++s)
		body->Add(new FxLocalVariableDeclaration(TypeSInt32, h.Fields[kDepth - 1][s], nullptr, 0, NamesWhere));
	for (int i = 0; i < statements; ++i)
	{
		// n chooses both the shape and the level. For example, n = 13 gives shape 13 % 5 = 3,
		// level 5, and member field1_13 read through other.
		const int n = seed + i;
		const int level = n % kDepth;
		FxExpression *value;
		TArray<FxExpression *> none;
		switch (n % 5)
		{
		case 0:
			// Bare field names are looked up through self. For n = 55 (shape 0, level 7, index 5),
			// the name hits a shadowing local.
			value = new FxIdentifier(h.Fields[level][n % kFieldsPerClass], NamesWhere);
			break;
		case 1:
			value = new FxIdentifier(h.Globals[n % kGlobals], NamesWhere);
			break;
		case 2:
			value = new FxFunctionCall(h.Methods[level][n % kMethodsPerClass], NAME_None, none, NamesWhere);
			break;
		case 3:
			// other points to Levels[3], so level % 4 keeps member names among the four classes
			// that type inherits from.
			value = new FxMemberIdentifier(new FxIdentifier(FName("other"), NamesWhere), h.Fields[level % 4][n % kFieldsPerClass],
			    NamesWhere);
			break;
		default:
			value = new FxMemberFunctionCall(new FxIdentifier(FName("other"), NamesWhere),
			    h.Methods[level % 4][n % kMethodsPerClass], none, NamesWhere);
			break;
		}
		// Every statement assigns its value to count.
		body->Add(new FxAssign(new FxLocalVariable(count, NamesWhere), value));
	}
	return body;
}

// A method of the deepest class: (self, other), other a pointer to the
// middle of the hierarchy.
PFunction *MakeMethod(const FHierarchy &h, FName name, VMFunction *impl)
{
	PClass *deepest = h.Levels[kDepth - 1];
	auto *func = new PFunction(deepest, name);
	TArray<PType *> rets, args;
	TArray<uint32_t> flags;
	TArray<FName> names;
	args.Push(NewPointer(deepest));
	flags.Push(VFLAG_Implicit);
	names.Push(NAME_self);
	args.Push(NewPointer(h.Levels[3]));
	flags.Push(0);
	names.Push(FName("other"));
	func->AddVariant(NewPrototype(rets, args), flags, names, impl, VFLAG_Method, 1);
	func->VariantList[0].SelfStruct = deepest;
	return func;
}

void BM_ResolveNames(benchmark::State &state)
{
	const FHierarchy &h = Hierarchy();
	// A script function is attached here, unlike the null implementations that
	// BM_CompileGeneratedFunctions passes.
	PFunction *func = MakeMethod(h, FName("NameBenchBody"), new VMScriptFunction(FName("NameBenchBody")));
	VersionInfo version;
	version = "4.0.0";
	int64_t resolved = 0;
	for (auto _ : state)
	{
		FCompileContext ctx(h.Space, func, nullptr, false, -1, 0, -1, version);
		VMFunctionBuilder build(1);
		auto *self = new FxLocalVariableDeclaration(NewPointer(h.Levels[kDepth - 1]), NAME_self, nullptr, 0, NamesWhere);
		auto *other = new FxLocalVariableDeclaration(NewPointer(h.Levels[3]), FName("other"), nullptr, 0, NamesWhere);
		self->SetReg(ExpEmit(&build, REGT_POINTER));
		other->SetReg(ExpEmit(&build, REGT_POINTER));
		ctx.FunctionArgs.Push(self);
		ctx.FunctionArgs.Push(other);
		// The seed changes each round, 0, then 12 (400 % 97), then 24, so different names start
		// each body.
		FxExpression *body = MakeBody(h, 400, int(resolved % 97))->Resolve(ctx);
		if (body == nullptr)
		{
			state.SkipWithError("the generated names did not resolve");
			break;
		}
		// Counts the 400 statements of a round only after they resolve.
		resolved += 400;
		state.PauseTiming();
		delete body;
		ctx.FunctionArgs.Clear();
		delete self;
		delete other;
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(resolved);
}
BENCHMARK(BM_ResolveNames)->Unit(benchmark::kMicrosecond);

void BM_CompileGeneratedFunctions(benchmark::State &state)
{
	const FHierarchy &h = Hierarchy();
	std::vector<PFunction *> symbols;
	for (int f = 0; f < kFunctions; ++f)
		symbols.push_back(MakeMethod(h, Numbered("NameBenchFunc", f), nullptr));
	VersionInfo version;
	version = "4.0.0";
	int64_t functions = 0;
	double milliseconds = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		// Queuing the functions is paused, and a fresh body is built for each function on every
		// iteration.
		for (int f = 0; f < kFunctions; ++f)
		{
			FunctionBuildList.AddFunction(h.Space, version, symbols[f], MakeBody(h, kStatements, f),
			    symbols[f]->Ident.GetChars(), false, -1, 0, -1);
		}
		state.ResumeTiming();
		// This clock times Build on its own, to feed total_ms.
		const auto start = std::chrono::steady_clock::now();
		FunctionBuildList.Build();
		milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
		functions += kFunctions;
	}
	// Destroys all the functions the iterations built, before any error is checked.
	VMFunction::DestroyAll();
	// The error counter is global and is checked only after the loop, so any error in any
	// iteration marks the whole run as failed.
	if (FScriptPosition::ErrorCounter != 0)
		state.SkipWithError("the generated functions did not compile");
	state.SetItemsProcessed(functions);
	// kAvgIterations divides the summed milliseconds by the number of iterations, giving the
	// average time of one Build.
	state.counters["total_ms"] = benchmark::Counter(milliseconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CompileGeneratedFunctions)->Unit(benchmark::kMillisecond);

} // namespace
