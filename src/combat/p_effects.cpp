// Until decals stick to walls, the least spray records its call in
// StandInLog.

#include "combat/p_effects.h"

#include "playsim/standinlog.h"

CVAR(Int, cl_rockettrails, 1, CVF_ARCHIVE)

void SprayDecal(AActor *shooter, const char *name)
{
	StandInLog.Record("SprayDecal", shooter, name);
}
