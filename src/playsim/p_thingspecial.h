#pragma once
// Running the special an actor carries.

class AActor;

// How an actor's special is set off (AActor::activationtype).
enum
{
	THINGSPEC_Default = 0,
	THINGSPEC_ThingActs = 1,      // the actor itself runs its special
	THINGSPEC_ThingTargets = 2,   // the actor's target becomes the trigger
	THINGSPEC_TriggerTargets = 4, // the trigger's target becomes the actor
	THINGSPEC_MonsterTrigger = 8,
	THINGSPEC_MissileTrigger = 0x10,
	THINGSPEC_ClearSpecial = 0x20, // the special goes once it succeeded
	THINGSPEC_NoDeathSpecial = 0x40,
	THINGSPEC_TriggerActs = 0x80, // the trigger runs a death special even where the dying actor would
	THINGSPEC_Activate = 0x100,
	THINGSPEC_Deactivate = 0x200,
	THINGSPEC_Switch = 0x400,
};

// Runs the thing's special with trigger as its activator; death tells that
// the thing's death set it off. True when the special ran.
bool P_ActivateThingSpecial(AActor *thing, AActor *trigger, bool death = false);
