/*
 * Resolves and emits switch statements and their case labels. Each case label resolves to a
 * constant int LabelValue: a name compares by its index, and a string is first turned into a name.
 * The switch converts its selector to int unless the selector is a name, and resolves the body as
 * ctx.ControlStatement, so breaks inside it join BreakJumps. Emit writes a test and jump for each
 * non-default label, then a jump to the default, then the body, where each label patches its own
 * jump and the breaks are patched to the end. A constant selector folds the switch into the
 * statements of the chosen case.
 */
#include "scripting/compiler/codegen_switch.h"

#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_statements.h"

namespace
{

bool IsBreak(FxExpression *stmt)
{
	return stmt->Kind == EFX_JumpStatement && static_cast<FxJumpStatement *>(stmt)->Keyword == TK_Break;
}

} // namespace

//==========================================================================
//
// Labels
//
//==========================================================================

FxExpression *FxCaseStatement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// A default label has no condition and no value.
	if (Condition == nullptr)
		return this;
	Condition = Condition->Resolve(ctx);
	if (Condition == nullptr)
		return Fail(this);
	if (!Condition->isConstant())
	{
		Position.Message(MSGSEV_Error, "Case label must be a constant value");
		return Fail(this);
	}
	PType *type = Condition->ValueType;
	if (type == TypeName || type == TypeString)
	{
		// A string label is the name of its text, and compares as one.
		const FName name = ConstantValue(Condition).GetName();
		if (type == TypeString)
		{
			// The string label is replaced by a name constant, so its type matches a name selector
			// in Fold's type check. Example: case "Foo" and case 'Foo' get the same LabelValue.
			FxExpression *named = new FxConstant(name, Condition->Position);
			delete Condition;
			Condition = named;
		}
		LabelValue = name.GetIndex();
		return this;
	}
	Condition = new FxIntCast(Condition, false, false);
	Condition = Condition->Resolve(ctx);
	if (Condition == nullptr)
		return Fail(this);
	// A cast that does not stay constant leaves LabelValue at 0.
	LabelValue = Condition->isConstant() ? ConstantValue(Condition).GetInt() : 0;
	return this;
}

//==========================================================================
//
// The switch
//
//==========================================================================

FxSwitchStatement::FxSwitchStatement(FxExpression *cond, TArray<FxExpression *> &content, const FScriptPosition &pos)
    : FxExpression(EFX_SwitchStatement, pos), Condition(cond)
{
	static_cast<TArray<FxExpression *> &>(Statements) = std::move(content);
}

FxSwitchStatement::~FxSwitchStatement()
{
	delete Condition;
	// Before BreakJumps goes: a deleted break takes itself off that list.
	for (TDeletingArray<FxExpression *> *list : {&Statements, &EmittedBody})
	{
		for (FxExpression *&stmt : *list)
		{
			// Each slot is nulled as it goes, so a later pass over the list skips it.
			delete stmt;
			stmt = nullptr;
		}
	}
	// Any jump still listed outlives the switch; clearing Owner keeps its destructor away from
	// this list.
	for (FxJumpStatement *jump : BreakJumps)
		jump->Owner = nullptr;
}

bool FxSwitchStatement::ResolveStatements(FCompileContext &ctx)
{
	FxExpression *control = ctx.ControlStatement;
	// The switch is the innermost control statement but not a loop, so a continue inside still
	// goes to the enclosing loop.
	ctx.ControlStatement = this;
	bool ok = true;
	for (FxExpression *&stmt : Statements)
	{
		if (stmt != nullptr)
			stmt = stmt->Resolve(ctx);
		// Unlike FxSequence, this stops at the first failure.
		if (stmt == nullptr)
		{
			ok = false;
			break;
		}
		stmt->NeedResult = false;
	}
	ctx.ControlStatement = control;
	return ok;
}

