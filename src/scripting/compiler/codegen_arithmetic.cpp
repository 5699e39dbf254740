/*
 * Resolves and emits the two-operand arithmetic nodes. Each Resolve resolves both operands through
 * ResolveLR, checks their types, and either promotes numeric operands or picks the vector,
 * texture-id or state form. When both operands end up constant, the node is folded into an
 * FxConstant. Every failure reports at the node's position, deletes the node with its operands and
 * returns null, so callers must not touch the node afterwards. Emit runs the left operand before
 * the right and frees both before taking the result register, so the result may reuse an operand's
 * register.
 */
#include "scripting/compiler/codegen_arithmetic.h"

#include <climits>
#include <cmath>
#include <utility>

#include "core/foundationimports.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"

namespace
{

// True only for a single float register; a vector also has REGT_FLOAT but more than one register,
// so it never counts as a scalar.
bool IsFloatScalar(FxExpression *x)
{
	return x->ValueType->VmRegKind == REGT_FLOAT && x->ValueType->VmRegCount == 1;
}

// A 3D vector with a 2D one: the third component is the left's.
void CopyThirdComponent(VMFunctionBuilder *build, const ExpEmit &to, const ExpEmit &left, PType *righttype, PType *type)
{
	// A 2D operand only writes two components into the result. When the result already shares the
	// left operand's registers, its third component is in place and needs no copy.
	if (type == TypeVector3 && righttype == TypeVector2 && to.RegNumber != left.RegNumber)
		build->Emit(OP_MOVF, to.RegNumber + 2, left.RegNumber + 2, 0);
}

// An offset texture id must still name a texture: the count is read when
// the code runs, since textures are added after scripts compile.
void EmitTextureRangeCheck(VMFunctionBuilder *build, const ExpEmit &id)
{
	ExpEmit address(build, REGT_POINTER);
	ExpEmit count(build, REGT_INT);
	// The counter's address is built into the code as a constant; only the value at that address
	// is read when the code runs.
	void *counter = const_cast<uint32_t *>(FoundationImports.ScriptValue.TextureCountAddress());
	build->Emit(OP_LKA, address.RegNumber, short(build->GetConstantAddress(counter, ATAG_PLAIN)));
	build->Emit(OP_LW, count.RegNumber, address.RegNumber, int(build->GetConstantInt(0)));
	build->Emit(OP_BOUND_R, id.RegNumber, count.RegNumber, 0);
	address.Free(build);
	count.Free(build);
}

} // namespace

//==========================================================================
//
// The base and promotion
//
//==========================================================================

FxBinary::FxBinary(int op, FxExpression *left, FxExpression *right)
    : FxExpression(EFX_Binary, left->Position), Operator(op), Left(left), Right(right)
{
}

// Operator delete returns no memory, so this only runs the operands' destructors. Any replacement
// must therefore never point at Left or Right.
FxBinary::~FxBinary()
{
	delete Left;
	delete Right;
}

bool FxBinary::ResolveLR(FCompileContext &ctx)
{
	// Set before the operands resolve, so a second call to Resolve on this node returns it
	// unchanged.
	Resolved = true;
	if (Left != nullptr)
		Left = Left->Resolve(ctx);
	if (Right != nullptr)
		Right = Right->Resolve(ctx);
	if (Left == nullptr || Right == nullptr)
	{
		// The destructor deletes whichever operand survived, so no half-resolved subtree is left
		// behind.
		delete this;
		return false;
	}
	return true;
}

FxExpression *FxBinary::Failed(const char *message)
{
	Position.Message(MSGSEV_Error, "%s", message);
	delete this;
	return nullptr;
}

FxExpression *FxBinary::Incompatible(const char *what)
{
	Position.Message(MSGSEV_Error, "Incompatible operands for %s", what);
	delete this;
	return nullptr;
}

// Also called with null after a failed Convert, which turns the failure into a null result.
FxExpression *FxBinary::ReplacedBy(FxExpression *replacement)
{
	delete this;
	return replacement;
}

