/*
 * Resolves and emits the bitwise operators, the shifts, string concatenation and the vector dot
 * and cross products. Each Resolve checks the operand types and sets the result type. When both
 * operands are constants, it replaces the node with an FxConstant. Otherwise Emit chooses between
 * the register-register form and the forms that take a constant. Concatenation turns non-string
 * operands into text at run time with OP_CAST.
 */
#include "scripting/compiler/codegen_bitops.h"

#include <utility>

#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_constant.h"

// The nodes keep these lexer codes in Operator and compare against them, so the build stops if the
// lexer numbers them differently.
static_assert(TK_DotDot == 265 && TK_RShift == 278 && TK_URShift == 279 && TK_LShift == 280 && TK_Dot == 358 &&
        TK_Cross == 359,
    "operator nodes store the lexer's token codes");

namespace
{

// The cast that makes text of a value of this type; checked floats first,
// then the exact types, then the register set.
int CastToString(PType *type)
{
	// VmRegCount picks among the float forms: 1 for a scalar, 2 or 3 for the vectors.
	if (type->VmRegKind == REGT_FLOAT)
		return type->VmRegCount == 1 ? CAST_F2S : type->VmRegCount == 2 ? CAST_V22S : CAST_V32S;
	if (type == TypeUInt32)
		return CAST_U2S;
	if (type == TypeName)
		return CAST_N2S;
	if (type == TypeSound)
		return CAST_SOUND2S;
	if (type == TypeColor)
		return CAST_COLOR2S;
	if (type == TypeSpriteID)
		return CAST_SPRITE2S;
	if (type == TypeTextureID)
		return CAST_TEXTURE2S;
	// Types not matched above fall back on their register set: pointers become address text, and
	// everything else becomes signed integer text.
	return type->VmRegKind == REGT_POINTER ? CAST_P2S : CAST_I2S;
}

// An operand of .. in a string register.
ExpEmit AsString(VMFunctionBuilder *build, ExpEmit value, PType *type)
{
	// A string register is used as it is; a pooled string constant is loaded with OP_LKS.
	if (value.RegType == REGT_STRING)
	{
		if (!value.Constant)
			return value;
		ExpEmit loaded(build, REGT_STRING);
		build->Emit(OP_LKS, loaded.RegNumber, short(value.RegNumber));
		return loaded;
	}
	ExpEmit text(build, REGT_STRING);
	if (value.Constant)
	{
		// Indexed by RegType, so the table order must follow the register sets.
		static const int loads[] = {OP_LK, OP_LKF, OP_LKS, OP_LKA};
		ExpEmit loaded(build, value.RegType);
		build->Emit(loads[value.RegType], loaded.RegNumber, short(value.RegNumber));
		value = loaded;
	}
	build->Emit(OP_CAST, text.RegNumber, value.RegNumber, CastToString(type));
	// The source register is released after the cast, and the caller frees the returned string
	// register.
	value.Free(build);
	return text;
}

} // namespace

//==========================================================================
//
// &, | and ^
//
//==========================================================================

FxExpression *FxBitOp::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	// Two bools stay bool, so true & false keeps type bool.
	if (Left->ValueType == TypeBool && Right->ValueType == TypeBool)
	{
		ValueType = TypeBool;
	}
	else if (Left->ValueType->isNumeric() && Right->ValueType->isNumeric())
	{
		if (!Promote(ctx, true))
			return nullptr;
	}
	else
	{
		return Failed("Incompatible operands for bit operation");
	}
	if (!Left->isConstant() || !Right->isConstant())
		return this;
	// Folds into an int constant: 6 & 3 gives 2, 6 | 3 gives 7 and 6 ^ 3 gives 5.
	const int a = ConstantValue(Left).GetInt(), b = ConstantValue(Right).GetInt();
	return ReplacedBy(new FxConstant(Operator == '&' ? a & b : Operator == '|' ? a | b : a ^ b, Position));
}

ExpEmit FxBitOp::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	// The constant form takes the constant second, so a constant on the left is swapped across;
	// this is valid because all three operators commute.
	if (op1.Constant)
		std::swap(op1, op2);
	// Both operands are freed before the result is allocated, so the result may reuse one of their
	// registers.
	op1.Free(build);
	op2.Free(build);
	ExpEmit to(build, REGT_INT);
	const int rr = Operator == '&' ? OP_AND_RR : Operator == '|' ? OP_OR_RR : OP_XOR_RR;
	// rr + 1 is the form whose third operand is a constant.
	build->Emit(op2.Constant ? rr + 1 : rr, to.RegNumber, op1.RegNumber, op2.RegNumber);
	return to;
}

//==========================================================================
//
// <<, >> and >>>
//
//==========================================================================

