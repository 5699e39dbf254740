#pragma once
// The short-circuit operators && and || and the conditional ?:, built on
// the compare-and-branch lists of EmitCompare.

#include "scripting/compiler/codegen.h"

class FxBinaryLogical : public FxExpression
{
public:
	FxBinaryLogical(int op, FxExpression *left, FxExpression *right);
	~FxBinaryLogical() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	// Takes the operand lists of operands with the same operator over, so
	// that a chain is one node.
	void Flatten();

	int Operator;
	FxExpression *Left;
	FxExpression *Right;
	TDeletingArray<FxExpression *> Operands;

private:
	FxExpression *Fold(int lefttruth, int righttruth);
};

class FxConditional : public FxExpression
{
public:
	FxConditional(FxExpression *condition, FxExpression *truevalue, FxExpression *falsevalue);
	~FxConditional() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Condition;
	FxExpression *TrueValue;
	FxExpression *FalseValue;

private:
	PType *ResultType() const;
};
