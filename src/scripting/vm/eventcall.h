#pragma once
// How a native member of an event handler reaches the script override of a
// callback: the callback's slot, found by name once, and the call itself.

#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"

class DStaticEventHandler;

// Every callback that scripts override, in the order of their declaration.
#define EVENT_CALLBACKS(X) \
	X(OnRegister) X(OnUnregister) X(WorldLoaded) X(WorldUnloaded) X(WorldThingSpawned) X(WorldThingDied) \
	X(WorldThingRevived) X(WorldThingDamaged) X(WorldThingDestroyed) X(WorldLightning) X(WorldTick) \
	X(RenderFrame) X(RenderOverlay) X(PlayerEntered) X(PlayerRespawned) X(PlayerDied) X(PlayerDisconnected) \
	X(UiProcess) X(InputProcess) X(UiTick) X(ConsoleProcess) X(NetworkProcess)

struct FEventCallback
{
	const char *Name;
	// The base native that a class which does not override the callback
	// still has in the slot.
	VMNativeFunction *const &Base;
	// The slot in the virtual tables; -1 until looked up. Kept for the
	// process: the engine's own script declarations number the slots.
	int VIndex = -1;
};

#define EVENT_DECLARE_CALLBACK(name) \
	extern VMNativeFunction *DStaticEventHandler_##name##_VMPtr; \
	extern FEventCallback EventCallback_##name;
EVENT_CALLBACKS(EVENT_DECLARE_CALLBACK)
#undef EVENT_DECLARE_CALLBACK

extern VMNativeFunction *DStaticEventHandler_Find_VMPtr;
extern VMNativeFunction *DEventHandler_Find_VMPtr;
extern VMNativeFunction *DStaticEventHandler_SetOrder_VMPtr;
extern VMNativeFunction *DEventHandler_SendNetworkEvent_VMPtr;

// The handler's override of the callback, or null when its class has none:
// the cheap test that comes before any record is built.
VMFunction *E_FindOverride(DStaticEventHandler *handler, FEventCallback &callback);

// Runs the override with the handler and, when given, the record's address;
// the integer result when asked for one, else 0. Script aborts propagate.
int E_CallOverride(VMFunction *func, DStaticEventHandler *handler, void *record, bool wantResult = false);
