#pragma once
// Running the special an actor carries.

class AActor;

// Runs the thing's special with trigger as its activator; death tells that
// the thing's death set it off. True when the special ran.
bool P_ActivateThingSpecial(AActor *thing, AActor *trigger, bool death = false);

// Until thing specials run: what P_ActivateThingSpecial answers.
extern bool ThingSpecialStandInActivates;
