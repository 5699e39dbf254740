/*
 * Compiles the short-circuit operators && and || and the conditional ?:, first in Resolve and then
 * in Emit. Resolve casts each operand to bool and folds what constants decide. It also merges a
 * chain of one operator into one node, whose Operands list replaces Left and Right. Emit walks
 * that list once: each operand's compare adds jumps to two lists, and those lists are patched to
 * two loads of the result. The conditional picks a common result type and converts integer
 * branches when that type is a float. When its condition is constant, the chosen branch is
 * returned in place of the node.
 */
#include "scripting/compiler/codegen_logical.h"

#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_statements.h"

static_assert(TK_AndAnd == 283 && TK_OrOr == 284, "logical nodes store the lexer's token codes");

namespace
{

// 1 or 0 for a constant's truth, -1 for an operand known only at run time.
int TruthOf(FxExpression *x)
{
	return x->isConstant() ? int(ConstantTruth(x)) : -1;
}

// Replaces the operand by a resolved cast to bool unless it is bool already. Returns false when
// the cast fails to resolve, which leaves the operand null.
bool MakeBool(FxExpression *&operand, FCompileContext &ctx)
{
	if (operand->ValueType == TypeBool)
		return true;
	operand = (new FxBoolCast(operand, true))->Resolve(ctx);
	return operand != nullptr;
}

// Constant-load opcodes, indexed by the register type of a constant ExpEmit.
const int LoadKonst[] = {OP_LK, OP_LKF, OP_LKS, OP_LKA};

} // namespace

//==========================================================================
//
// && and ||
//
//==========================================================================

FxBinaryLogical::FxBinaryLogical(int op, FxExpression *left, FxExpression *right)
    : FxExpression(EFX_BinaryLogical, left->Position), Operator(op), Left(left), Right(right)
{
	ValueType = TypeBool;
}

FxBinaryLogical::~FxBinaryLogical()
{
	delete Left;
	delete Right;
}

FxExpression *FxBinaryLogical::Resolve(FCompileContext &ctx)
{
	// A resolved node has had its sides flattened to null or has been folded away, so a second
	// Resolve must stop here.
	if (Resolved)
		return this;
	Resolved = true;
	Left = Left->Resolve(ctx);
	Right = Right->Resolve(ctx);
	// Any failure, including a failed cast to bool, deletes the whole node with both sides.
	if (Left == nullptr || Right == nullptr || !MakeBool(Left, ctx) || !MakeBool(Right, ctx))
	{
		delete this;
		return nullptr;
	}
	// For && with a constant false left side, TruthOf gives 0 and Fold returns the constant false.
	// Two run-time sides keep the node.
	const int left = TruthOf(Left), right = TruthOf(Right);
	if (left < 0 && right < 0)
	{
		Flatten();
		return this;
	}
	return Fold(left, right);
}

FxExpression *FxBinaryLogical::Fold(int left, int right)
{
	// The value that decides: false for &&, true for ||.
	const int decisive = Operator == TK_AndAnd ? 0 : 1;
	FxExpression *result;
	// A decisive left decides alone. A decisive right decides alone only when the left is a
	// constant, since a run-time left still has to run. Example for &&: left 1 and right 0 give
	// false.
	if (left == decisive || (right == decisive && left >= 0))
	{
		result = new FxConstant(bool(decisive), Position);
	}
	else if (right == decisive)
	{
		// The left runs first and decides nothing, but what it does stays
		// unless it does nothing.
		if (!HasNoSideEffects(Left))
		{
			Flatten();
			return this;
		}
		result = new FxConstant(bool(decisive), Position);
	}
	else if (left >= 0 && right >= 0)
	{
		// Both sides are constant and neither decides, so the result is the other value: true for
		// &&, false for ||.
		result = new FxConstant(bool(!decisive), Position);
	}
	else
	{
		// One side is a constant that decides nothing, so the other side is the result. Example:
		// for || with left 0, the right operand replaces the node.
		result = Detach(left >= 0 ? Right : Left);
	}
	// The kept side was detached first, so deleting the node frees only the discarded parts.
	delete this;
	return result;
}

void FxBinaryLogical::Flatten()
{
	// Moves one side into Operands and nulls it, so the destructor's deletes of Left and Right do
	// nothing. A side with the same operator was resolved and so flattened already. Its list is
	// taken and the emptied node deleted, and because its own Left and Right are null, that
	// deletion frees none of the moved operands.
	auto take = [this](FxExpression *&side, bool whole) {
		if (side->Kind == EFX_BinaryLogical && static_cast<FxBinaryLogical *>(side)->Operator == Operator)
		{
			auto *inner = static_cast<FxBinaryLogical *>(side);
			if (whole)
			{
				// The left goes first while Operands is still empty, so its whole list can be
				// moved over.
				Operands = std::move(inner->Operands);
			}
			else
			{
				for (FxExpression *&x : inner->Operands)
					Operands.Push(Detach(x));
				inner->Operands.Clear();
			}
			delete inner;
		}
		else
		{
			Operands.Push(side);
		}
		side = nullptr;
	};
	// Left before right keeps evaluation order: (a && b) && c becomes a, b, c.
	take(Left, true);
	take(Right, false);
}

