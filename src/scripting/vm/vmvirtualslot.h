#pragma once
// Slots of script virtual functions that native callers look up by name
// once per start of the classes: each caller keeps its slot beside it, and
// every slot looked up is remembered so that tearing the classes down can
// have them all looked up afresh.

class DObject;
class PClass;
class VMFunction;

struct FVirtualSlot
{
	static constexpr int NotLookedUp = -2;

	const char *Name;
	// NotLookedUp, then the slot, or -1 when no script declares the name.
	int Index = NotLookedUp;
	// Link in the list of slots looked up since the last ForgetVirtualSlots.
	FVirtualSlot *NextLookedUp = nullptr;
};

// The script function overriding slot for self, looking the slot up in
// declaring on first use; null when the native operation is to run.
VMFunction *FindScriptOverride(DObject *self, PClass *declaring, FVirtualSlot &slot);

// Every slot is looked up again on its next use: the scripts of a new start
// of the actor classes may number the slots anew.
void ForgetVirtualSlots();
