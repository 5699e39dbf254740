#pragma once
// The event callbacks look their virtual slot up by name once and keep it
// for the process, as the engine's own declarations always number the slots
// alike. A test that declares StaticEventHandler's callbacks itself, or
// loads the engine archive's declarations after such a test, numbers them
// its own way: its fixture holds one of these as a member, so that the
// slots are looked up afresh when it starts and again after it ends.

#include "scripting/vm/eventcall.h"

class FEventCallbackSlotsScope
{
public:
	FEventCallbackSlotsScope() { Forget(); }
	~FEventCallbackSlotsScope() { Forget(); }
	FEventCallbackSlotsScope(const FEventCallbackSlotsScope &) = delete;
	FEventCallbackSlotsScope &operator=(const FEventCallbackSlotsScope &) = delete;

private:
	static void Forget()
	{
#define EVENT_FORGET_SLOT(name) EventCallback_##name.VIndex = -1;
		EVENT_CALLBACKS(EVENT_FORGET_SLOT)
#undef EVENT_FORGET_SLOT
	}
};
