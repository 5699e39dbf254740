#include "scripting/compiler/codegen_classqueries.h"

FxExpression *FxNew::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "new");
	delete this;
	return nullptr;
}

ExpEmit FxNew::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxExpression *FxGetClass::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "GetClass");
	delete this;
	return nullptr;
}

ExpEmit FxGetClass::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxExpression *FxGetParentClass::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "GetParentClass");
	delete this;
	return nullptr;
}

ExpEmit FxGetParentClass::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxExpression *FxGetDefaultByType::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "GetDefaultByType");
	delete this;
	return nullptr;
}

ExpEmit FxGetDefaultByType::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxNew::FxNew(FxExpression *v) : FxExpression(EFX_New, v->Position), val(v) {}
FxGetClass::FxGetClass(FxExpression *self) : FxExpression(EFX_GetClass, self->Position), Self(self) {}
FxGetParentClass::FxGetParentClass(FxExpression *self) : FxExpression(EFX_GetParentClass, self->Position), Self(self) {}
FxGetDefaultByType::FxGetDefaultByType(FxExpression *self)
    : FxExpression(EFX_GetDefaultByType, self->Position), Self(self)
{
}
