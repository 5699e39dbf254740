#include "scripting/compiler/codegen_calls.h"

FxExpression *FxFunctionCall::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A call");
	delete this;
	return nullptr;
}

FxExpression *FxMemberFunctionCall::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A member call");
	delete this;
	return nullptr;
}

FxFunctionCall::FxFunctionCall(FName methodname, FName, TArray<FxExpression *> &args, const FScriptPosition &pos)
    : FxExpression(EFX_FunctionCall, pos), MethodName(methodname), RNG(nullptr)
{
	static_cast<TArray<FxExpression *> &>(ArgList) = std::move(args);
	args.Clear();
}

FxMemberFunctionCall::FxMemberFunctionCall(FxExpression *self, FName methodname, TArray<FxExpression *> &args,
    const FScriptPosition &pos)
    : FxExpression(EFX_MemberFunctionCall, pos), Self(self), MethodName(methodname)
{
	static_cast<TArray<FxExpression *> &>(ArgList) = std::move(args);
	args.Clear();
}

bool CheckFunctionCompatibility(FScriptPosition &, PFunction *, PFunction *)
{
	return false;
}
