/*
 * Compiles the relational operators, equality with its approximate form, and the three-way <>=
 * comparison. Resolve first brings both operands to one type: strings to strings, numbers through
 * Promote, and strings or names to the special type they are compared with. Pointers must be
 * compatible, or one must be the address of a value of its target type. Pairs of constants are
 * folded, and equality against a constant zero becomes a truth test. Emit produces a branch
 * instruction that FMaterialise turns into 0 or 1. EmitCompare leaves the jump after it in the
 * caller's no list to be backpatched.
 */
#include "scripting/compiler/codegen_compare.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_unary.h"

// Operator holds these token codes, so the assert makes the build stop if the lexer's numbering
// moves under the comparisons.
static_assert(TK_Leq == 285 && TK_Geq == 286 && TK_Eq == 287 && TK_Neq == 288 && TK_ApproxEq == 289 &&
        TK_LtGtEq == 290,
    "comparison nodes store the lexer's token codes");

namespace
{

// Floats closer than this are approximately equal.
constexpr double ApproxEpsilon = 1.0 / 65536;

// Turns the compare just appended into a value: result is 0 when the jump
// after the compare is taken, else 1. The 0 is loaded first.
class FMaterialise
{
public:
	// Active is false for EmitCompare, which keeps the jump itself and gets no instructions from
	// this class. When active, the order of output is: load 0, the caller's compare, a jump that
	// skips one instruction, then load 1.
	FMaterialise(VMFunctionBuilder *build, const ExpEmit &result, bool active) : Build(build), Result(result), Active(active)
	{
		if (Active)
			Build->Emit(OP_LI, Result.RegNumber, short(0));
	}
	void Finish()
	{
		if (!Active)
			return;
		Build->Emit(OP_JMP, 1);
		Build->Emit(OP_LI, Result.RegNumber, short(1));
	}

private:
	VMFunctionBuilder *Build;
	ExpEmit Result;
	bool Active;
};

// The types a string or a name is converted to when compared with them.
bool TakesStringsAndNames(PType *type)
{
	// Strings and names are converted to these types when compared with them. Class references
	// qualify by kind, so any restriction counts.
	return type == TypeSound || type == TypeColor || type == TypeStateLabel ||
	    (type != nullptr && type->IsKindOf(RUNTIME_CLASS(PClassPointer)));
}

// Only constants count as zero. A string, or any other register kind, never does, so comparing
// with an empty string does not become a truth test.
bool IsZero(FxExpression *x)
{
	if (!x->isConstant())
		return false;
	const ExpVal &val = ConstantValue(x);
	switch (val.Type->VmRegKind)
	{
	case REGT_INT: return val.Int == 0;
	case REGT_FLOAT: return val.Float == 0.0;
	case REGT_POINTER: return val.pointer == nullptr;
	default: return false;
	}
}

} // namespace

//==========================================================================
//
// <, >, <= and >=
//
//==========================================================================

FxExpression *FxCompareRel::Resolve(FCompileContext &ctx)
{
	// A node that has already been resolved returns itself, so resolving it twice does nothing
	// more.
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	PType *common;
	// If either side is a string, both are compared as strings, and the other side goes through
	// FxStringCast.
	if (Left->ValueType == TypeString || Right->ValueType == TypeString)
	{
		if (Left->ValueType != TypeString && !Convert(Left, new FxStringCast(Left), ctx))
			return ReplacedBy(nullptr);
		if (Right->ValueType != TypeString && !Convert(Right, new FxStringCast(Right), ctx))
			return ReplacedBy(nullptr);
		common = TypeString;
	}
	else if (Left->ValueType->isNumeric() && Right->ValueType->isNumeric())
	{
		// Promote leaves the common numeric type in ValueType, which is saved before ValueType
		// becomes bool.
		if (!Promote(ctx))
			return nullptr;
		common = ValueType;
	}
	else
	{
		return Failed("Incompatible operands for relative comparison");
	}
	OperandType = common;
	ValueType = TypeBool;
	return Left->isConstant() && Right->isConstant() ? Fold() : this;
}

