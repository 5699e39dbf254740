#pragma once
// Bitwise and, or and exclusive or, the shifts, string concatenation and
// the vector products.

#include "scripting/compiler/codegen_arithmetic.h"

class FxBitOp : public FxBinary
{
public:
	FxBitOp(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) { ValueType = TypeSInt32; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxShift : public FxBinary
{
public:
	FxShift(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) { ValueType = TypeSInt32; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// ..: any operand with a register form, converted to text at run time.
class FxConcat : public FxBinary
{
public:
	FxConcat(FxExpression *left, FxExpression *right);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// dot and cross, by the lexer's token code.
class FxDotCross : public FxExpression
{
public:
	FxDotCross(int op, FxExpression *left, FxExpression *right)
	    : FxExpression(EFX_DotCross, left->Position), Operator(op), Left(left), Right(right)
	{
	}
	~FxDotCross() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	int Operator;
	FxExpression *Left;
	FxExpression *Right;
};
