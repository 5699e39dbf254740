#pragma once
// Stores: plain and compound assignments, the current value a compound
// assignment reads, and ++ and -- before and after their operand.

#include "scripting/compiler/codegen.h"

class FxArrayElement;
class FxCompoundStatement;
class FxLocalVariableDeclaration;
class FxPreIncrDecr;

// Stores Source through Destination and yields the stored value.
class FxAssign : public FxExpression
{
public:
	FxAssign(FxExpression *dest, FxExpression *src, bool compound = false);
	~FxAssign() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Destination;
	FxExpression *Source;
	int BitNumber = -1; // a single bit of a flag word
	bool DestinationWritable = false;
	bool IsCompound;
	// Kept while emitting, for the FxAssignSelf of a compound assignment.
	ExpEmit DestinationEmit;

private:
	FxExpression *Failed(const char *message);
	// Converts Source to the destination's type; false when it failed.
	bool ConvertSource(FCompileContext &ctx);
	void EmitStore(VMFunctionBuilder *build, const ExpEmit &dest, const ExpEmit &value);
	// The source first, then the element: see FxArrayElement. A step of a
	// pre-increment destination comes before the source.
	ExpEmit EmitToDynamicElement(VMFunctionBuilder *build, FxArrayElement *element, FxPreIncrDecr *step);
};

// The current value of a compound assignment's destination: the left
// operand of its operator node.
class FxAssignSelf : public FxExpression
{
public:
	explicit FxAssignSelf(const FScriptPosition &pos) : FxExpression(EFX_AssignSelf, pos) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxAssign *Assignment = nullptr; // not owned: the assignment owns this node
};

// a, b = Call(): the call's results, each kept in an unnamed local that
// takes over the call's result register, then assigned in order.
class FxMultiAssign : public FxExpression
{
public:
	// Takes the destinations over, leaving the list empty.
	FxMultiAssign(TArray<FxExpression *> &dests, FxExpression *call, const FScriptPosition &pos);
	~FxMultiAssign() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxCompoundStatement *Temporaries;
	TDeletingArray<FxExpression *> Destinations;
	FxExpression *Call;

private:
	FxExpression *Failed();
	TArray<FxLocalVariableDeclaration *> LocalVarContainer; // owned by Temporaries
};

// ++x and --x: the stepped value, or the operand itself when its address
// is asked for (passed by reference).
class FxPreIncrDecr : public FxExpression
{
public:
	FxPreIncrDecr(FxExpression *operand, int token);
	~FxPreIncrDecr() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	int Operator;
	FxExpression *Operand;
	bool AddressTaken = false;
	bool OperandWritable = false;

	// When the operand is a dynamic array's element and this node's address
	// is asked for, whoever takes the address must not keep it across code
	// that can move the array: that element, else null.
	FxArrayElement *DynamicElementAddressed() const;
	// With the element's operands held: steps the element in place, found
	// from them.
	void EmitHeldStep(VMFunctionBuilder *build);
};

// x++ and x--: the value before the step.
class FxPostIncrDecr : public FxExpression
{
public:
	FxPostIncrDecr(FxExpression *operand, int token);
	~FxPostIncrDecr() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	int Operator;
	FxExpression *Operand;
};
