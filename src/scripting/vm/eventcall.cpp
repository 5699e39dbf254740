#include "scripting/vm/eventcall.h"

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "scripting/vm/events.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmvirtual.h"

VMFunction *E_FindOverride(DStaticEventHandler *handler, FEventCallback &callback)
{
	// Before the scripts are compiled no class can override anything.
	if (!PClass::bVMOperational)
		return nullptr;
	if (callback.VIndex < 0)
	{
		callback.VIndex = GetVirtualIndex(RUNTIME_CLASS(DStaticEventHandler), callback.Name);
		if (callback.VIndex < 0)
		{
			// The engine's own script data declares every callback; without
			// the declaration no handler can be reached.
			I_FatalError("StaticEventHandler does not declare the virtual function %s", callback.Name);
			return nullptr;
		}
	}
	PClass *cls = handler->GetClass();
	if (cls == nullptr || unsigned(callback.VIndex) >= cls->VirtualTable.Size())
		return nullptr;
	VMFunction *func = cls->VirtualTable[callback.VIndex];
	if (func == nullptr || func == callback.Base)
		return nullptr;
	return func;
}

int E_CallOverride(VMFunction *func, DStaticEventHandler *handler, void *record, bool wantResult)
{
	VMValue params[2] = {VMValue(static_cast<DObject *>(handler)), VMValue(record, ATAG_PLAIN)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, params, record != nullptr ? 2 : 1, wantResult ? &ret : nullptr, wantResult ? 1 : 0,
	    nullptr);
	return result;
}
