#pragma once
// Teleporting: the fog left where an actor vanishes and where it appears.

#include "core/vectors.h"

class AActor;

// Spawns the fog of a teleport at pos: the source fog when beforeTele, else
// the destination fog; with setTarget the fog's target is the actor.
void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele = true, bool setTarget = false);
