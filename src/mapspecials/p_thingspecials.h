#pragma once
// The handlers of the specials that act on actors: activation, removal,
// destruction, spawning, projectiles, movement, thrust, damage and healing,
// thing IDs, translations, specials, hatred and goals, conversations, force
// fields, puzzle items and breaking glass.

#include "mapspecials/p_moverspecials.h"

#define THING_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
THING_SPECIAL(Thing_Raise)
THING_SPECIAL(StartConversation)
THING_SPECIAL(Thing_Stop)
THING_SPECIAL(ForceField)
THING_SPECIAL(GlassBreak)
THING_SPECIAL(ThrustThing)
THING_SPECIAL(DamageThing)
THING_SPECIAL(Thing_SetConversation)
THING_SPECIAL(Thing_Damage)
THING_SPECIAL(Thing_Move)
THING_SPECIAL(Thing_SetSpecial)
THING_SPECIAL(ThrustThingZ)
THING_SPECIAL(UsePuzzleItem)
THING_SPECIAL(Thing_Activate)
THING_SPECIAL(Thing_Deactivate)
THING_SPECIAL(Thing_Remove)
THING_SPECIAL(Thing_Destroy)
THING_SPECIAL(Thing_Projectile)
THING_SPECIAL(Thing_Spawn)
THING_SPECIAL(Thing_ProjectileGravity)
THING_SPECIAL(Thing_SpawnNoFog)
THING_SPECIAL(Thing_SpawnFacing)
THING_SPECIAL(Thing_ProjectileIntercept)
THING_SPECIAL(Thing_ChangeTID)
THING_SPECIAL(Thing_Hate)
THING_SPECIAL(Thing_ProjectileAimed)
THING_SPECIAL(Thing_SetTranslation)
THING_SPECIAL(Thing_SetGoal)
THING_SPECIAL(HealThing)
#undef THING_SPECIAL

// The slots of the thing family, by number.
inline constexpr FSpecialSlot ThingSpecialSlots[] = {
    {17, &LS_Thing_Raise},
    {18, &LS_StartConversation},
    {19, &LS_Thing_Stop},
    {33, &LS_ForceField},
    {49, &LS_GlassBreak},
    {72, &LS_ThrustThing},
    {73, &LS_DamageThing},
    {79, &LS_Thing_SetConversation},
    {119, &LS_Thing_Damage},
    {125, &LS_Thing_Move},
    {127, &LS_Thing_SetSpecial},
    {128, &LS_ThrustThingZ},
    {129, &LS_UsePuzzleItem},
    {130, &LS_Thing_Activate},
    {131, &LS_Thing_Deactivate},
    {132, &LS_Thing_Remove},
    {133, &LS_Thing_Destroy},
    {134, &LS_Thing_Projectile},
    {135, &LS_Thing_Spawn},
    {136, &LS_Thing_ProjectileGravity},
    {137, &LS_Thing_SpawnNoFog},
    {139, &LS_Thing_SpawnFacing},
    {175, &LS_Thing_ProjectileIntercept},
    {176, &LS_Thing_ChangeTID},
    {177, &LS_Thing_Hate},
    {178, &LS_Thing_ProjectileAimed},
    {180, &LS_Thing_SetTranslation},
    {229, &LS_Thing_SetGoal},
    {248, &LS_HealThing},
};
