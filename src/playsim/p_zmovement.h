#pragma once
// Vertical movement of actors, and what happens when they land.

class AActor;

// One tic of vertical movement: gravity, sinking, floating and flying,
// then the floor and ceiling the actor meets. oldfloorz is the floorz the
// actor had before this tic's horizontal move.
void P_ZMovement(AActor *mo, double oldfloorz);
// The effects of landing on the floor; true when the floor is liquid.
bool P_HitFloor(AActor *thing);
// Kills a monster that fell too fast, where the level asks for it.
void P_MonsterFallingDamage(AActor *mo);
// The terrain index of the floor the actor stands on.
int P_GetThingFloorType(AActor *thing);
