/*
 * Builds and emits statement nodes: statement lists, blocks, if, the three loops, break and
 * continue, and return. Each Resolve resolves its children in place and may hand back a different
 * node: a replacement after constant folding, or null after a failure. Emit then writes a fixed
 * code shape. While a loop resolves it is ctx.Loop and ctx.ControlStatement, so a break or
 * continue inside it pushes itself onto that loop's PendingJumps (or a switch's BreakJumps). The
 * loop patches those jumps once its start and end addresses are known. Blocks link to the
 * enclosing block through OuterBlock, so a name lookup walks outward and ends at the function's
 * arguments.
 */
#include "scripting/compiler/codegen_statements.h"

#include <cassert>
#include <cmath>

#include "objects/symbols.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_switch.h"

static_assert(TK_Break == 294 && TK_Continue == 297, "jump statements store the lexer's token codes");

namespace
{

// The final-return bit of OP_RET's a operand.
constexpr int RetFinal = 0x80;

// Resolves an owned child in place; false when it failed (and is gone).
bool ResolveChild(FxExpression *&child, FCompileContext &ctx)
{
	// A missing optional part, such as an absent else or an empty body, counts as success and
	// stays null.
	if (child == nullptr)
		return true;
	// Resolve may return a different node, or null after deleting itself, so the parent's pointer
	// is rewritten through the reference.
	child = child->Resolve(ctx);
	return child != nullptr;
}

// Wraps a condition that is not bool in a conversion to bool.
bool MakeBool(FxExpression *&cond, FCompileContext &ctx, bool needvalue)
{
	// A condition that is already bool gets no cast node.
	if (cond->ValueType == TypeBool)
		return true;
	cond = new FxBoolCast(cond, needvalue);
	return ResolveChild(cond, ctx);
}

// Releases a node and gives what takes its place.
FxExpression *Replace(FxExpression *self, FxExpression *replacement)
{
	// The node's destructor deletes its child fields, so any child handed on as the replacement
	// must already be detached from them.
	delete self;
	return replacement;
}

// The b operand of OP_RET for a result.
int RetRegType(const ExpEmit &result)
{
	// Example: a non-constant result in two float registers gives REGT_FLOAT|REGT_MULTIREG2. A
	// constant takes REGT_KONST alone, because the multi-register bits are only tested when it is
	// not constant.
	int regtype = result.RegType;
	if (result.Fixed && result.Target)
		regtype |= REGT_ADDROF;
	if (result.Constant)
		regtype |= REGT_KONST;
	else if (result.RegCount == 2)
		regtype |= REGT_MULTIREG2;
	else if (result.RegCount == 3)
		regtype |= REGT_MULTIREG3;
	return regtype;
}

} // namespace

bool HasNoSideEffects(FxExpression *x)
{
	switch (x->Kind)
	{
	case EFX_Constant:
	case EFX_LocalVariable:
	case EFX_StaticArrayVariable:
	case EFX_Self:
		return true;
	case EFX_BoolCast:
	case EFX_IntCast:
	case EFX_FloatCast:
	case EFX_NameCast:
	case EFX_StringCast:
	case EFX_ColorCast:
	case EFX_SoundCast:
	case EFX_FontCast:
	case EFX_TypeCast:
	{
		FxExpression *operand = static_cast<FxConversion *>(x)->Operand;
		// A conversion with no operand has nothing left to evaluate. Otherwise the test recurses
		// down the chain, so an int cast of a bool cast of a local is still free of effects.
		return operand == nullptr || HasNoSideEffects(operand);
	}
	default:
		return false;
	}
}

bool ConstantTruth(FxExpression *x)
{
	// Only valid for constant nodes.
	assert(x->isConstant());
	const ExpVal &val = ConstantValue(x);
	switch (val.Type->VmRegKind)
	{
	case REGT_INT:
		return val.Int != 0;
	case REGT_FLOAT:
		// Both 0.0 and -0.0 give false.
		return !(val.Float == 0.0);
	// Constants of any other register kind count as false.
	default:
		return false;
	}
}

//==========================================================================
//
// Statement lists and blocks
//
//==========================================================================

