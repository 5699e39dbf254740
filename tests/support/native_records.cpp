#include "support/native_records.h"

#include <cstring>

const AFuncDesc *FindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 && strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

FScopedFunctions::~FScopedFunctions()
{
	while (VMFunction::AllFunctions.Size() > Before)
	{
		VMFunction *func = nullptr;
		VMFunction::AllFunctions.Pop(func);
		delete func;
	}
}

VMNativeFunction *FScopedFunctions::Native(const char *classname, const char *funcname)
{
	const AFuncDesc *desc = FindNative(classname, funcname);
	return desc != nullptr ? new VMNativeFunction(desc->Function, FName(funcname)) : nullptr;
}