// '>' and ">=" are the negations of "<=" and '<', as the code computes
// them: with a NaN operand they hold.
FxExpression *FxCompareRel::Fold()
{
	// The UInt32 case compares unsigned, so 4294967295u < 1u folds to false. Any other integer
	// type compares signed.
	const ExpVal &l = ConstantValue(Left);
	const ExpVal &r = ConstantValue(Right);
	bool less, lessequal;
	if (OperandType == TypeString)
	{
		const int cmp = strcmp(l.GetString().GetChars(), r.GetString().GetChars());
		less = cmp < 0;
		lessequal = cmp <= 0;
	}
	else if (IsFloatScalar(OperandType))
	{
		less = l.GetFloat() < r.GetFloat();
		lessequal = l.GetFloat() <= r.GetFloat();
	}
	else if (OperandType == TypeUInt32)
	{
		less = l.GetUInt() < r.GetUInt();
		lessequal = l.GetUInt() <= r.GetUInt();
	}
	else
	{
		less = l.GetInt() < r.GetInt();
		lessequal = l.GetInt() <= r.GetInt();
	}
	bool result;
	switch (Operator)
	{
	case '<': result = less; break;
	case TK_Leq: result = lessequal; break;
	case '>': result = !lessequal; break;
	// The default case is TK_Geq, the only operator left.
	default: result = !less; break;
	}
	return ReplacedBy(new FxConstant(int(result), Position));
}

ExpEmit FxCompareRel::EmitCommon(VMFunctionBuilder *build, bool forcompare, bool invert)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	// The result register is taken before the operands are freed, so loading 0 into it cannot
	// overwrite an operand that the compare still reads.
	ExpEmit to(build, REGT_INT);
	// Only less-than and less-or-equal tests exist. '>' uses the less-or-equal test and '>=' uses
	// less-than, each with the check flipped. For example, '>' with invert false takes the
	// less-or-equal test with CMP_CHECK set. invert flips the check once more.
	const bool negated = Operator == '>' || Operator == TK_Geq;
	const bool lessthan = Operator == '<' || Operator == TK_Geq;
	int check = (negated != invert) ? CMP_CHECK : 0;
	op1.Free(build);
	op2.Free(build);
	FMaterialise value(build, to, !forcompare);
	// String compares take one opcode, with flags in the mode for each constant operand instead of
	// a separate opcode form.
	if (op1.RegType == REGT_STRING)
	{
		int mode = check | (lessthan ? CMP_LT : CMP_LE);
		if (op1.Constant)
			mode |= CMP_KONST_B;
		if (op2.Constant)
			mode |= CMP_KONST_C;
		build->Emit(OP_CMPS, mode, op1.RegNumber, op2.RegNumber);
	}
	else
	{
		int rr;
		if (op1.RegType == REGT_FLOAT)
			rr = lessthan ? OP_BLTF_RR : OP_BLEF_RR;
		else if (OperandType == TypeUInt32)
			rr = lessthan ? OP_BLTU_RR : OP_BLEU_RR;
		else
			rr = lessthan ? OP_BLT_RR : OP_BLE_RR;
		// FormOf chooses the register or constant form of the opcode from the operands.
		build->Emit(FormOf(rr, op1, op2), check, op1.RegNumber, op2.RegNumber);
	}
	value.Finish();
	return to;
}

void FxCompareRel::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &, TArray<unsigned> &no)
{
	// No value is produced here, so the register is released at once. The jump pushed afterwards
	// goes into the no list.
	EmitCommon(build, true, invert).Free(build);
	no.Push(build->Emit(OP_JMP, 0));
}

//==========================================================================
//
// ==, != and ~==
//
//==========================================================================