// Examples: uint and uint stay uint; uint and int become int; int and float become float64, with
// the int side wrapped in FxFloatCast. With forceint, only DECORATE accepts a float operand, and
// it truncates it.
bool FxBinary::Promote(FCompileContext &ctx, bool forceint)
{
	if (Left->ValueType == TypeUInt32 && Right->ValueType == TypeUInt32)
	{
		ValueType = TypeUInt32;
		return true;
	}
	if (Left->IsInteger() && Right->IsInteger())
	{
		ValueType = TypeSInt32;
		return true;
	}
	if (!forceint)
	{
		ValueType = TypeFloat64;
		if (IsFloatScalar(Left) && Right->IsInteger())
			Right = (new FxFloatCast(Right))->Resolve(ctx);
		else if (Left->IsInteger() && IsFloatScalar(Right))
			Left = (new FxFloatCast(Left))->Resolve(ctx);
	}
	else if (!ctx.FromDecorate)
	{
		// Failed has already deleted the node, so a false return means the caller must just return
		// null.
		Failed("Integer operand expected");
		return false;
	}
	else
	{
		// DECORATE truncates floats without a word.
		if (IsFloatScalar(Left))
			Left = (new FxIntCast(Left, true))->Resolve(ctx);
		if (Right != nullptr && IsFloatScalar(Right))
			Right = (new FxIntCast(Right, true))->Resolve(ctx);
		ValueType = TypeSInt32;
	}
	// A cast's Resolve may report an error and return null; the node then goes too.
	if (Left == nullptr || Right == nullptr)
	{
		delete this;
		return false;
	}
	return true;
}

//==========================================================================
//
// + and -
//
//==========================================================================

FxExpression *FxAddSub::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	PType *left = Left->ValueType;
	PType *right = Right->ValueType;
	if (left == TypeTextureID && Right->IsInteger())
	{
		// The sum stays a texture id and is checked against the texture count in Emit.
		ValueType = TypeTextureID;
	}
	else if (left == TypeState && Right->IsInteger() && Operator == '+' && !Left->isConstant())
	{
		// The index counts states; the address moves by their size in
		// this build.
		const FScriptPosition &at = Right->Position;
		// Example: an index of 3 becomes 3 times the state size. A constant index folds inside
		// FxMulDiv, so the addition only adds a byte offset.
		Right = (new FxMulDiv('*', Right, new FxConstant(int(FoundationImports.ScriptValue.StateSize()), at)))->Resolve(ctx);
		if (Right == nullptr)
		{
			delete this;
			return nullptr;
		}
		ValueType = TypeState;
	}
	else if (IsVector(left) && IsVector(right) && (left == right || (left == TypeVector3 && right == TypeVector2)))
	{
		// A 3D vector may take a 2D one on the right, but not the reverse; the result keeps the
		// left's type.
		ValueType = left;
	}
	else if (left->isNumeric() && right->isNumeric())
	{
		if (!Promote(ctx))
			return nullptr;
	}
	else
	{
		return Incompatible(Operator == '+' ? "addition" : "subtraction");
	}

	if (!Left->isConstant() || !Right->isConstant())
		return this;
	const ExpVal &l = ConstantValue(Left);
	const ExpVal &r = ConstantValue(Right);
	if (IsFloatScalar(this))
	{
		const double v = Operator == '+' ? l.GetFloat() + r.GetFloat() : l.GetFloat() - r.GetFloat();
		return ReplacedBy(new FxConstant(v, Position));
	}
	// Folded in unsigned 32-bit arithmetic, so overflow wraps as the machine does: 0x7fffffff + 1
	// folds to INT_MIN.
	const uint32_t a = uint32_t(l.GetInt()), b = uint32_t(r.GetInt());
	return ReplacedBy(new FxConstant(int(Operator == '+' ? a + b : a - b), Position));
}

