#include "scripting/compiler/codegen_cvar.h"

FxExpression *FxCVar::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A console variable");
	delete this;
	return nullptr;
}

ExpEmit FxCVar::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}