const char *FxCompareEq::OperatorText() const
{
	// This gives the operator's spelling for the error messages.
	return Operator == TK_Eq ? "==" : Operator == TK_Neq ? "!=" : "~==";
}

bool FxCompareEq::Unify(FCompileContext &ctx, PType *&common)
{
	PType *left = Left->ValueType;
	PType *right = Right->ValueType;
	common = nullptr;
	auto incompatible = [&] {
		Position.Message(MSGSEV_Error, "Incompatible operands for %s comparison", OperatorText());
		delete this;
		return false;
	};
	// The operand converted and the type it becomes, for strings and names.
	FxExpression **convert = nullptr;
	PType *target = nullptr;
	// Strings compared with names are compared as names: whichever side is the string becomes a
	// name. A string or name compared with a sound, color, state label or class reference takes
	// the other side's type.
	if (left == TypeString && (right == TypeName || TakesStringsAndNames(right)))
		convert = &Left, target = right;
	else if (left == TypeName && TakesStringsAndNames(right))
		convert = &Left, target = right;
	else if (left == TypeName && right == TypeString)
		convert = &Right, target = TypeName;
	else if (TakesStringsAndNames(left) && (right == TypeString || right == TypeName))
		convert = &Right, target = left;

	if (left == right)
	{
		// Two operands of the same type are refused only when that type has no register kind.
		if (left->VmRegKind == REGT_NIL)
			return incompatible();
		common = left;
	}
	else if (convert != nullptr)
	{
		if (!Convert(*convert, new FxTypeCast(*convert, target, false, true), ctx))
		{
			delete this;
			return false;
		}
		common = target;
	}
	else if (left->isNumeric() && right->isNumeric())
	{
		// If Promote fails it returns false here without deleting the node.
		if (!Promote(ctx))
			return false;
		common = ValueType;
	}
	else if ((left == TypeStateLabel && right == TypeNullPtr) || (left == TypeNullPtr && right == TypeStateLabel))
	{
		// A state label compared with null converts the null to a state label. common stays null,
		// so ~== is refused and the fold compares raw values.
		FxExpression *&null = left == TypeNullPtr ? Left : Right;
		if (!Convert(null, new FxTypeCast(null, TypeStateLabel, false, false), ctx))
		{
			delete this;
			return false;
		}
	}
	else if (left->VmRegKind == REGT_POINTER && right->VmRegKind == REGT_POINTER)
	{
		// Null matches any pointer. Otherwise ArePointerTypesCompatible decides. common stays
		// null.
		if (left != TypeNullPtr && right != TypeNullPtr && !ArePointerTypesCompatible(left, right, true))
			return incompatible();
	}
	else if (left->VmRegKind == REGT_POINTER || right->VmRegKind == REGT_POINTER)
	{
		// A pointer against a value: compared with the value's address.
		const bool leftptr = left->VmRegKind == REGT_POINTER;
		// The value must be exactly the pointer's target type and must give its address through
		// RequestAddress. The compare then sees two addresses.
		auto *pointer = dyn_cast<PPointer>(leftptr ? left : right);
		FxExpression *value = leftptr ? Right : Left;
		if (pointer == nullptr || pointer->TargetType != value->ValueType || !value->RequestAddress(ctx, nullptr))
			return incompatible();
	}
	else
	{
		return incompatible();
	}
	// ~== needs a float or string common type. 1 ~== 1 promotes to an integer and is refused,
	// while 1.0 ~== 1 is accepted.
	if (Operator == TK_ApproxEq &&
	    (common == nullptr || (common->VmRegKind != REGT_FLOAT && common->VmRegKind != REGT_STRING)))
		return incompatible();
	return true;
}

