/*
 * Finds native registration records in the ARegHead to ARegTail table, and deletes the VM
 * functions created while an FScopedFunctions lives. The scope remembers the size of AllFunctions
 * at construction. On destruction it first nulls each record slot that points at a function
 * created since then, and only then pops and deletes those functions, newest first.
 */
#include "support/native_records.h"

#include <cstring>

const AFuncDesc *FindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		// A linear scan that skips null entries; both names must match exactly, and the first
		// matching record wins.
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 && strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

FScopedFunctions::~FScopedFunctions()
{
	// As at a restart, no record keeps a slot to a function that goes.
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record == nullptr || *(*record)->VMPointer == nullptr)
			continue;
		// Only functions at index Before or later, the ones created within this scope, are looked
		// at.
		for (unsigned i = Before; i < VMFunction::AllFunctions.Size(); i++)
		{
			if (VMFunction::AllFunctions[i] == *(*record)->VMPointer)
				*(*record)->VMPointer = nullptr;
		}
	}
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
	// Returns null when no record matches; otherwise a new function built from the record's native
	// entry point.
	return desc != nullptr ? new VMNativeFunction(desc->Function, FName(funcname)) : nullptr;
}
