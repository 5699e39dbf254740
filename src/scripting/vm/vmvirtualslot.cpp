// Slots of script virtual functions looked up by name.

#include "scripting/vm/vmvirtualslot.h"

#include "objects/dobjtype.h"
#include "scripting/vm/vmvirtual.h"

namespace
{

// Head of the list of every slot looked up since the last ForgetVirtualSlots, linked through
// NextLookedUp with the newest first.
FVirtualSlot *LookedUpSlots;

} // namespace

VMFunction *FindScriptOverride(DObject *self, PClass *declaring, FVirtualSlot &slot)
{
	// A slot is linked here even when the lookup gives -1, so that ForgetVirtualSlots makes misses
	// look up again too.
	if (slot.Index == FVirtualSlot::NotLookedUp)
	{
		slot.Index = GetVirtualIndex(declaring, slot.Name);
		slot.NextLookedUp = LookedUpSlots;
		LookedUpSlots = &slot;
	}
	if (slot.Index < 0)
		return nullptr;
	PClass *cls = self->GetClass();
	if (unsigned(slot.Index) >= cls->VirtualTable.Size())
		return nullptr;
	return cls->VirtualTable[unsigned(slot.Index)];
}

void ForgetVirtualSlots()
{
	FVirtualSlot *next;
	// Each link is saved in next before the slot clears its own.
	for (FVirtualSlot *slot = LookedUpSlots; slot != nullptr; slot = next)
	{
		next = slot->NextLookedUp;
		slot->Index = FVirtualSlot::NotLookedUp;
		slot->NextLookedUp = nullptr;
	}
	LookedUpSlots = nullptr;
}
