// An actor's own special, set off when it is used, bumped or killed.

#include "playsim/p_thingspecial.h"

#include "gameflow/g_level.h"
#include "mapspecials/p_lnspec.h"
#include "playsim/actor.h"

namespace
{

int ExecuteThingSpecial(AActor *thing, AActor *activator)
{
	return P_ExecuteSpecial(thing->special, nullptr, activator, false, thing->args[0], thing->args[1],
	    thing->args[2], thing->args[3], thing->args[4]);
}

// Who runs a death special: levels that let the dying actor run its own
// still hand it to the trigger when the actor asks for that.
AActor *DeathSpecialActivator(AActor *thing, AActor *trigger)
{
	const bool thingActs = (thing->activationtype & THINGSPEC_ThingActs) != 0;
	if ((level.flags & LEVEL_ACTIVATEOWNDEATHSPECIALS) && !(thing->activationtype & THINGSPEC_TriggerActs))
		return thing;
	return thingActs ? thing : trigger;
}

// Toggles an activatable actor; true when it had an activation bit.
bool ToggleActivation(AActor *thing, AActor *trigger)
{
	int &type = thing->activationtype;
	if (!(type & (THINGSPEC_Activate | THINGSPEC_Deactivate | THINGSPEC_Switch)))
		return false;
	if ((type & (THINGSPEC_Activate | THINGSPEC_Deactivate | THINGSPEC_Switch)) == THINGSPEC_Switch)
		type |= THINGSPEC_Activate;
	const bool switching = (type & THINGSPEC_Switch) != 0;
	if (type & THINGSPEC_Activate)
	{
		type &= ~THINGSPEC_Activate;
		if (switching)
			type |= THINGSPEC_Deactivate;
		thing->CallActivate(trigger);
		return true;
	}
	if (type & THINGSPEC_Deactivate)
	{
		type &= ~THINGSPEC_Deactivate;
		if (switching)
			type |= THINGSPEC_Activate;
		thing->CallDeactivate(trigger);
		return true;
	}
	return false;
}

} // namespace

bool P_ActivateThingSpecial(AActor *thing, AActor *trigger, bool death)
{
	bool res = false;

	if (thing->activationtype & THINGSPEC_ThingTargets)
		thing->target = trigger;
	if (trigger != nullptr && (thing->activationtype & THINGSPEC_TriggerTargets))
		trigger->target = thing;

	if (death)
	{
		if (thing->special == 0)
			return false;
		res = ExecuteThingSpecial(thing, DeathSpecialActivator(thing, trigger)) != 0;
		// Levels of the old definition format keep the special unless the
		// actor asks to lose it.
		if (!(level.flags2 & LEVEL2_OLDMAPDEFINITION))
		{
			thing->special = 0;
			return res;
		}
	}
	else
	{
		res = ToggleActivation(thing, trigger);
		if (thing->special != 0)
		{
			AActor *activator = (thing->activationtype & THINGSPEC_ThingActs) ? thing : trigger;
			res = ExecuteThingSpecial(thing, activator) != 0;
		}
	}

	if (res && (thing->activationtype & THINGSPEC_ClearSpecial))
		thing->special = 0;
	return res;
}
