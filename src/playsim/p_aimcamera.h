#pragma once
// The chase camera behind an actor.

#include "console/c_cvars.h"
#include "core/vectors.h"

class AActor;
struct sector_t;

EXTERN_CVAR(Float, chase_dist)
EXTERN_CVAR(Float, chase_height)

// Where the chase camera of t1 goes: chase_dist behind it along its view,
// pulled in front of what the view behind hits. unlinked tells that the way
// crossed an unlinked portal.
void P_AimCamera(AActor *t1, DVector3 &campos, DAngle &camangle, sector_t *&CameraSector, bool &unlinked);
