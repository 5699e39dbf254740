#pragma once
// The script virtual slot of a function by name: the general lookup behind
// every native member that reaches a script override. Inline, so that the
// libraries below the script machine may call it without linking it.

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/vm/vmfunction.h"

// The VirtualIndex of the first variant's implementation of the function
// that cls itself declares under name; parent tables are not searched. -1
// when cls declares no function of that name, or it has no implementation
// or no slot.
inline int GetVirtualIndex(PClass *cls, const char *name)
{
	if (cls == nullptr)
		return -1;
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name, true), false));
	if (func == nullptr || func->VariantList.Size() == 0 || func->VariantList[0].Impl == nullptr)
		return -1;
	const unsigned index = func->VariantList[0].Impl->VirtualIndex;
	return index > unsigned(INT32_MAX) ? -1 : int(index);
}