bool FxSequence::ResolveStatements(FCompileContext &ctx)
{
	bool fail = false;
	for (FxExpression *&stmt : Statements)
	{
		// A failed statement leaves null in its slot, and the sequence then fails as a whole.
		if (!ResolveChild(stmt, ctx))
		{
			fail = true;
		}
		else if (stmt->ValueType == TypeError)
		{
			// A statement that resolved but is typed as an error still fails, with this message of
			// its own.
			Position.Message(MSGSEV_Error, "Invalid statement");
			fail = true;
		}
	}
	return !fail;
}

FxExpression *FxSequence::Resolve(FCompileContext &ctx)
{
	// Children were already replaced in place, so a second call must not resolve them again.
	if (Resolved)
		return this;
	Resolved = true;
	return ResolveStatements(ctx) ? this : Fail(this);
}

void FxSequence::EmitStatements(VMFunctionBuilder *build)
{
	for (FxExpression *stmt : Statements)
		stmt->EmitStatement(build);
}

ExpEmit FxSequence::Emit(VMFunctionBuilder *build)
{
	EmitStatements(build);
	return ExpEmit();
}

bool FxSequence::CheckReturn()
{
	// A list counts as returning when its last statement does; an empty list never does.
	return Statements.Size() != 0 && Statements.Last()->CheckReturn();
}

VMFunction *FxSequence::GetDirectFunction(const VersionInfo &ver)
{
	// Only a list of exactly one statement can forward to a direct function.
	return Statements.Size() == 1 ? Statements[0]->GetDirectFunction(ver) : nullptr;
}

FxCompoundStatement::~FxCompoundStatement()
{
	for (FxLocalVariableDeclaration *decl : LocalVariables)
		decl->OwnerBlock = nullptr;
}

FxExpression *FxCompoundStatement::Resolve(FCompileContext &ctx)
{
	// Kept apart from the node, which a failure deletes.
	FxCompoundStatement *outer = ctx.Block;
	// OuterBlock is set on every call, and while the statements resolve ctx.Block points here, so
	// lookups made by them start from this block.
	OuterBlock = outer;
	ctx.Block = this;
	FxExpression *result = this;
	if (!Resolved)
	{
		Resolved = true;
		if (!ResolveStatements(ctx))
			result = Fail(this);
	}
	// Restored on both paths, so a failed block does not leave ctx.Block pointing at a deleted
	// node.
	ctx.Block = outer;
	return result;
}

ExpEmit FxCompoundStatement::Emit(VMFunctionBuilder *build)
{
	EmitStatements(build);
	// Locals are released only after every statement is emitted, so their registers stay reserved
	// for the whole block.
	for (FxLocalVariableDeclaration *decl : LocalVariables)
		decl->Release(build);
	return ExpEmit();
}

FxLocalVariableDeclaration *FxCompoundStatement::FindLocalVariable(FName name, FCompileContext &ctx)
{
	// Inner blocks are searched first, so an inner declaration hides an outer one of the same
	// name; within a block the first match wins.
	for (FxCompoundStatement *block = this; block != nullptr; block = block->OuterBlock)
	{
		for (FxLocalVariableDeclaration *decl : block->LocalVariables)
		{
			if (decl->Name == name)
				return decl;
		}
	}
	// The function's arguments are searched last, so any local of the same name hides them.
	for (FxLocalVariableDeclaration *decl : ctx.FunctionArgs)
	{
		if (decl->Name == name)
			return decl;
	}
	return nullptr;
}

bool FxCompoundStatement::CheckLocalVariable(FName name)
{
	for (FxLocalVariableDeclaration *decl : LocalVariables)
	{
		if (decl->Name == name)
			return true;
	}
	return false;
}

//==========================================================================
//
// if
//
//==========================================================================

FxIfStatement::FxIfStatement(FxExpression *cond, FxExpression *then, FxExpression *elsebranch,
    const FScriptPosition &pos)
    : FxExpression(EFX_IfStatement, pos), Condition(cond), ThenBranch(then), ElseBranch(elsebranch)
{
	// The branches are statements, so their values are not needed.
	if (ThenBranch != nullptr)
		ThenBranch->NeedResult = false;
	if (ElseBranch != nullptr)
		ElseBranch->NeedResult = false;
}

FxIfStatement::~FxIfStatement()
{
	delete Condition;
	delete ThenBranch;
	delete ElseBranch;
}