FxExpression *FxCompareEq::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	PType *common;
	if (!Unify(ctx, common))
		return nullptr;
	if (Left->isConstant() && Right->isConstant())
		return Fold(common);
	if (Operator != TK_ApproxEq)
	{
		// Comparing with a constant zero becomes a truth test, but not for ~==, whose float
		// tolerance a truth test would lose.
		if (FxExpression *test = TruthTest(ctx); test != nullptr)
			return test;
	}
	ValueType = TypeBool;
	return this;
}

FxExpression *FxCompareEq::Fold(PType *common)
{
	const ExpVal &l = ConstantValue(Left);
	const ExpVal &r = ConstantValue(Right);
	const bool approx = Operator == TK_ApproxEq;
	bool equal;
	if (common != nullptr && common->VmRegKind == REGT_STRING)
	{
		const FString a = l.GetString(), b = r.GetString();
		// ~== compares strings without regard to case: "ABC" ~== "abc" folds to 1.
		equal = (approx ? strcasecmp(a.GetChars(), b.GetChars()) : strcmp(a.GetChars(), b.GetChars())) == 0;
	}
	else if (common != nullptr && common->VmRegKind == REGT_FLOAT)
	{
		// For example, 1.0 ~== 1.00001 has a difference of 1e-5, below 1/65536 (about 1.53e-5), so
		// it folds to 1.
		equal = approx ? std::fabs(l.GetFloat() - r.GetFloat()) < ApproxEpsilon : l.GetFloat() == r.GetFloat();
	}
	else if (l.Type->VmRegKind == REGT_POINTER || r.Type->VmRegKind == REGT_POINTER)
	{
		// Two classes (or fonts) are equal when they are the same one.
		equal = l.GetPointer() == r.GetPointer();
	}
	else
	{
		equal = l.GetInt() == r.GetInt();
	}
	// Comparing equal with the test for != inverts the result for != and keeps it for == and ~==.
	return ReplacedBy(new FxConstant(int(equal != (Operator == TK_Neq)), Position));
}

FxExpression *FxCompareEq::TruthTest(FCompileContext &ctx)
{
	// When the left side is the zero, the right side is the one tested. For example, x != 0
	// becomes a bool cast of x, and 0 == x becomes !x.
	FxExpression **other = IsZero(Left) ? &Right : IsZero(Right) ? &Left : nullptr;
	if (other == nullptr)
		return nullptr;
	// The operand is detached before delete this, so the node's destructor does not free it.
	FxExpression *operand = *other;
	*other = nullptr;
	FxExpression *test = Operator == TK_Neq ? static_cast<FxExpression *>(new FxBoolCast(operand, true))
	                                        : new FxUnaryNotBoolean(operand);
	delete this;
	return test->Resolve(ctx);
}

ExpEmit FxCompareEq::EmitCommon(VMFunctionBuilder *build, bool forcompare, bool invert)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	ExpEmit to(build, REGT_INT);
	const bool approx = Operator == TK_ApproxEq;
	// The check is set for != and flipped again by invert, the same way the relational comparisons
	// use it.
	const int check = ((Operator == TK_Neq) != invert) ? CMP_CHECK : 0;
	if (op1.RegType == REGT_STRING)
	{
		int mode = check | CMP_EQ | (approx ? CMP_APPROX : 0);
		if (op1.Constant)
			mode |= CMP_KONST_B;
		if (op2.Constant)
			mode |= CMP_KONST_C;
		FMaterialise value(build, to, !forcompare);
		build->Emit(OP_CMPS, mode, op1.RegNumber, op2.RegNumber);
		value.Finish();
		op1.Free(build);
		op2.Free(build);
		return to;
	}
	// Only the second operand may be a constant.
	if (op1.Constant)
		std::swap(op1, op2);
	int opcode;
	switch (op1.RegType)
	{
	case REGT_INT: opcode = OP_BEQ_RR; break;
	case REGT_POINTER: opcode = OP_BEQA_RR; break;
	// Float operands choose their opcode by how many float registers they span: one, two or three.
	default: opcode = op1.RegCount == 1 ? OP_BEQF_RR : op1.RegCount == 2 ? OP_BEQV2_R : OP_BEQV3_R; break;
	}
	// A constant second operand selects the opcode that follows the register-register one.
	if (op2.Constant)
		opcode++;
	op1.Free(build);
	op2.Free(build);
	FMaterialise value(build, to, !forcompare);
	build->Emit(opcode, check | (approx ? CMP_APPROX : 0), op1.RegNumber, op2.RegNumber);
	value.Finish();
	return to;
}