ExpEmit FxAddSub::Emit(VMFunctionBuilder *build)
{
	// Evaluation order follows the source: left first, then right.
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	if (Operator == '+')
	{
		// Only a state address reaches here as a pointer; it is offset by the already scaled
		// integer.
		if (op1.RegType == REGT_POINTER)
		{
			op1.Free(build);
			op2.Free(build);
			ExpEmit to(build, REGT_POINTER);
			build->Emit(op2.Constant ? OP_ADDA_RK : OP_ADDA_RR, to.RegNumber, op1.RegNumber, op2.RegNumber);
			return to;
		}
		// Only the second operand of an addition may be a constant.
		if (op1.Constant)
			std::swap(op1, op2);
	}
	op1.Free(build);
	op2.Free(build);
	ExpEmit to(build, ValueType->VmRegKind, ValueType->VmRegCount);
	const bool add = Operator == '+';
	int opcode;
	if (IsVector(ValueType))
	{
		// The width comes from the right operand, so 3D plus 2D uses the 2D opcode and copies the
		// third component afterwards.
		const bool two = Right->ValueType == TypeVector2;
		opcode = add ? (two ? OP_ADDV2 : OP_ADDV3) : (two ? OP_SUBV2 : OP_SUBV3);
	}
	else if (ValueType->VmRegKind == REGT_FLOAT)
	{
		// Addition is commutative, so the swap above is enough. Subtraction keeps its order and
		// leaves the choice of form to FormOf.
		opcode = add ? (op2.Constant ? OP_ADDF_RK : OP_ADDF_RR) : FormOf(OP_SUBF_RR, op1, op2);
	}
	else
	{
		opcode = add ? (op2.Constant ? OP_ADD_RK : OP_ADD_RR) : FormOf(OP_SUB_RR, op1, op2);
	}
	build->Emit(opcode, to.RegNumber, op1.RegNumber, op2.RegNumber);
	if (IsVector(ValueType))
		CopyThirdComponent(build, to, op1, Right->ValueType, ValueType);
	if (ValueType == TypeTextureID)
		EmitTextureRangeCheck(build, to);
	return to;
}

//==========================================================================
//
// *, / and %
//
//==========================================================================

// Asked of the operands: a conversion around the node may retype the node
// itself to int (a uint quotient stored in an int), and the division must
// stay unsigned all the same.
bool FxMulDiv::IsUnsigned() const
{
	return Left->ValueType == TypeUInt32 && Right->ValueType == TypeUInt32;
}

const char *FxMulDiv::OperationName() const
{
	return Operator == '*' ? "multiplication" : Operator == '%' ? "modulus" : "division";
}

FxExpression *FxMulDiv::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	// Guards the type checks below, which dereference both value types.
	if (Left->ValueType == nullptr || Right->ValueType == nullptr)
		return Failed("ValueType not set");
	PType *left = Left->ValueType;
	PType *right = Right->ValueType;
	if (IsVector(left) || IsVector(right))
	{
		if (Operator == '%')
			return Incompatible("modulus");
		if (Operator == '/' && IsVector(right))
			return Incompatible("division");
		// Both vector times scalar and vector divided by scalar are accepted, while a scalar on
		// the left is accepted only for multiplication. An integer scalar is converted to float
		// first.
		if (IsVector(left) && right->isNumeric())
		{
			if (Right->IsInteger() && !Convert(Right, new FxFloatCast(Right), ctx))
				return ReplacedBy(nullptr);
			ValueType = left;
		}
		else if (Operator == '*' && left->isNumeric() && IsVector(right))
		{
			if (Left->IsInteger() && !Convert(Left, new FxFloatCast(Left), ctx))
				return ReplacedBy(nullptr);
			ValueType = right;
		}
		else
		{
			return Incompatible(OperationName());
		}
	}
	else if (left->isNumeric() && right->isNumeric())
	{
		if (!Promote(ctx))
			return nullptr;
	}
	else
	{
		return Incompatible(OperationName());
	}
	// Fold keeps this node's ValueType, so uint operands fold unsigned.
	return Left->isConstant() && Right->isConstant() ? Fold() : this;
}

// The folds compute what the emitted code would: the float remainder is
// floored like the machine's, unsigned operands divide unsigned, and the
// one signed quotient that does not fit wraps as the machine gives it.
FxExpression *FxMulDiv::Fold()
{
	const ExpVal &l = ConstantValue(Left);
	const ExpVal &r = ConstantValue(Right);
	if (IsFloatScalar(this))
	{
		const double a = l.GetFloat(), b = r.GetFloat();
		// Float division by zero is an error too, rather than folding to an infinity.
		if (Operator != '*' && b == 0.0)
			return Failed("Division by 0");
		// Example remainder: -7 % 3 gives -7 - floor(-2.333) * 3 = 2.
		const double v = Operator == '*' ? a * b : Operator == '/' ? a / b : a - std::floor(a / b) * b;
		return ReplacedBy(new FxConstant(v, Position));
	}
	const int a = l.GetInt(), b = r.GetInt();
	if (Operator == '*')
		return ReplacedBy(new FxConstant(int(uint32_t(a) * uint32_t(b)), Position));
	if (b == 0)
		return Failed("Division by 0");
	int v;
	// Example: 0xFFFFFFFF / 2 folds to 0x7FFFFFFF as uint, whereas the signed -1 / 2 folds to 0.
	// Signed remainder keeps C's truncation, so -7 % 3 is -1.
	if (IsUnsigned())
		v = int(Operator == '/' ? uint32_t(a) / uint32_t(b) : uint32_t(a) % uint32_t(b));
	else if (a == INT_MIN && b == -1)
		v = Operator == '/' ? INT_MIN : 0;
	else
		v = Operator == '/' ? a / b : a % b;
	return ReplacedBy(new FxConstant(v, Position));
}