FxExpression *FxIfStatement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// A missing condition fails the whole statement.
	if (Condition == nullptr || !ResolveChild(Condition, ctx))
		return Fail(this);
	if (ThenBranch == nullptr && ElseBranch == nullptr)
	{
		Position.Message(MSGSEV_Warning, "empty if statement");
		// A condition with an effect still runs, as a statement of its own.
		if (HasNoSideEffects(Condition))
			return Replace(this, new FxNop(Position));
		// The if is deleted without its condition, which then stands alone as a statement whose
		// value is dropped.
		FxExpression *cond = Detach(Condition);
		cond->NeedResult = false;
		return Replace(this, cond);
	}
	// The bool conversion comes only after the empty-if case, which keeps the original expression.
	if (!MakeBool(Condition, ctx, false))
		return Fail(this);
	if (!ResolveChild(ThenBranch, ctx) || !ResolveChild(ElseBranch, ctx))
		return Fail(this);
	ValueType = TypeVoid;
	// Both branches were resolved first, so errors in the branch that is dropped are still
	// reported. Example: if (0) with no else gives a nop.
	if (Condition->isConstant())
	{
		FxExpression *chosen = Detach(ConstantTruth(Condition) ? ThenBranch : ElseBranch);
		return Replace(this, chosen != nullptr ? chosen : new FxNop(Position));
	}
	return this;
}

ExpEmit FxIfStatement::Emit(VMFunctionBuilder *build)
{
	TArray<unsigned> yes, no;
	// With no then branch the test is emitted inverted, and its no jumps skip past the else code.
	Condition->EmitCompare(build, ThenBranch == nullptr, yes, no);
	if (ThenBranch == nullptr)
	{
		ElseBranch->EmitStatement(build);
		build->BackpatchListToHere(no);
		return ExpEmit();
	}
	// The yes jumps land at the start of the then code.
	build->BackpatchListToHere(yes);
	ThenBranch->EmitStatement(build);
	if (ElseBranch == nullptr)
	{
		build->BackpatchListToHere(no);
		return ExpEmit();
	}
	// When the then branch always returns, no jump over the else is emitted; jump stays 0 and is
	// never patched.
	const bool jumpover = !ThenBranch->CheckReturn();
	const unsigned jump = jumpover ? build->Emit(OP_JMP, 0) : 0;
	// The no jumps land at the start of the else code.
	build->BackpatchListToHere(no);
	ElseBranch->EmitStatement(build);
	if (jumpover)
		build->BackpatchToHere(jump);
	return ExpEmit();
}

bool FxIfStatement::CheckReturn()
{
	// Both branches must exist and both must return.
	return ThenBranch != nullptr && ElseBranch != nullptr && ThenBranch->CheckReturn() && ElseBranch->CheckReturn();
}

//==========================================================================
//
// Loops
//
//==========================================================================

// The body, and with it every jump of the loop, went first; one left
// outside it must not come back to this list.
FxLoopStatement::~FxLoopStatement()
{
	for (FxJumpStatement *jump : PendingJumps)
		jump->Owner = nullptr;
}

FxExpression *FxLoopStatement::Resolve(FCompileContext &ctx)
{
	// Both are saved and restored after DoResolve, even when it failed, so an outer loop gets its
	// context back after an inner one.
	FxExpression *control = ctx.ControlStatement;
	FxExpression *loop = ctx.Loop;
	ctx.ControlStatement = this;
	ctx.Loop = this;
	FxExpression *result = DoResolve(ctx);
	ctx.ControlStatement = control;
	ctx.Loop = loop;
	return result;
}

void FxLoopStatement::Backpatch(VMFunctionBuilder *build, unsigned start, unsigned end)
{
	// Example: in a for loop start is the step code, so a continue runs the step before the next
	// test.
	for (FxJumpStatement *jump : PendingJumps)
		build->Backpatch(jump->JumpAddress, jump->Keyword == TK_Break ? end : start);
}

FxWhileLoop::FxWhileLoop(FxExpression *condition, FxExpression *body, const FScriptPosition &pos)
    : FxLoopStatement(EFX_WhileLoop, pos), Condition(condition), Body(body)
{
}

FxWhileLoop::~FxWhileLoop()
{
	delete Condition;
	delete Body;
}