FxExpression *FxSwitchStatement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (Condition == nullptr || (Condition = Condition->Resolve(ctx)) == nullptr)
		return Fail(this);
	// A name selector stays a name and is compared by its index.
	if (Condition->ValueType != TypeName)
	{
		Condition = (new FxIntCast(Condition, false, false))->Resolve(ctx);
		if (Condition == nullptr)
			return Fail(this);
	}
	if (Statements.Size() == 0)
	{
		Position.Message(MSGSEV_Warning, "Empty switch statement");
		FxExpression *replacement;
		if (Condition->isConstant())
		{
			replacement = new FxNop(Position);
		}
		else
		{
			// The selector's side effects stay.
			replacement = Condition;
			Condition = nullptr;
			replacement->NeedResult = false;
		}
		// The condition is detached first when it is kept, so deleting the switch does not take it
		// along.
		delete this;
		return replacement;
	}
	if (!ResolveStatements(ctx))
		return Fail(this);
	if (Condition->isConstant())
		return Fold(ctx);
	// There is one record for each non-default label in body order, duplicates included.
	for (FxExpression *stmt : Statements)
	{
		if (stmt->Kind == EFX_CaseStatement && static_cast<FxCaseStatement *>(stmt)->Condition != nullptr)
			CaseJumps.Push({static_cast<FxCaseStatement *>(stmt)->LabelValue, 0});
	}
	return this;
}

FxExpression *FxSwitchStatement::Fold(FCompileContext &ctx)
{
	Position.Message(MSGSEV_Warning, "Case expression is constant");
	const ExpVal &selector = ConstantValue(Condition);
	// The selector becomes an int the same way the labels did, so the comparisons below match.
	const int value = Condition->ValueType == TypeName ? selector.GetName().GetIndex() : selector.GetInt();

	// Indices into Statements; -1 means not found.
	int selected = -1, selectedend = -1, def = -1, defend = -1;
	for (unsigned i = 0; i < Statements.Size(); ++i)
	{
		FxExpression *stmt = Statements[i];
		if (stmt->Kind == EFX_CaseStatement)
		{
			FxExpression *label = static_cast<FxCaseStatement *>(stmt)->Condition;
			if (label == nullptr)
			{
				// With several defaults, the last one wins.
				def = int(i);
				continue;
			}
			if (static_cast<FxCaseStatement *>(stmt)->LabelValue == value)
				selected = int(i);
			// The scan stops at the chosen case's break, so only labels up to that point are
			// type-checked.
			if (label->ValueType != Condition->ValueType)
			{
				label->Position.Message(MSGSEV_Error, "Type mismatch in case statement");
				return Fail(this);
			}
		}
		else if (IsBreak(stmt))
		{
			// The default's range ends at the first break after it.
			if (def >= 0 && defend < 0)
				defend = int(i);
			if (selected >= 0)
			{
				selectedend = int(i);
				break;
			}
		}
	}
	if (selected < 0)
	{
		selected = def;
		selectedend = defend;
	}
	// Without a break after it, the selected code runs to the end of the
	// body (it may leave by a return), so all of it is kept.
	if (selected >= 0 && selectedend < 0)
		selectedend = int(Statements.Size());
	// Fewer than two means only the label itself is in range. Example: case 3: break; gives 0 and
	// 1, so the switch becomes a nop.
	if (selected < 0 || selectedend - selected < 2)
	{
		FxExpression *nop = new FxNop(Position);
		delete this;
		return nop;
	}

	auto *kept = new FxSequence(Position);
	for (int i = selected + 1; i < selectedend; ++i)
	{
		FxExpression *&stmt = Statements[unsigned(i)];
		// Labels inside the range are skipped, which keeps fall-through. Example: case 1: a();
		// case 2: b(); break; with selector 1 keeps a() and b().
		if (stmt->Kind == EFX_CaseStatement)
			continue;
		stmt->NeedResult = false;
		kept->Add(stmt);
		// The slot is nulled, so the deletion below spares the kept code.
		stmt = nullptr;
	}
	// What is left goes now, its breaks with it; the breaks still listed
	// stand inside the kept code and must leave it, as they left the
	// switch. A loop that runs once gives them their target.
	for (FxExpression *&stmt : Statements)
	{
		delete stmt;
		stmt = nullptr;
	}
	if (kept->Resolve(ctx) == nullptr)
		return Fail(this);
	FxExpression *result = kept;
	if (BreakJumps.Size() != 0)
	{
		auto *once = new FxDoWhileLoop(new FxConstant(false, Position), kept, Position);
		// Marked resolved by hand, so a later Resolve returns it unchanged.
		once->Resolved = true;
		once->ValueType = TypeVoid;
		for (FxJumpStatement *jump : BreakJumps)
		{
			// Each break now belongs to the loop, whose Backpatch sends it to the loop's end.
			jump->Owner = &once->PendingJumps;
			once->PendingJumps.Push(jump);
		}
		// Cleared, so deleting the switch below leaves these jumps alone.
		BreakJumps.Clear();
		result = once;
	}
	delete this;
	return result;
}

