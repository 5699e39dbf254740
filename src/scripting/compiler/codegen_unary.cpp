/*
 * Resolves and emits the four prefix operators. Each Resolve first resolves its operand through
 * ResolveOperand, then checks the operand's type and inserts a conversion where one is needed. A
 * constant operand is then folded into a new FxConstant that replaces the operator; otherwise the
 * node stays with a result type for Emit. Emit puts the operand into registers and issues one VM
 * instruction. Every error deletes the node and returns null.
 */
#include "scripting/compiler/codegen_unary.h"

#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"

namespace
{

// Resolves a conversion put around an operand in the operand's place.
bool Wrap(FxExpression *&operand, FxExpression *conversion, FCompileContext &ctx)
{
	// The operand slot is overwritten with the conversion's result, so after a failure it holds
	// null and deleting the operator afterwards has no operand left to delete.
	operand = conversion->Resolve(ctx);
	return operand != nullptr;
}

} // namespace

bool FxUnaryOperator::ResolveOperand(FCompileContext &ctx, const char *failure)
{
	// Set before the operand resolves, so a second Resolve call returns the node as it stands.
	Resolved = true;
	Operand = Operand->Resolve(ctx);
	if (Operand == nullptr)
	{
		// The operand's Resolve returned null and Operand now holds null, so deleting this node
		// touches nothing more.
		delete this;
		return false;
	}
	if (Operand->ValueType == nullptr)
	{
		Failed(failure);
		return false;
	}
	return true;
}

FxExpression *FxUnaryOperator::ReplacedBy(FxExpression *replacement)
{
	delete this;
	return replacement;
}

FxExpression *FxUnaryOperator::Failed(const char *message)
{
	Position.Message(MSGSEV_Error, "%s", message);
	delete this;
	return nullptr;
}

//==========================================================================
//
// + and -
//
//==========================================================================

FxExpression *FxPlusSign::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	if (!Operand->ValueType->isNumeric() && !IsVector(Operand->ValueType))
		return Failed("Numeric type expected");
	// Unary plus leaves no node behind: the checked operand takes its place. It is detached first
	// so that deleting the operator keeps it.
	FxExpression *operand = Operand;
	Operand = nullptr;
	return ReplacedBy(operand);
}

ExpEmit FxPlusSign::Emit(VMFunctionBuilder *build)
{
	return Operand->Emit(build);
}

FxExpression *FxMinusSign::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	PType *type = Operand->ValueType;
	if (!type->isNumeric() && !IsVector(type))
		return Failed("Numeric type expected");
	if (!Operand->isConstant())
	{
		// A non-constant bool is converted to int first, so true negates to -1.
		if (type == TypeBool && !Wrap(Operand, new FxIntCast(Operand, true), ctx))
		{
			delete this;
			return nullptr;
		}
		ValueType = Operand->ValueType;
		return this;
	}
	const ExpVal &val = ConstantValue(Operand);
	if (val.Type->VmRegKind != REGT_INT)
		return ReplacedBy(new FxConstant(-val.GetFloat(), Position));
	// Two's complement: the most negative value stays itself.
	return ReplacedBy(new FxConstant(int(0u - uint32_t(val.Int)), Position));
}

ExpEmit FxMinusSign::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = Operand->Emit(build);
	// A variable keeps its value: the result goes into fresh registers.
	ExpEmit to = from.Fixed ? ExpEmit(build, from.RegType, from.RegCount) : from;
	// Integers negate with NEG, a single float with the float negate operation, and two- or
	// three-register vectors with their own opcodes.
	if (ValueType->VmRegKind == REGT_INT)
		build->Emit(OP_NEG, to.RegNumber, from.RegNumber, 0);
	else if (from.RegCount == 1)
		build->Emit(OP_FLOP, to.RegNumber, from.RegNumber, FLOP_NEG);
	else
		build->Emit(from.RegCount == 2 ? OP_NEGV2 : OP_NEGV3, to.RegNumber, from.RegNumber, 0);
	to.Fixed = false;
	return to;
}

//==========================================================================
//
// ~ and !
//
//==========================================================================

FxExpression *FxUnaryNotBitwise::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Integer type expected"))
		return nullptr;
	// DECORATE truncates a float silently; YScript refuses it below.
	if (ctx.FromDecorate && IsFloatScalar(Operand->ValueType) && !Wrap(Operand, new FxIntCast(Operand, true), ctx))
	{
		delete this;
		return nullptr;
	}
	if (!Operand->IsInteger())
		return Failed("Integer type expected");
	// An unsigned operand keeps its type, and every other integer type gives a signed 32-bit
	// result; e.g. constant 0 folds to -1, read as 0xFFFFFFFF when unsigned.
	PType *type = Operand->ValueType == TypeUInt32 ? static_cast<PType *>(TypeUInt32) : TypeSInt32;
	if (!Operand->isConstant())
	{
		ValueType = type;
		return this;
	}
	FxConstant *folded = new FxConstant(~ConstantValue(Operand).GetInt(), Position);
	folded->ValueType = type;
	return ReplacedBy(folded);
}

ExpEmit FxUnaryNotBitwise::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = Operand->Emit(build);
	// Freeing the operand's register before allocating the result lets the result reuse that
	// register.
	from.Free(build);
	ExpEmit to(build, REGT_INT);
	build->Emit(OP_NOT, to.RegNumber, from.RegNumber, 0);
	return to;
}

FxExpression *FxUnaryNotBoolean::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	// The message of the truth-value conversion the operand would get.
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	if (Operand->ValueType != TypeBool && !Wrap(Operand, new FxBoolCast(Operand, true), ctx))
	{
		delete this;
		return nullptr;
	}
	if (!Operand->isConstant())
	{
		ValueType = TypeBool;
		return this;
	}
	return ReplacedBy(new FxConstant(!ConstantValue(Operand).GetBool(), Position));
}

ExpEmit FxUnaryNotBoolean::Emit(VMFunctionBuilder *build)
{
	// The operand is 0 or 1 already.
	ExpEmit from = Operand->Emit(build);
	from.Free(build);
	ExpEmit to(build, REGT_INT);
	// XOR with constant 1 maps 0 to 1 and 1 to 0.
	build->Emit(OP_XOR_RK, to.RegNumber, from.RegNumber, int(build->GetConstantInt(1)));
	return to;
}

void FxUnaryNotBoolean::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no)
{
	// Inside a condition no value is produced: the operand's own compare runs with the sense
	// inverted and fills the same jump lists.
	Operand->EmitCompare(build, !invert, yes, no);
}