FxExpression *FxWhileLoop::DoResolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveChild(Condition, ctx) || !ResolveChild(Body, ctx))
		return Fail(this);
	// A while with no condition becomes constant true and loops until a break or a return.
	if (Condition == nullptr)
		Condition = new FxConstant(true, Position);
	if (!MakeBool(Condition, ctx, true))
		return Fail(this);
	if (Condition->isConstant())
	{
		// A constant-false loop is replaced whole. Its body goes with it, and any jumps inside
		// take themselves off PendingJumps as they are deleted.
		if (!ConstantTruth(Condition))
			return Replace(this, new FxNop(Position));
		if (Body == nullptr)
			Position.Message(MSGSEV_Warning, "Infinite empty loop");
	}
	return this;
}

ExpEmit FxWhileLoop::Emit(VMFunctionBuilder *build)
{
	const unsigned start = build->GetAddress();
	TArray<unsigned> yes, no;
	// For a constant-true condition no test is emitted; yes and no stay empty, so patching them
	// does nothing.
	if (!Condition->isConstant())
		Condition->EmitCompare(build, false, yes, no);
	build->BackpatchListToHere(yes);
	if (Body != nullptr)
		Body->EmitStatement(build);
	// Shape: start, test, body, a jump back to start, end. A break goes past the back jump and a
	// continue goes to the test.
	build->Backpatch(build->Emit(OP_JMP, 0), start);
	build->BackpatchListToHere(no);
	Backpatch(build, start, build->GetAddress());
	return ExpEmit();
}

FxDoWhileLoop::FxDoWhileLoop(FxExpression *condition, FxExpression *body, const FScriptPosition &pos)
    : FxLoopStatement(EFX_DoWhileLoop, pos), Condition(condition), Body(body)
{
}

FxDoWhileLoop::~FxDoWhileLoop()
{
	delete Condition;
	delete Body;
}

FxExpression *FxDoWhileLoop::DoResolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Unlike while and for, a do-while must have a condition.
	if (Condition == nullptr || !ResolveChild(Condition, ctx) || !ResolveChild(Body, ctx))
		return Fail(this);
	if (!MakeBool(Condition, ctx, true))
		return Fail(this);
	if (Condition->isConstant())
	{
		if (ConstantTruth(Condition))
		{
			if (Body == nullptr)
				Position.Message(MSGSEV_Warning, "Infinite empty loop");
		}
		else if (PendingJumps.Size() == 0)
		{
			// Runs once: the body alone.
			FxExpression *body = Detach(Body);
			return Replace(this, body != nullptr ? body : new FxNop(Position));
		}
	}
	return this;
}

ExpEmit FxDoWhileLoop::Emit(VMFunctionBuilder *build)
{
	const unsigned start = build->GetAddress();
	if (Body != nullptr)
		Body->EmitStatement(build);
	// A continue lands at the test, not at the top of the body.
	const unsigned continuepoint = build->GetAddress();
	if (Condition->isConstant())
	{
		if (ConstantTruth(Condition))
			build->Backpatch(build->Emit(OP_JMP, 0), start);
	}
	else
	{
		TArray<unsigned> yes, no;
		Condition->EmitCompare(build, true, yes, no);
		// The inverted test's no jumps go back to the start; its yes jumps fall out below the
		// loop.
		build->BackpatchList(no, start);
		build->BackpatchListToHere(yes);
	}
	Backpatch(build, continuepoint, build->GetAddress());
	return ExpEmit();
}

FxForLoop::FxForLoop(FxExpression *init, FxExpression *condition, FxExpression *step, FxExpression *body,
    const FScriptPosition &pos)
    : FxLoopStatement(EFX_ForLoop, pos), Initializer(init), Condition(condition), Step(step), Body(body)
{
	if (Step != nullptr)
		Step->NeedResult = false;
	if (Body != nullptr)
		Body->NeedResult = false;
}

FxForLoop::~FxForLoop()
{
	delete Initializer;
	delete Condition;
	delete Step;
	delete Body;
}

