// Resolving and emitting the storage and call expressions that follow
// operators in number in every script body: member chains four structs
// deep through an object pointer, plain and compound assignments to them,
// increments of locals and members, multiple assignments, calls of a
// function with six optional parameters passed by name, and elements of a
// fixed array of 12-byte structs (constant and variable indices) and of a
// dynamic array. items_per_second counts expressions.

#include <benchmark/benchmark.h>

#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_member.h"
#include "scripting/compiler/codegen_namednode.h"
#include "scripting/compiler/codegen_statements.h"

namespace
{

const FScriptPosition AccessWhere("bench.ys", 1);

constexpr int ExpressionsPerBody = 400;

int Results(VMValue *, TArray<VMValue> &, int, VMReturn *, int numret)
{
	return numret;
}

struct FWorld
{
	PStruct *Levels[4];
	PField *Inner[3]; // level i holds level i + 1
	PField *Leaf;     // an int of the deepest level
	PField *Cells;    // level 0: a fixed array of 12-byte structs
	PField *CellB;    // the middle int of a cell
	PField *List;     // level 0: a dynamic array of ints
	PFunction *Options; // six optional int parameters, one result
	PFunction *Pair;    // two results
};

FWorld MakeWorld()
{
	FWorld w;
	char name[32];
	for (int i = 3; i >= 0; --i)
	{
		snprintf(name, sizeof(name), "BenchLevel%d", i);
		w.Levels[i] = NewStruct(FName(name), nullptr);
		w.Levels[i]->AddField(FName("pad"), TypeFloat64);
		if (i == 3)
			w.Leaf = w.Levels[i]->AddField(FName("leaf"), TypeSInt32);
		else
			w.Inner[i] = w.Levels[i]->AddField(FName("inner"), w.Levels[i + 1]);
	}
	PStruct *cell = NewStruct(FName("BenchCell"), nullptr);
	cell->AddField(FName("a"), TypeSInt32);
	w.CellB = cell->AddField(FName("b"), TypeSInt32);
	cell->AddField(FName("c"), TypeSInt32);
	w.Cells = w.Levels[0]->AddField(FName("cells"), NewArray(cell, 8));
	w.List = w.Levels[0]->AddField(FName("list"), NewDynArray(TypeSInt32));
	TArray<PType *> rets, args;
	TArray<uint32_t> flags;
	TArray<FName> names;
	rets.Push(TypeSInt32);
	auto *impl = new VMNativeFunction(Results, FName("Options"));
	for (int i = 0; i < 6; ++i)
	{
		args.Push(TypeSInt32);
		flags.Push(VFLAG_Optional);
		snprintf(name, sizeof(name), "opt%d", i);
		names.Push(FName(name));
	}
	// No stored defaults: the skipped parameters get zero constants, which
	// cost the same to make, and the function's arena keeps no array.
	w.Options = new PFunction(nullptr, FName("Options"));
	w.Options->AddVariant(NewPrototype(rets, args), flags, names, impl, 0, 0);
	TArray<PType *> two, none;
	two.Push(TypeSInt32);
	two.Push(TypeFloat64);
	TArray<uint32_t> noflags;
	TArray<FName> nonames;
	w.Pair = new PFunction(nullptr, FName("Pair"));
	w.Pair->AddVariant(NewPrototype(two, none), noflags, nonames, new VMNativeFunction(Results, FName("Pair")), 0, 0);
	return w;
}

struct FBodyMaker
{
	const FWorld &World;
	FxLocalVariableDeclaration *Object; // pointer to level 0
	FxLocalVariableDeclaration *Count;
	FxLocalVariableDeclaration *Amount;
	int Expressions = 0;

	FxExpression *Chain()
	{
		FxExpression *x = new FxClassMember(new FxLocalVariable(Object, AccessWhere), World.Inner[0], AccessWhere);
		x = new FxStructMember(x, World.Inner[1], AccessWhere);
		x = new FxStructMember(x, World.Inner[2], AccessWhere);
		return new FxStructMember(x, World.Leaf, AccessWhere);
	}

	FxExpression *Cell(FxExpression *index)
	{
		auto *cells = new FxClassMember(new FxLocalVariable(Object, AccessWhere), World.Cells, AccessWhere);
		return new FxStructMember(new FxArrayElement(cells, index), World.CellB, AccessWhere);
	}

	FxExpression *ListElement()
	{
		auto *list = new FxClassMember(new FxLocalVariable(Object, AccessWhere), World.List, AccessWhere);
		return new FxArrayElement(list, new FxLocalVariable(Count, AccessWhere));
	}

