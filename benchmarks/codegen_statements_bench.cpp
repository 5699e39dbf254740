// Resolving and emitting whole function bodies, as start-up does for every
// function of the game data: blocks nested six deep with four locals each,
// if/else, the three loops with break and continue, a 64-label switch with
// half its labels beyond the immediate range, and struct locals with a
// destructor. items_per_second counts statements; instructions_per_second
// counts the words emitted.

#include <benchmark/benchmark.h>

#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_switch.h"

namespace
{

const FScriptPosition StatementsWhere("bench.ys", 1);

// Body keeps adding pieces until the count reaches this, so the total overshoots it: a single
// Nested(6) piece adds 30 statements (six blocks plus 24 locals).
constexpr int StatementsPerBody = 200;

// Native body given to the struct's destructor below; it ignores its arguments and returns 0.
int NoOp(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

// Builds one body and counts its statements.
struct FBodyMaker
{
	FxLocalVariableDeclaration *Flag;
	FxLocalVariableDeclaration *Selector;
	PStruct *Struct;
	// Raised only through Stmt, so constants, local reads and conditions made with plain new are
	// not counted.
	int Statements = 0;
	// Feeds NextName, giving each declared local a distinct name v0, v1, and so on.
	int Serial = 0;

	template<class T, class... Args>
	T *Stmt(Args &&...args)
	{
		Statements++;
		return new T(std::forward<Args>(args)...);
	}

	FName NextName()
	{
		char name[16];
		snprintf(name, sizeof(name), "v%d", Serial++);
		return FName(name);
	}

	FxExpression *Cond() { return new FxLocalVariable(Flag, StatementsWhere); }

	FxLocalVariableDeclaration *Local(int i)
	{
		// i % 4 picks int with a constant, float with half of i, int copied from the selector
		// argument, or a string without initializer; Local(6) gives the selector copy.
		switch (i % 4)
		{
		case 0: return Stmt<FxLocalVariableDeclaration>(TypeSInt32, NextName(), new FxConstant(i, StatementsWhere), 0, StatementsWhere);
		case 1: return Stmt<FxLocalVariableDeclaration>(TypeFloat64, NextName(), new FxConstant(i * 0.5, StatementsWhere), 0, StatementsWhere);
		case 2:
			return Stmt<FxLocalVariableDeclaration>(TypeSInt32, NextName(), new FxLocalVariable(Selector, StatementsWhere), 0, StatementsWhere);
		default: return Stmt<FxLocalVariableDeclaration>(TypeString, NextName(), nullptr, 0, StatementsWhere);
		}
	}

	FxCompoundStatement *Nested(int depth)
	{
		auto *block = Stmt<FxCompoundStatement>(StatementsWhere);
		for (int i = 0; i < 4; ++i)
			block->Add(Local(i));
		// Each level nests the next block after its four locals; Nested(6) ends six blocks deep.
		if (depth > 1)
			block->Add(Nested(depth - 1));
		return block;
	}

	FxCompoundStatement *Scope(std::initializer_list<FxExpression *> statements)
	{
		auto *block = Stmt<FxCompoundStatement>(StatementsWhere);
		for (FxExpression *x : statements)
			block->Add(x);
		return block;
	}

	FxExpression *Jump(int token) { return Stmt<FxJumpStatement>(token, StatementsWhere); }

	FxExpression *IfJump(int token) { return Stmt<FxIfStatement>(Cond(), Jump(token), nullptr, StatementsWhere); }

	FxExpression *Switch()
	{
		TArray<FxExpression *> content;
		for (int i = 0; i < 64; ++i)
		{
			// Even labels are 0, 6, ..., 186; odd ones alternate above and below, i = 1 giving
			// 70001 and i = 3 giving -70003, so 32 of the 64 values are large.
			const int value = i % 2 == 0 ? i * 3 : (i % 4 == 1 ? 70000 + i : -70000 - i);
			content.Push(Stmt<FxCaseStatement>(new FxConstant(value, StatementsWhere), StatementsWhere));
			// A break follows labels 7, 15, ..., 63, so labels fall through in runs of eight.
			if (i % 8 == 7)
				content.Push(Jump(TK_Break));
		}
		// The label without a value is the default, whose only statement is a local.
		content.Push(Stmt<FxCaseStatement>(nullptr, StatementsWhere));
		content.Push(Local(0));
		return Stmt<FxSwitchStatement>(new FxLocalVariable(Selector, StatementsWhere), content, StatementsWhere);
	}

	FxExpression *Piece(int kind)
	{
		// Case 5 declares a local of the struct that has a destructor, then may return from inside
		// its scope.
		switch (kind % 6)
		{
		case 0: return Nested(6);
		case 1: return Stmt<FxIfStatement>(Cond(), Scope({Local(0)}), Scope({Local(1)}), StatementsWhere);
		case 2: return Stmt<FxWhileLoop>(Cond(), Scope({IfJump(TK_Break), IfJump(TK_Continue), Local(2)}), StatementsWhere);
		case 3: return Stmt<FxDoWhileLoop>(Cond(), Scope({IfJump(TK_Continue), Local(0)}), StatementsWhere);
		case 4:
			return Stmt<FxForLoop>(Local(0), Cond(), nullptr, Scope({IfJump(TK_Break), Local(1)}), StatementsWhere);
		default:
			return Scope({Stmt<FxLocalVariableDeclaration>(Struct, NextName(), nullptr, 0, StatementsWhere),
			    Stmt<FxIfStatement>(Cond(), Stmt<FxReturnStatement>(nullptr, StatementsWhere), nullptr, StatementsWhere)});
		}
	}

	FxCompoundStatement *Body()
	{
		auto *body = Stmt<FxCompoundStatement>(StatementsWhere);
		body->Add(Switch());
		// The count is checked only between pieces, which is why a body can exceed
		// StatementsPerBody.
		for (int kind = 0; Statements < StatementsPerBody; ++kind)
			body->Add(Piece(kind));
		return body;
	}
};

void BM_CompileStatementBodies(benchmark::State &state)
{
	// The guards keep repeated runs in one process from initializing the type system twice.
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	auto *pair = new PStruct(FName("BenchPair"));
	pair->AddField(FName("Text"), TypeString);
	pair->mDestructor = new VMNativeFunction(NoOp, FName("BenchPairDtor"));
	auto *impl = new VMScriptFunction(FName("BenchBody"));
	auto *func = new PFunction(nullptr, FName("BenchBody"));
	TArray<PType *> none;
	TArray<uint32_t> flags;
	TArray<FName> names;
	// No arguments and no returns: the context compiles a void function.
	func->AddVariant(NewPrototype(none, none), flags, names, impl, 0, 0);

	int64_t statements = 0;
	int64_t instructions = 0;
	for (auto _ : state)
	{
		// Resolving struct locals adds to these fields of impl; resetting them keeps every
		// iteration starting from the same state.
		impl->ExtraSpace = 0;
		impl->ExtraInits.Clear();
		FCompileContext ctx(nullptr, func, nullptr, false, -1, 0, -1, VersionInfo{});
		VMFunctionBuilder build;
		auto *flag = new FxLocalVariableDeclaration(TypeBool, FName("flag"), nullptr, 0, StatementsWhere);
		auto *selector = new FxLocalVariableDeclaration(TypeSInt32, FName("selector"), nullptr, 0, StatementsWhere);
		// Both arguments get their registers before Resolve, so reads of them resolve to fixed
		// registers.
		flag->SetReg(ExpEmit(&build, REGT_INT));
		selector->SetReg(ExpEmit(&build, REGT_INT));
		ctx.FunctionArgs.Push(flag);
		ctx.FunctionArgs.Push(selector);

		FBodyMaker maker{flag, selector, pair};
		FxExpression *body = maker.Body()->Resolve(ctx);
		// When resolving reserved frame space, a fixed pointer register is loaded with OP_LF ahead
		// of the body's code so the emitted body can reach it.
		if (impl->ExtraSpace > 0)
		{
			build.FramePointer = ExpEmit(&build, REGT_POINTER);
			build.FramePointer.Fixed = true;
			build.Emit(OP_LF, build.FramePointer.RegNumber, 0, 0);
		}
		body->Emit(&build);
		statements += maker.Statements;
		instructions += build.Code.Size();
		// Deleting the resolved tree stays timed; freeing the arguments and the expression arena
		// does not.
		delete body;
		state.PauseTiming();
		ctx.FunctionArgs.Clear();
		delete flag;
		delete selector;
		FxAlloc.FreeAll();
		state.ResumeTiming();
	}
	// The function is never destroyed: its arena outlives the run.
	impl->ExtraInits = TArray<FTypeAndOffset>();
	// Items are the statements the maker counted, not iterations.
	state.SetItemsProcessed(statements);
	state.counters["instructions_per_second"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileStatementBodies)->Unit(benchmark::kMicrosecond);

} // namespace
