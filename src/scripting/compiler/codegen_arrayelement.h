#pragma once
// An element of a fixed array, a dynamic array or a constant array. A
// constant index into a member array folds into the member's offset;
// other indices are checked against the length when the code runs.

#include <cstdint>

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
	// For an engine global this is an address: of pointer width, so that
	// no address reads as negative.
	intptr_t SizeAddr = -1;
	bool AddressRequested = false;
	bool AddressWritable = false;
	bool arrayispointer = false;

	// A dynamic array's element is found from the array's record and the
	// index each time it is emitted. An assignment holds both first, runs
	// its source, and only then emits the element, so that a source that
	// grows or clears the array never leaves a stale data pointer or count
	// behind; a compound assignment emits the element twice, before and
	// after its source, from the same held operands.
	bool IsDynamic() const { return SizeAddr >= 0; }
	// What the array holds, whatever the element's value type became.
	PType *ElementType() const { return ArrayType()->ItemType; }
	void HoldOperands(VMFunctionBuilder *build);
	void ReleaseOperands(VMFunctionBuilder *build);

private:
	FxExpression *Failed(const char *message = nullptr);
	PArray *ArrayType() const;
	ExpEmit EmitConstantIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound);
	ExpEmit EmitVariableIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound, ExpEmit ix);
	ExpEmit LocateDynamicElement(VMFunctionBuilder *build);

	ExpEmit HeldRecord;
	ExpEmit HeldIndex;
	bool OperandsHeld = false;
};