	FxExpression *Call()
	{
		TArray<FxExpression *> args;
		args.Push(new FxConstant(1, AccessWhere));
		args.Push(new FxNamedNode(FName("opt3"), new FxConstant(7, AccessWhere), AccessWhere));
		args.Push(new FxNamedNode(FName("opt5"), new FxLocalVariable(Count, AccessWhere), AccessWhere));
		return new FxVMFunctionCall(nullptr, World.Options, args, AccessWhere, false);
	}

	FxExpression *Compound(FxExpression *dest, FxExpression *value)
	{
		auto *self = new FxAssignSelf(AccessWhere);
		auto *assign = new FxAssign(dest, new FxAddSub('+', self, value), true);
		self->Assignment = assign;
		return assign;
	}

	FxExpression *Piece(int kind)
	{
		Expressions++;
		switch (kind % 10)
		{
		case 0: return new FxAssign(new FxLocalVariable(Count, AccessWhere), Chain());
		case 1: return new FxAssign(Chain(), new FxLocalVariable(Count, AccessWhere));
		case 2: return Compound(Chain(), new FxConstant(3, AccessWhere));
		case 3: return new FxPostIncrDecr(Chain(), TK_Incr);
		case 4: return new FxPreIncrDecr(new FxLocalVariable(Amount, AccessWhere), TK_Decr);
		case 5: return new FxAssign(new FxLocalVariable(Count, AccessWhere), Call());
		case 6: return new FxAssign(new FxLocalVariable(Count, AccessWhere), Cell(new FxConstant(5, AccessWhere)));
		case 7: return new FxAssign(Cell(new FxLocalVariable(Count, AccessWhere)), new FxConstant(2, AccessWhere));
		case 8: return new FxAssign(new FxLocalVariable(Count, AccessWhere), ListElement());
		default:
		{
			TArray<FxExpression *> dests;
			dests.Push(new FxLocalVariable(Count, AccessWhere));
			dests.Push(new FxLocalVariable(Amount, AccessWhere));
			TArray<FxExpression *> none;
			return new FxMultiAssign(dests, new FxVMFunctionCall(nullptr, World.Pair, none, AccessWhere, false), AccessWhere);
		}
		}
	}

	FxCompoundStatement *Body()
	{
		auto *body = new FxCompoundStatement(AccessWhere);
		for (int kind = 0; Expressions < ExpressionsPerBody; ++kind)
			body->Add(Piece(kind));
		return body;
	}
};

void BM_CompileCallsAndAccess(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	// The benchmark runs several times; the types are made once.
	static const FWorld world = MakeWorld();
	auto *impl = new VMScriptFunction(FName("BenchAccess"));
	auto *func = new PFunction(nullptr, FName("BenchAccess"));
	TArray<PType *> none;
	TArray<uint32_t> flags;
	TArray<FName> names;
	func->AddVariant(NewPrototype(none, none), flags, names, impl, 0, 0);

	int64_t expressions = 0;
	for (auto _ : state)
	{
		FCompileContext ctx(nullptr, func, nullptr, false, -1, 0, -1, VersionInfo{});
		VMFunctionBuilder build;
		auto *object = new FxLocalVariableDeclaration(NewPointer(world.Levels[0]), FName("object"), nullptr, 0, AccessWhere);
		auto *count = new FxLocalVariableDeclaration(TypeSInt32, FName("count"), nullptr, 0, AccessWhere);
		auto *amount = new FxLocalVariableDeclaration(TypeFloat64, FName("amount"), nullptr, 0, AccessWhere);
		object->SetReg(ExpEmit(&build, REGT_POINTER));
		count->SetReg(ExpEmit(&build, REGT_INT));
		amount->SetReg(ExpEmit(&build, REGT_FLOAT));
		ctx.FunctionArgs.Push(object);
		ctx.FunctionArgs.Push(count);
		ctx.FunctionArgs.Push(amount);

		FBodyMaker maker{world, object, count, amount};
		FxExpression *body = maker.Body()->Resolve(ctx);
		if (body == nullptr)
		{
			state.SkipWithError("the generated body did not compile");
			break;
		}
		body->Emit(&build);
		expressions += maker.Expressions;
		delete body;
		state.PauseTiming();
		ctx.FunctionArgs.Clear();
		delete object;
		delete count;
		delete amount;
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(expressions);
}
BENCHMARK(BM_CompileCallsAndAccess)->Unit(benchmark::kMicrosecond);

} // namespace