FxExpression *FxShift::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	if (!Left->ValueType->isNumeric() || !Right->ValueType->isNumeric())
		return Failed("Incompatible operands for shift operation");
	if (!Promote(ctx, true))
		return nullptr;
	// Unsigned values shift right logically.
	if (ValueType == TypeUInt32 && Operator == TK_RShift)
		Operator = TK_URShift;
	if (!Left->isConstant() || !Right->isConstant())
		return this;
	const int a = ConstantValue(Left).GetInt();
	// The count is masked the same way Emit masks it, so 1 << 33 folds to 1 << 1 = 2.
	const int count = ConstantValue(Right).GetInt() & 31;
	int v;
	if (Operator == TK_LShift)
		v = int(uint32_t(a) << count);
	else if (Operator == TK_RShift)
		v = a >> count;
	else
		v = int(uint32_t(a) >> count);
	return ReplacedBy(new FxConstant(v, Position));
}

ExpEmit FxShift::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	const int rr = Operator == TK_LShift ? OP_SLL_RR : Operator == TK_RShift ? OP_SRA_RR : OP_SRL_RR;
	// The opcodes of a family: RR, then RI, then KR.
	int opcode, count;
	if (Right->isConstant())
	{
		// The machine takes a count modulo 32, and its checked interpreter
		// refuses an immediate one above 31: the low five bits give the
		// folded result in both.
		count = ConstantValue(Right).GetInt() & 31;
		opcode = rr + 1;
	}
	else
	{
		ExpEmit op2 = Right->Emit(build);
		// Freed before the result is allocated; only the register number is needed for the
		// instruction.
		op2.Free(build);
		count = op2.RegNumber;
		opcode = op1.Constant ? rr + 2 : rr;
	}
	op1.Free(build);
	ExpEmit to(build, REGT_INT);
	build->Emit(opcode, to.RegNumber, op1.RegNumber, count);
	return to;
}

//==========================================================================
//
// ..
//
//==========================================================================

FxConcat::FxConcat(FxExpression *left, FxExpression *right) : FxBinary(TK_DotDot, left, right)
{
	ValueType = TypeString;
}

FxExpression *FxConcat::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	// A REGT_NIL operand has no register value that could be turned into text.
	if (Left->ValueType->VmRegKind == REGT_NIL || Right->ValueType->VmRegKind == REGT_NIL)
		return Failed("Invalid operand for string concatenation");
	auto textual = [](FxExpression *x) {
		// Only string and name constants fold, so "ab".."cd" becomes "abcd"; a numeric constant is
		// converted at run time.
		return x->isConstant() && (x->ValueType == TypeString || x->ValueType == TypeName);
	};
	ValueType = TypeString;
	if (!textual(Left) || !textual(Right))
		return this;
	const FString text = ConstantValue(Left).GetString() + ConstantValue(Right).GetString();
	return ReplacedBy(new FxConstant(text, Position));
}

ExpEmit FxConcat::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	ExpEmit left = AsString(build, op1, Left->ValueType);
	ExpEmit right = AsString(build, op2, Right->ValueType);
	left.Free(build);
	right.Free(build);
	ExpEmit to(build, REGT_STRING);
	build->Emit(OP_CONCAT, to.RegNumber, left.RegNumber, right.RegNumber);
	return to;
}

//==========================================================================
//
// dot and cross
//
//==========================================================================

FxDotCross::~FxDotCross()
{
	delete Left;
	delete Right;
}

FxExpression *FxDotCross::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Both sides are resolved even when the first fails, and deleting this node then frees
	// whichever survived.
	Left = Left->Resolve(ctx);
	Right = Right->Resolve(ctx);
	if (Left == nullptr || Right == nullptr)
	{
		delete this;
		return nullptr;
	}
	PType *type = Left->ValueType;
	const bool cross = Operator == TK_Cross;
	// A dot product accepts two vectors of the same type; a cross product accepts only two Vector3
	// operands, so Vector2 cross Vector2 is refused.
	if ((type != TypeVector2 && type != TypeVector3) || Right->ValueType != type || (cross && type != TypeVector3))
	{
		Position.Message(MSGSEV_Error, "Incompatible operants for %sproduct", cross ? "cross-" : "dot-");
		delete this;
		return nullptr;
	}
	ValueType = cross ? static_cast<PType *>(TypeVector3) : TypeFloat64;
	return this;
}

ExpEmit FxDotCross::Emit(VMFunctionBuilder *build)
{
	const bool cross = Operator == TK_Cross;
	// The result is allocated before the operands: three float registers for a cross product, one
	// for a dot product.
	ExpEmit to(build, REGT_FLOAT, cross ? 3 : 1);
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	const int opcode = cross ? OP_CROSSV : Left->ValueType == TypeVector3 ? OP_DOTV3 : OP_DOTV2;
	build->Emit(opcode, to.RegNumber, op1.RegNumber, op2.RegNumber);
	op1.Free(build);
	op2.Free(build);
	return to;
}
