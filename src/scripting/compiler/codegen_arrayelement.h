#pragma once
// An element of a fixed array, a dynamic array or a constant array. A
// constant index into a member array folds into the member's offset;
// other indices are checked against the length when the code runs.

#include "scripting/compiler/codegen.h"

class FxArrayElement : public FxExpression
{
public:
	FxArrayElement(FxExpression *base, FxExpression *index);
	~FxArrayElement() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Array;
	FxExpression *index;
	// Where a dynamic array keeps its element count; -1 for a fixed one.
	int SizeAddr = -1;
	bool AddressRequested = false;
	bool AddressWritable = false;
	bool arrayispointer = false;

private:
	FxExpression *Failed(const char *message = nullptr);
	PArray *ArrayType() const;
	ExpEmit EmitConstantIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound);
	ExpEmit EmitVariableIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound);
};
