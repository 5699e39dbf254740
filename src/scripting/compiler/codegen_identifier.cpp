#include "scripting/compiler/codegen_identifier.h"

FxExpression *FxIdentifier::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A name");
	delete this;
	return nullptr;
}

FxExpression *FxMemberIdentifier::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A member name");
	delete this;
	return nullptr;
}

FxExpression *FxIdentifier::ResolveMember(FCompileContext &, PStruct *, FxExpression *&object, PStruct *)
{
	delete object;
	object = nullptr;
	return nullptr;
}

PStruct *FindNamedStructType(FName, PStruct *, PNamespace *)
{
	return nullptr;
}
