// The script natives of StaticEventHandler and EventHandler other than the
// network-event sender, and the native fields of the handlers, the event
// records and the input event data.

#include <cstddef>

#include "platform/d_event.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/events.h"

namespace
{

// The base of every callback: a class that does not override it keeps this
// in its slot, and the handler is then skipped without a call.
int NoCallback(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	// The return value is the count of results written, as in FindHandler below; this base writes
	// none.
	return 0;
}

// Walks the handler list from E_FirstEventHandler along next and takes the first handler whose
// class is exactly the given type. A subclass of the type does not match, and no match gives a
// null result. Both the StaticEventHandler and EventHandler descriptors below point here, so the
// two script classes share this one search.
int FindHandler(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *type = static_cast<PClass *>(VMReadPointer(params, defaults, numparams, 0));
	DStaticEventHandler *found = nullptr;
	// When two handlers have the same class, the one nearer the head of the list wins.
	for (DStaticEventHandler *handler = E_FirstEventHandler; handler != nullptr; handler = handler->next)
	{
		if (handler->GetClass() == type)
		{
			found = handler;
			break;
		}
	}
	// The search runs even when the caller takes no result; the return value is the number of
	// results written, here 0 or 1.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(found);
	return 1;
}

// Argument cell 0 is the handler and cell 1 the new order.
int SetOrder(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObjectNotNull<DStaticEventHandler>(params, defaults, numparams, 0, "self");
	const int order = VMReadInt(params, defaults, numparams, 1);
	// Order changes only when E_CheckHandler(self) returns false; otherwise the call returns with
	// no effect and no error.
	if (!E_CheckHandler(self))
		self->Order = order;
	return 0;
}

} // namespace

// For each callback name this defines a VM pointer, an FEventCallback holding the name's text and
// that pointer, and a descriptor that binds DStaticEventHandler.name to NoCallback. AREG_RECORD
// then adds the descriptor to the registration records. For example, a name OnRegister yields
// DStaticEventHandler_OnRegister_VMPtr, EventCallback_OnRegister and
// DStaticEventHandler_OnRegister_Desc.
#define EVENT_DEFINE_CALLBACK(name) \
	VMNativeFunction *DStaticEventHandler_##name##_VMPtr; \
	FEventCallback EventCallback_##name = {#name, DStaticEventHandler_##name##_VMPtr}; \
	const AFuncDesc DStaticEventHandler_##name##_Desc = {"DStaticEventHandler", #name, NoCallback, \
	    &DStaticEventHandler_##name##_VMPtr}; \
	AREG_RECORD(DStaticEventHandler_##name##_Desc);
// EVENT_CALLBACKS applies the macro once per callback name, so adding a name there adds its
// pointer, record and descriptor here.
EVENT_CALLBACKS(EVENT_DEFINE_CALLBACK)
#undef EVENT_DEFINE_CALLBACK

VMNativeFunction *DStaticEventHandler_Find_VMPtr;
VMNativeFunction *DEventHandler_Find_VMPtr;
VMNativeFunction *DStaticEventHandler_SetOrder_VMPtr;
// Both Find descriptors use FindHandler but keep separate VM pointers, one per script class.
const AFuncDesc DStaticEventHandler_Find_Desc = {"DStaticEventHandler", "Find", FindHandler,
    &DStaticEventHandler_Find_VMPtr};
const AFuncDesc DEventHandler_Find_Desc = {"DEventHandler", "Find", FindHandler, &DEventHandler_Find_VMPtr};
const AFuncDesc DStaticEventHandler_SetOrder_Desc = {"DStaticEventHandler", "SetOrder", SetOrder,
    &DStaticEventHandler_SetOrder_VMPtr};
// Without these records the VM would not see the three natives above.
AREG_RECORD(DStaticEventHandler_Find_Desc);
AREG_RECORD(DEventHandler_Find_Desc);
AREG_RECORD(DStaticEventHandler_SetOrder_Desc);

// Order is the value that SetOrder writes under its guard.
DEFINE_FIELD_RECORD(DStaticEventHandler, DStaticEventHandler, Order, Order, 0);
DEFINE_FIELD_RECORD(DStaticEventHandler, DStaticEventHandler, IsUiProcessor, IsUiProcessor, 0);
DEFINE_FIELD_RECORD(DStaticEventHandler, DStaticEventHandler, RequireMouse, RequireMouse, 0);

// The fields of the render event record that scripts may access.
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, ViewPos, ViewPos, 0);
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, ViewAngle, ViewAngle, 0);
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, ViewPitch, ViewPitch, 0);
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, ViewRoll, ViewRoll, 0);
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, FracTic, FracTic, 0);
DEFINE_FIELD_RECORD(FRenderEvent, FRenderEvent, Camera, Camera, 0);

// The damage fields come with Thing, Inflictor and DamageSource in the same world event record.
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, IsSaveGame, IsSaveGame, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, IsReopen, IsReopen, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, Thing, Thing, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, Inflictor, Inflictor, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, DamageSource, DamageSource, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, Damage, Damage, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, DamageType, DamageType, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, DamageFlags, DamageFlags, 0);
DEFINE_FIELD_RECORD(FWorldEvent, FWorldEvent, DamageAngle, DamageAngle, 0);

DEFINE_FIELD_RECORD(FPlayerEvent, FPlayerEvent, PlayerNumber, PlayerNumber, 0);
DEFINE_FIELD_RECORD(FPlayerEvent, FPlayerEvent, IsReturn, IsReturn, 0);

// FUiEvent and FInputEvent both expose KeyString, KeyChar, MouseX and MouseY. Only the UI event
// has the Shift, Ctrl and Alt flags, and only the input event has KeyScan.
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, Type, Type, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, KeyString, KeyString, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, KeyChar, KeyChar, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, MouseX, MouseX, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, MouseY, MouseY, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, IsShift, IsShift, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, IsCtrl, IsCtrl, 0);
DEFINE_FIELD_RECORD(FUiEvent, FUiEvent, IsAlt, IsAlt, 0);

DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, Type, Type, 0);
DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, KeyScan, KeyScan, 0);
DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, KeyString, KeyString, 0);
DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, KeyChar, KeyChar, 0);
DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, MouseX, MouseX, 0);
DEFINE_FIELD_RECORD(FInputEvent, FInputEvent, MouseY, MouseY, 0);

DEFINE_FIELD_RECORD(FConsoleEvent, FConsoleEvent, Player, Player, 0);
DEFINE_FIELD_RECORD(FConsoleEvent, FConsoleEvent, Name, Name, 0);
DEFINE_FIELD_RECORD(FConsoleEvent, FConsoleEvent, Args, Args, 0);
DEFINE_FIELD_RECORD(FConsoleEvent, FConsoleEvent, IsManual, IsManual, 0);

// The members of event_t, which scripts know as InputEventData.
DEFINE_FIELD_RECORD(AInputEventData, event_t, type, type, 0);
// The same event_t struct backs every one of these seven fields.
DEFINE_FIELD_RECORD(AInputEventData, event_t, subtype, subtype, 0);
DEFINE_FIELD_RECORD(AInputEventData, event_t, data1, data1, 0);
DEFINE_FIELD_RECORD(AInputEventData, event_t, data2, data2, 0);
DEFINE_FIELD_RECORD(AInputEventData, event_t, data3, data3, 0);
DEFINE_FIELD_RECORD(AInputEventData, event_t, x, x, 0);
DEFINE_FIELD_RECORD(AInputEventData, event_t, y, y, 0);
