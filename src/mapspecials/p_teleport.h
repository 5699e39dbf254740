#pragma once
// Teleporting actors.

#include "core/vectors.h"

class AActor;

// The actor's departure fog (beforeTele) or arrival fog at pos; with
// setTarget the fog's target is the actor.
void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele = true, bool setTarget = false);