ExpEmit FxMulDiv::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	if (IsVector(ValueType))
	{
		// The vector opcodes take the vector as the first operand, so scalar times vector swaps
		// the operands.
		if (IsVector(Right->ValueType))
			std::swap(op1, op2);
		op1.Free(build);
		op2.Free(build);
		ExpEmit to(build, REGT_FLOAT, ValueType->VmRegCount);
		const bool two = ValueType == TypeVector2;
		int opcode = Operator == '*' ? (two ? OP_MULV2_R : OP_MULV3_R) : (two ? OP_DIVV2_R : OP_DIVV3_R);
		// The form taking a constant scalar directly follows the register form among the opcodes.
		if (op2.Constant)
			opcode++;
		build->Emit(opcode, to.RegNumber, op1.RegNumber, op2.RegNumber);
		return to;
	}
	// Multiplication is commutative, so a constant is moved to the second operand, the only one a
	// constant form accepts.
	if (Operator == '*' && op1.Constant)
		std::swap(op1, op2);
	op1.Free(build);
	op2.Free(build);
	ExpEmit to(build, ValueType->VmRegKind);
	const bool isfloat = ValueType->VmRegKind == REGT_FLOAT;
	const bool isunsigned = IsUnsigned();
	int opcode;
	if (Operator == '*')
		opcode = (isfloat ? OP_MULF_RR : OP_MUL_RR) + (op2.Constant ? 1 : 0);
	else if (Operator == '/')
		opcode = FormOf(isfloat ? OP_DIVF_RR : isunsigned ? OP_DIVU_RR : OP_DIV_RR, op1, op2);
	else
		opcode = FormOf(isfloat ? OP_MODF_RR : isunsigned ? OP_MODU_RR : OP_MOD_RR, op1, op2);
	build->Emit(opcode, to.RegNumber, op1.RegNumber, op2.RegNumber);
	return to;
}

//==========================================================================
//
// **
//
//==========================================================================

FxPow::FxPow(FxExpression *left, FxExpression *right)
    : FxBinary(291, new FxFloatCast(left), new FxFloatCast(right))
{
}

// Both operands already sit inside FxFloatCast from the constructor; the checks below cover casts
// that resolved into something else.
FxExpression *FxPow::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveLR(ctx))
		return nullptr;
	if (!Left->ValueType->isNumeric() || !Right->ValueType->isNumeric())
		return Failed("Numeric type expected for '**'");
	if (!IsFloatScalar(Left) && !Convert(Left, new FxFloatCast(Left), ctx))
		return ReplacedBy(nullptr);
	if (!IsFloatScalar(Right) && !Convert(Right, new FxFloatCast(Right), ctx))
		return ReplacedBy(nullptr);
	ValueType = TypeFloat64;
	if (!Left->isConstant() || !Right->isConstant())
		return this;
	// Folded with std::pow and placed at the left operand's position.
	return ReplacedBy(new FxConstant(std::pow(ConstantValue(Left).GetFloat(), ConstantValue(Right).GetFloat()), Left->Position));
}

ExpEmit FxPow::Emit(VMFunctionBuilder *build)
{
	ExpEmit op1 = Left->Emit(build);
	ExpEmit op2 = Right->Emit(build);
	op1.Free(build);
	op2.Free(build);
	ExpEmit to(build, REGT_FLOAT);
	// FormOf picks the opcode form from which operands are constants.
	build->Emit(FormOf(OP_POWF_RR, op1, op2), to.RegNumber, op1.RegNumber, op2.RegNumber);
	return to;
}
