#pragma once
// The registration record of a native by script class and function name.

#include <cstring>

#include "scripting/vm/vm.h"

inline const AFuncDesc *FindNativeRecord(const char *cls, const char *func)
{
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; ++reg)
	{
		if (*reg != nullptr && strcmp((*reg)->ClassName, cls) == 0 && strcmp((*reg)->FuncName, func) == 0)
			return *reg;
	}
	return nullptr;
}
