#pragma once
// The prefix operators: unary plus, negation, bitwise not and logical not.
// Each owns its operand, folds a constant one and emits one instruction.

#include "scripting/compiler/codegen.h"

// The base of the four: one owned operand, resolved first.
class FxUnaryOperator : public FxExpression
{
public:
	~FxUnaryOperator() override { delete Operand; }

	FxExpression *Operand;

protected:
	FxUnaryOperator(EFxType kind, FxExpression *operand) : FxExpression(kind, operand->Position), Operand(operand) {}
	// False when the operand failed and the node is gone. An operand left
	// without a value type (an earlier error put a placeholder in its place)
	// has nothing to operate on: that is reported as failure, the operator's
	// message for an operand it cannot take.
	bool ResolveOperand(FCompileContext &ctx, const char *failure);
	// The node is replaced by the given node (or by nothing after an error).
	FxExpression *ReplacedBy(FxExpression *replacement);
	FxExpression *Failed(const char *message);
};

class FxPlusSign : public FxUnaryOperator
{
public:
	explicit FxPlusSign(FxExpression *operand) : FxUnaryOperator(EFX_PlusSign, operand) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxMinusSign : public FxUnaryOperator
{
public:
	explicit FxMinusSign(FxExpression *operand) : FxUnaryOperator(EFX_MinusSign, operand) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxUnaryNotBitwise : public FxUnaryOperator
{
public:
	explicit FxUnaryNotBitwise(FxExpression *operand) : FxUnaryOperator(EFX_UnaryNotBitwise, operand) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxUnaryNotBoolean : public FxUnaryOperator
{
public:
	explicit FxUnaryNotBoolean(FxExpression *operand) : FxUnaryOperator(EFX_UnaryNotBoolean, operand) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no) override;
};
