// The least versions of the particle and sight services level setup and
// start-up call; they record the call.

#include "combat/p_effects.h"
#include "combat/p_sight.h"
#include "playsim/standinlog.h"

void P_InitEffects()
{
	StandInLog.Record("P_InitEffects");
}

void P_ClearParticles()
{
	StandInLog.Record("P_ClearParticles");
}

void P_ResetSightCounters(bool full)
{
	StandInLog.Record("P_ResetSightCounters", full);
}