FxExpression *FxForLoop::DoResolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Parts resolve in source order, the initializer first.
	if (!ResolveChild(Initializer, ctx) || !ResolveChild(Condition, ctx) || !ResolveChild(Step, ctx) ||
	    !ResolveChild(Body, ctx))
		return Fail(this);
	if (Condition != nullptr)
	{
		if (!MakeBool(Condition, ctx, true))
			return Fail(this);
		if (Condition->isConstant())
		{
			if (!ConstantTruth(Condition))
			{
				// The loop never runs, but an initializer with an effect (or
				// a declaration its block releases) still stands.
				if (Initializer == nullptr || HasNoSideEffects(Initializer))
					return Replace(this, new FxNop(Position));
				return Replace(this, Detach(Initializer));
			}
			// A constant-true condition is dropped, so Emit writes no test and the loop ends only
			// by a break or a return.
			delete Condition;
			Condition = nullptr;
		}
	}
	if (Condition == nullptr && Body == nullptr)
		Position.Message(MSGSEV_Warning, "Infinite empty loop");
	return this;
}

ExpEmit FxForLoop::Emit(VMFunctionBuilder *build)
{
	if (Initializer != nullptr)
		Initializer->Emit(build).Free(build);
	const unsigned start = build->GetAddress();
	TArray<unsigned> yes, no;
	if (Condition != nullptr)
		Condition->EmitCompare(build, false, yes, no);
	build->BackpatchListToHere(yes);
	if (Body != nullptr)
		Body->EmitStatement(build);
	const unsigned continuepoint = build->GetAddress();
	if (Step != nullptr)
		Step->Emit(build).Free(build);
	// Shape: initializer, start, test, body, step, a jump back to start, end. A continue lands at
	// the step.
	build->Backpatch(build->Emit(OP_JMP, 0), start);
	build->BackpatchListToHere(no);
	Backpatch(build, continuepoint, build->GetAddress());
	return ExpEmit();
}

//==========================================================================
//
// break and continue
//
//==========================================================================

FxJumpStatement::FxJumpStatement(int token, const FScriptPosition &pos)
    : FxExpression(EFX_JumpStatement, pos), Keyword(token)
{
	ValueType = TypeVoid;
}

FxJumpStatement::~FxJumpStatement()
{
	// A jump that never joined a list has nothing to leave.
	if (Owner == nullptr)
		return;
	const unsigned index = Owner->Find(this);
	// An index past the end means the jump is not in the list.
	if (index < Owner->Size())
		Owner->Delete(index);
}

FxExpression *FxJumpStatement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	const bool isbreak = Keyword == TK_Break;
	// A continue in a switch that stands in no loop has nowhere to go.
	if (ctx.ControlStatement == nullptr || (!isbreak && ctx.Loop == nullptr))
	{
		Position.Message(MSGSEV_Error, "'%s' outside of a loop", isbreak ? "break" : "continue");
		return Fail(this);
	}
	// A continue always joins the innermost loop, even from inside a switch. A break joins the
	// switch when the switch is nearer than the loop. Example: inside a switch in a while, a break
	// goes to the switch's BreakJumps and a continue goes to the while's PendingJumps.
	if (ctx.ControlStatement == ctx.Loop || !isbreak)
	{
		Owner = &static_cast<FxLoopStatement *>(ctx.Loop)->PendingJumps;
	}
	else
	{
		assert(ctx.ControlStatement->Kind == EFX_SwitchStatement);
		Owner = &static_cast<FxSwitchStatement *>(ctx.ControlStatement)->BreakJumps;
	}
	Owner->Push(this);
	return this;
}

ExpEmit FxJumpStatement::Emit(VMFunctionBuilder *build)
{
	// Offset 0 is a placeholder until the owner patches it.
	JumpAddress = build->Emit(OP_JMP, 0);
	return ExpEmit();
}

//==========================================================================
//
// return
//
//==========================================================================

FxReturnStatement::FxReturnStatement(TArray<FxExpression *> &values, const FScriptPosition &pos)
    : FxExpression(EFX_ReturnStatement, pos)
{
	static_cast<TArray<FxExpression *> &>(Values) = std::move(values);
	ValueType = TypeVoid;
}

FxReturnStatement::FxReturnStatement(FxExpression *value, const FScriptPosition &pos)
    : FxExpression(EFX_ReturnStatement, pos)
{
	if (value != nullptr)
		Values.Push(value);
	ValueType = TypeVoid;
}

