#pragma once
// Calls that go through no script function: a line special called like a
// function, the fifteen float operations, and the natives behind them and
// behind the class-name cast.

#include "scripting/compiler/codegen.h"
#include "scripting/vm/vm.h"

// Runs a line special on the activator: special, activator, 0 to 5 args.
int BuiltinCallLineSpecial(VMValue *param, TArray<VMValue> &defaultparam, int numparam, VMReturn *ret, int numret);
// The class of a name when it is the required class or descends from it.
int BuiltinNameToClass(VMValue *param, TArray<VMValue> &defaultparam, int numparam, VMReturn *ret, int numret);

class FxActionSpecialCall : public FxExpression
{
public:
	// A negative special is the named form: its first argument is a script
	// name.
	FxActionSpecialCall(FxExpression *self, int special, TArray<FxExpression *> &args, const FScriptPosition &pos);
	~FxActionSpecialCall() override { delete Self; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	PPrototype *ReturnProto() override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	int Special;
	bool TailCall = false;
	FxExpression *Self;
	TDeletingArray<FxExpression *> ArgList;

private:
	void EmitArgument(VMFunctionBuilder *build, unsigned i);
};

// One entry of the float-operation table.
struct FFlopEntry
{
	FName Name;
	int Flop;
	double (*Evaluate)(double);
};
extern const FFlopEntry FxFlops[15];

class FxFlopFunctionCall : public FxExpression
{
public:
	FxFlopFunctionCall(size_t index, TArray<FxExpression *> &args, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	unsigned Index;
	TDeletingArray<FxExpression *> ArgList;
};
