#pragma once
// Nodes the script front end builds directly: vector and colour literals,
// sizeof and alignof, and the empty statement.

#include "scripting/compiler/codegen.h"

// Two or three floats, or a 2D vector and a float, in consecutive float
// registers.
class FxVectorValue : public FxExpression
{
public:
	FxVectorValue(FxExpression *x, FxExpression *y, FxExpression *z, const FScriptPosition &pos);
	~FxVectorValue() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Components[3];
	bool AllConstant = false;
};

// A colour of three (red, green, blue) or four (alpha first) integer
// components, each clamped to 0 to 255.
class FxColorLiteral : public FxExpression
{
public:
	// Takes the components over and leaves the list empty.
	FxColorLiteral(TDeletingArray<FxExpression *> &components, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	TDeletingArray<FxExpression *> Components;
	// The bits of the components already folded.
	int ConstantPart = 0;
};

// sizeof or alignof, by the token code of the operator.
class FxSizeAlign : public FxExpression
{
public:
	FxSizeAlign(FxExpression *operand, int which);
	~FxSizeAlign() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(); }

	FxExpression *Operand;
	int Which;
};

// An empty or removed statement.
class FxNop : public FxExpression
{
public:
	explicit FxNop(const FScriptPosition &pos) : FxExpression(EFX_Nop, pos) { Resolved = true; }
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(); }
};
