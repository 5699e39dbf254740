#pragma once
// The comparison operators: relational, equality (also approximate) and
// the three-way compare. A comparison used as a condition branches
// directly; as a value it materialises 0 or 1.

#include "scripting/compiler/codegen_arithmetic.h"

class FxCompareRel : public FxBinary
{
public:
	FxCompareRel(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override { return EmitCommon(build, false, false); }
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no) override;
	ExpEmit EmitCommon(VMFunctionBuilder *build, bool forcompare, bool invert);

	// The type both operands were brought to.
	PType *OperandType = nullptr;

private:
	FxExpression *Fold();
};

class FxCompareEq : public FxBinary
{
public:
	FxCompareEq(int op, FxExpression *left, FxExpression *right) : FxBinary(op, left, right) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override { return EmitCommon(build, false, false); }
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no) override;
	ExpEmit EmitCommon(VMFunctionBuilder *build, bool forcompare, bool invert);

private:
	const char *OperatorText() const;
	// Brings the operands together; false after an error (node gone).
	// The common type stays null where only the operands were adjusted.
	bool Unify(FCompileContext &ctx, PType *&common);
	FxExpression *Fold(PType *common);
	// A comparison with zero as a truth test of the other operand; null
	// when neither operand is zero.
	FxExpression *TruthTest(FCompileContext &ctx);
};

// <>=: -1, 0 or 1.
class FxLtGtEq : public FxBinary
{
public:
	FxLtGtEq(FxExpression *left, FxExpression *right);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};
