// The sector action chain: the action things a sector holds, each of a
// script class that decides in its "TriggerAction" whether an activation
// is its own.

#include "maploader/r_defs.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"

namespace
{

FVirtualSlot TriggerActionSlot = {"TriggerAction"};
// The class that declares the slot, found again whenever the slot is: the
// teardown of the class system forgets the slot, and with it this class.
PClass *SectorActionClass;

// The action's "TriggerAction", or null when the archive defines no sector
// action class or the thing is not one: a slot number means nothing in
// the table of a class of another line.
VMFunction *TriggerActionOf(AActor *action)
{
	if (TriggerActionSlot.Index == FVirtualSlot::NotLookedUp)
		SectorActionClass = PClass::FindClass("SectorAction");
	if (SectorActionClass == nullptr)
	{
		// Without the class the slot is remembered as none (-1).
		if (TriggerActionSlot.Index == FVirtualSlot::NotLookedUp)
			FindScriptOverride(action, nullptr, TriggerActionSlot);
		return nullptr;
	}
	if (!action->IsKindOf(SectorActionClass))
		return nullptr;
	return FindScriptOverride(action, SectorActionClass, TriggerActionSlot);
}

// A link that points at a destroyed action is let go.
AActor *LiveLink(TGCPtr<AActor> &link)
{
	AActor *action = link;
	if (action == nullptr && link.ForceGet() != nullptr)
		link = nullptr;
	return action;
}

} // namespace

bool sector_t::TriggerSectorActions(AActor *thing, int activation)
{
	AActor *action = LiveLink(SecActTarget);
	bool result = false;
	while (action != nullptr)
	{
		bool answered = false;
		if (VMFunction *func = TriggerActionOf(action))
			answered = CallOverrideWithResult<int>(func, action, static_cast<DObject *>(thing), activation) != 0;
		// The next link is read after the call, which may have destroyed
		// the next action, and before a standing-still action that
		// answered is destroyed: the chain goes on past it.
		AActor *next = LiveLink(action->tracer);
		if (answered)
		{
			result = true;
			if (action->flags4 & MF4_STANDSTILL)
				action->Destroy();
		}
		action = next;
	}
	return result;
}
