#pragma once
// Two-operand arithmetic: the shared base of every binary operator with
// its promotion of numeric operands, addition and subtraction (also of
// vectors and states), multiplication, division and remainder, and
// exponentiation.

#include "scripting/compiler/codegen.h"

// Holds the operator (its character, or the lexer's token code) and the
// two operands.
class FxBinary : public FxExpression
{
public:
	FxBinary(int op, FxExpression *left, FxExpression *right);
	~FxBinary() override;

	// Brings two numeric operands to one type and sets ValueType; false
	// after an error, when the node is gone.
	bool Promote(FCompileContext &ctx, bool forceint = false);

	int Operator;
	FxExpression *Left;
	FxExpression *Right;

protected:
	// Both operands, the right one even when the left failed; false when
	// either failed and the node is gone.
	bool ResolveLR(FCompileContext &ctx);
	FxExpression *Failed(const char *message);
	FxExpression *Incompatible(const char *what);
	FxExpression *ReplacedBy(FxExpression *replacement);
};

class FxAddSub : public FxBinary
{
public:
	FxAddSub(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxMulDiv : public FxBinary
{
public:
	FxMulDiv(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

private:
	bool IsUnsigned() const;
	const char *OperationName() const;
	FxExpression *Fold();
};

class FxPow : public FxBinary
{
public:
	FxPow(FxExpression *left, FxExpression *right);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};