ExpEmit FxBinaryLogical::Emit(VMFunctionBuilder *build)
{
	const bool isor = Operator == TK_OrOr;
	TArray<unsigned> yes, no;
	// Jumps to the result the operator stands for (true for ||, false for &&) collect in no, the
	// rest in yes. A constant that decides nothing emits no code.
	for (FxExpression *operand : Operands)
	{
		if (!operand->isConstant())
			operand->EmitCompare(build, isor, yes, no);
		else if (ConstantTruth(operand) == isor)
			no.Push(build->Emit(OP_JMP, 0)); // a constant that decides, kept after an effect
	}
	// Every yes jump, and falling off the last operand, gives the value no operand decided. The
	// jump over one instruction then skips the decisive load.
	build->BackpatchListToHere(yes);
	ExpEmit to(build, REGT_INT);
	build->Emit(OP_LI, to.RegNumber, short(isor ? 0 : 1));
	build->Emit(OP_JMP, 1);
	build->BackpatchListToHere(no);
	build->Emit(OP_LI, to.RegNumber, short(isor ? 1 : 0));
	// Emitting consumes the operands, so the list is freed and emptied here.
	for (FxExpression *&operand : Operands)
	{
		delete operand;
		operand = nullptr;
	}
	Operands.Clear();
	return to;
}

//==========================================================================
//
// ?:
//
//==========================================================================

FxConditional::FxConditional(FxExpression *condition, FxExpression *truevalue, FxExpression *falsevalue)
    : FxExpression(EFX_Conditional, condition->Position), Condition(condition), TrueValue(truevalue),
      FalseValue(falsevalue)
{
}

FxConditional::~FxConditional()
{
	delete Condition;
	delete TrueValue;
	delete FalseValue;
}

// Matching types win. Two integers give int32, numbers of mixed kinds give double, and a pointer
// beside null gives the pointer type. Example: int and double branches give double. Anything else
// gives void.
PType *FxConditional::ResultType() const
{
	PType *t = TrueValue->ValueType;
	PType *f = FalseValue->ValueType;
	if (t == f)
		return t;
	if (TrueValue->IsInteger() && FalseValue->IsInteger())
		return TypeSInt32;
	if (t->isNumeric() && f->isNumeric())
		return TypeFloat64;
	if (t->VmRegKind == REGT_POINTER && f == TypeNullPtr)
		return t;
	if (f->VmRegKind == REGT_POINTER && t == TypeNullPtr)
		return f;
	return TypeVoid;
}

FxExpression *FxConditional::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// A child that is null or fails to resolve deletes the node. This runs before ResultType,
	// which reads both branch types.
	for (FxExpression **child : {&Condition, &TrueValue, &FalseValue})
	{
		if (*child != nullptr)
			*child = (*child)->Resolve(ctx);
		if (*child == nullptr)
		{
			delete this;
			return nullptr;
		}
	}
	ValueType = ResultType();
	if (ValueType->VmRegKind == REGT_NIL)
	{
		Position.Message(MSGSEV_Error, "Incompatible types for ?: operator");
		delete this;
		return nullptr;
	}
	if (!MakeBool(Condition, ctx))
	{
		delete this;
		return nullptr;
	}
	// A float result converts an integer branch, whether the condition is
	// known now or only when the code runs.
	const bool isfloat = ValueType->VmRegKind == REGT_FLOAT && ValueType->VmRegCount == 1;
	if (isfloat)
	{
		for (FxExpression **branch : {&TrueValue, &FalseValue})
		{
			// Only non-float branches are wrapped, and a failed cast deletes the node.
			if ((*branch)->ValueType->VmRegKind != REGT_FLOAT)
			{
				*branch = (new FxFloatCast(*branch))->Resolve(ctx);
				if (*branch == nullptr)
				{
					delete this;
					return nullptr;
				}
			}
		}
	}
	if (Condition->isConstant())
	{
		// With a constant condition, the chosen branch replaces the node, already converted, and
		// the other branch is deleted with it.
		FxExpression *chosen = Detach(ConstantTruth(Condition) ? TrueValue : FalseValue);
		delete this;
		return chosen;
	}
	return this;
}

ExpEmit FxConditional::Emit(VMFunctionBuilder *build)
{
	TArray<unsigned> yes, no;
	// The condition's yes jumps lead into the true branch and its no jumps to the false branch, so
	// both branches write the one register out.
	Condition->EmitCompare(build, false, yes, no);
	build->BackpatchListToHere(yes);

	ExpEmit out;
	if (TrueValue->isConstant() && TrueValue->ValueType->VmRegKind == REGT_INT)
	{
		out = ExpEmit(build, REGT_INT);
		build->EmitLoadInt(out.RegNumber, ConstantValue(TrueValue).GetInt());
	}
	else
	{
		ExpEmit value = TrueValue->Emit(build);
		if (value.Constant)
		{
			out = ExpEmit(build, value.RegType);
			build->Emit(LoadKonst[value.RegType], out.RegNumber, short(value.RegNumber));
		}
		else if (value.Fixed)
		{
			// A fixed register belongs to a variable. Copying it keeps the false branch from
			// overwriting that variable through out.
			out = ExpEmit(build, value.RegType, value.RegCount);
			build->Emit(TrueValue->ValueType->VmMoveOp, out.RegNumber, value.RegNumber, 0);
		}
		else
		{
			out = value;
		}
	}
	// Ends the true branch by jumping over the false one; it is patched once the false branch is
	// emitted.
	const unsigned toend = build->Emit(OP_JMP, 0);
	build->BackpatchListToHere(no);

	// The false branch writes into the register the true branch chose, whatever kind of source it
	// has.
	if (FalseValue->isConstant() && FalseValue->ValueType->VmRegKind == REGT_INT)
	{
		build->EmitLoadInt(out.RegNumber, ConstantValue(FalseValue).GetInt());
	}
	else
	{
		ExpEmit value = FalseValue->Emit(build);
		if (value.Constant)
		{
			build->Emit(LoadKonst[value.RegType], out.RegNumber, short(value.RegNumber));
		}
		else
		{
			value.Free(build);
			build->Emit(FalseValue->ValueType->VmMoveOp, out.RegNumber, value.RegNumber, 0);
		}
	}
	build->BackpatchToHere(toend);
	return out;
}