FxExpression *FxReturnStatement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	bool fail = false;
	for (FxExpression *&value : Values)
	{
		// A null value fails the statement, but every other value still resolves.
		if (value == nullptr || !ResolveChild(value, ctx))
			fail = true;
	}
	if (fail)
		return Fail(this);

	PPrototype *proto;
	if (Values.Size() == 0)
	{
		TArray<PType *> none;
		// A bare return has a prototype with no results.
		proto = NewPrototype(none, none);
	}
	else if (Values.Size() == 1)
	{
		// An anonymous state function returns what it computes, unconverted.
		PPrototype *declared = ctx.ReturnPrototype;
		const bool named = ctx.Function != nullptr && ctx.Function->Ident != NAME_None;
		// The cast to the first declared result type is added only when a prototype with results
		// exists and the function is named.
		if (declared != nullptr && declared->RetTypes.Size() != 0 && named)
		{
			Values[0] = new FxTypeCast(Values[0], declared->RetTypes[0], false, false);
			if (!ResolveChild(Values[0], ctx))
				return Fail(this);
		}
		proto = Values[0]->ReturnProto();
	}
	else
	{
		// Several values are checked against the declared prototype in ResolveSeveral instead.
		return ResolveSeveral(ctx);
	}
	ctx.CheckReturn(proto, Position);
	return this;
}

FxExpression *FxReturnStatement::ResolveSeveral(FCompileContext &ctx)
{
	// Before any return has fixed the prototype nothing declares a count,
	// and several values are refused against 0.
	PPrototype *declared = ctx.ReturnPrototype;
	const unsigned expected = declared != nullptr ? declared->RetTypes.Size() : 0;
	if (expected != Values.Size())
	{
		Position.Message(MSGSEV_Error, "Incorrect number of return values. Got %u, but expected %u", Values.Size(),
		    expected);
		return Fail(this);
	}
	bool fail = false;
	// Every value is converted even after one fails, so all errors are reported. Example: declared
	// (int, double) and values 1, 2 give the second a cast to double.
	for (unsigned i = 0; i < Values.Size(); ++i)
	{
		Values[i] = new FxTypeCast(Values[i], declared->RetTypes[i], false, false);
		if (!ResolveChild(Values[i], ctx))
			fail = true;
	}
	return fail ? Fail(this) : this;
}

ExpEmit FxReturnStatement::Emit(VMFunctionBuilder *build)
{
	// Struct locals still alive are destroyed after the values are
	// computed (they may read them) and before the function leaves.
	TArray<ExpEmit> results;
	const bool destroy = build->LiveStructLocals.Size() != 0;
	if (destroy)
	{
		for (FxExpression *value : Values)
			results.Push(value->Emit(build));
		// Destructors run in reverse order of LiveStructLocals, last entry first.
		for (unsigned i = build->LiveStructLocals.Size(); i-- > 0;)
		{
			FxLocalVariableDeclaration *decl = build->LiveStructLocals[i];
			decl->EmitStructCall(build, static_cast<PStruct *>(decl->ValueType)->mDestructor);
		}
	}
	// With no live struct locals, each value is emitted right where its RET is written; otherwise
	// all of them were emitted above.
	auto result = [&](unsigned i) { return destroy ? results[i] : Values[i]->Emit(build); };

	if (Values.Size() == 0)
	{
		build->Emit(OP_RET, RetFinal, REGT_NIL, 0);
	}
	else if (Values.Size() == 1)
	{
		ExpEmit out = result(0);
		// A tail call has ended the function already.
		if (!out.Final)
		{
			// A void value is still evaluated but returns nothing.
			if (Values[0]->ValueType == TypeVoid)
				build->Emit(OP_RET, RetFinal, REGT_NIL, 0);
			else
				build->Emit(OP_RET, RetFinal, RetRegType(out), out.RegNumber);
		}
	}
	else
	{
		for (unsigned i = 0; i < Values.Size(); ++i)
		{
			ExpEmit out = result(i);
			// Example: three values use a operands 0, 1 and 2|RetFinal; only the last RET carries
			// the final bit.
			const int slot = int(i) + (i + 1 == Values.Size() ? RetFinal : 0);
			build->Emit(OP_RET, slot, RetRegType(out), out.RegNumber);
		}
	}
	ExpEmit done;
	// Final tells enclosing nodes that control leaves here.
	done.Final = true;
	return done;
}

VMFunction *FxReturnStatement::GetDirectFunction(const VersionInfo &ver)
{
	// Only a single-value return can forward to a direct function.
	return Values.Size() == 1 ? Values[0]->GetDirectFunction(ver) : nullptr;
}