void FxSwitchStatement::EmitCompares(VMFunctionBuilder *build, int reg)
{
	for (CaseAddr &rec : CaseJumps)
	{
		const int v = rec.Value;
		// Values that fit in 16 bits go in the instruction. Example: 7 uses OP_TEST reg, 7; -7
		// uses OP_TESTN reg, 7; 100000 is compared against a constant-table entry. Each test is
		// followed by the jump recorded for its label.
		if (v >= 0 && v <= 65535)
			build->Emit(OP_TEST, reg, short(v));
		else if (v < 0 && v >= -65535)
			build->Emit(OP_TESTN, reg, short(-v));
		else
			build->Emit(OP_BEQ_RK, 1, reg, int(build->GetConstantInt(v)));
		rec.JumpAddress = build->Emit(OP_JMP, 0);
	}
}

ExpEmit FxSwitchStatement::Emit(VMFunctionBuilder *build)
{
	ExpEmit selector = Condition->Emit(build);
	EmitCompares(build, selector.RegNumber);
	// This jump is taken when no label matched.
	const unsigned defaultjump = build->Emit(OP_JMP, 0);
	bool hasdefault = false;
	for (FxExpression *stmt : Statements)
	{
		if (stmt->Kind != EFX_CaseStatement)
		{
			stmt->EmitStatement(build);
			continue;
		}
		auto *label = static_cast<FxCaseStatement *>(stmt);
		if (label->Condition == nullptr)
		{
			// The default's code begins here.
			build->BackpatchToHere(defaultjump);
			hasdefault = true;
			continue;
		}
		// Equal labels share the first record's jump.
		for (const CaseAddr &rec : CaseJumps)
		{
			if (rec.Value == label->LabelValue)
			{
				build->BackpatchToHere(rec.JumpAddress);
				break;
			}
		}
	}
	// Breaks land just past the body.
	for (FxJumpStatement *jump : BreakJumps)
		build->BackpatchToHere(jump->JumpAddress);
	if (!hasdefault)
		build->BackpatchToHere(defaultjump);

	// A switch is emitted once.
	static_cast<TArray<FxExpression *> &>(EmittedBody) = std::move(Statements);
	// The selector's register is held until the body is emitted, and freed only then.
	selector.Free(build);
	return ExpEmit();
}

bool FxSwitchStatement::CheckReturn()
{
	if (Statements.Size() == 0)
		return false;
	bool hasdefault = false;
	for (FxExpression *stmt : Statements)
	{
		// Only top-level statements are checked; a break or continue there means some path leaves
		// without returning.
		if (stmt->Kind == EFX_JumpStatement)
			return false;
		if (stmt->Kind == EFX_CaseStatement && static_cast<FxCaseStatement *>(stmt)->Condition == nullptr)
			hasdefault = true;
	}
	// A default is needed so that every selector value enters the body, and the last statement
	// must return.
	return hasdefault && Statements.Last()->CheckReturn();
}