void FxCompareEq::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &, TArray<unsigned> &no)
{
	EmitCommon(build, true, invert).Free(build);
	no.Push(build->Emit(OP_JMP, 0));
}

//==========================================================================
//
// <>=
//
//==========================================================================

FxLtGtEq::FxLtGtEq(FxExpression *left, FxExpression *right) : FxBinary(TK_LtGtEq, left, right)
{
	// Promote overwrites ValueType during Resolve, so Resolve saves the common type and then
	// restores SInt32.
	ValueType = TypeSInt32;
}

FxExpression *FxLtGtEq::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	if (!Left->ValueType->isNumeric() || !Right->ValueType->isNumeric())
		return Failed("<>= expects two numeric operands");
	if (!Promote(ctx))
		return nullptr;
	PType *common = ValueType;
	ValueType = TypeSInt32;
	if (!Left->isConstant() || !Right->isConstant())
		return this;
	// As the code compares: floats as doubles (unordered gives 1), two
	// uints unsigned, other integers signed.
	const ExpVal &l = ConstantValue(Left);
	const ExpVal &r = ConstantValue(Right);
	int result;
	// An unordered float pair, such as NaN against 1, fails both tests and folds to 1. 2 <>= 5
	// folds to -1.
	if (IsFloatScalar(common))
		result = l.GetFloat() < r.GetFloat() ? -1 : l.GetFloat() <= r.GetFloat() ? 0 : 1;
	else if (common == TypeUInt32)
		result = l.GetUInt() < r.GetUInt() ? -1 : l.GetUInt() == r.GetUInt() ? 0 : 1;
	else
		result = l.GetInt() < r.GetInt() ? -1 : l.GetInt() == r.GetInt() ? 0 : 1;
	return ReplacedBy(new FxConstant(result, Position));
}

ExpEmit FxLtGtEq::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	ExpEmit to(build, REGT_INT);
	// Unsigned only when both are: a uint with an int compares signed, as
	// the fold compares their values.
	int rr;
	if (op1.RegType == REGT_FLOAT)
		rr = OP_BLTF_RR;
	else if (Left->ValueType == TypeUInt32 && Right->ValueType == TypeUInt32)
		rr = OP_BLTU_RR;
	else
		rr = OP_BLT_RR;
	const int less = FormOf(rr, op1, op2);
	const int lessequal = less + 3;

	// The result starts at 1. If a < b, the code falls through to load -1 and jump to the end.
	// Otherwise it jumps to the second test: a == b falls through to load 0, and a > b jumps past
	// it and keeps the 1.
	build->Emit(OP_LI, to.RegNumber, short(1));
	build->Emit(less, 0, op1.RegNumber, op2.RegNumber);
	const unsigned tolessequal = build->Emit(OP_JMP, 0);
	build->Emit(OP_LI, to.RegNumber, short(-1));
	const unsigned toend = build->Emit(OP_JMP, 0);
	build->BackpatchToHere(tolessequal);
	build->Emit(lessequal, 0, op1.RegNumber, op2.RegNumber);
	const unsigned toend2 = build->Emit(OP_JMP, 0);
	build->Emit(OP_LI, to.RegNumber, short(0));
	build->BackpatchToHere(toend);
	build->BackpatchToHere(toend2);
	// The operands are freed only after both tests have read them.
	op1.Free(build);
	op2.Free(build);
	return to;
}
