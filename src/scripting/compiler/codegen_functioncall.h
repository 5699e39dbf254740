#pragma once
// A call of a known script or native function: the written arguments
// matched against its prototype (defaults, named arguments, variable
// lists, out and reference parameters), then the VM's call sequence.

#include "scripting/compiler/codegen.h"

class FxArrayElement;

class FxVMFunctionCall : public FxExpression
{
public:
	FxVMFunctionCall(FxExpression *self, PFunction *func, TArray<FxExpression *> &args, const FScriptPosition &pos,
	    bool novirtual);
	~FxVMFunctionCall() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	PPrototype *ReturnProto() override;
	VMFunction *GetDirectFunction(const VersionInfo &ver) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	// The version test of the called function against the code's version;
	// false after reporting.
	bool CheckAccessibility(const VersionInfo &ver);

	bool TailCall = false;
	bool NoVirtual;
	FxExpression *Self;
	PFunction *Function;
	TDeletingArray<FxExpression *> ArgList;
	int WantedResults = 0; // several results, for a multiple assignment
	TArray<ExpEmit> ResultRegisters;
	PFunction *CallingFunction = nullptr;

private:
	FxExpression *Failed();
	// Matches and converts the written arguments; false when any failed.
	bool ResolveArguments(FCompileContext &ctx, int implicit);
	bool TakeNamedArgument(unsigned index, int implicit);
	bool AddOmittedDefaults(FCompileContext &ctx, int implicit);
	bool CallsThroughTable() const;
	bool ConvertArgument(FCompileContext &ctx, FxExpression *&arg, PType *type, uint32_t flags);
	int EmitSelf(VMFunctionBuilder *build, bool staticcall, ExpEmit &self);

	// Dynamic array elements passed by reference, and the registers that
	// hold their copies during the call.
	struct FCopiedElement
	{
		FxArrayElement *Element;
		ExpEmit Value;
	};
	TArray<FCopiedElement> CopiedBack;
};
