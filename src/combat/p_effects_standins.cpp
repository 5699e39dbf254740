// The least versions of the particle and sight services level setup and
// start-up call; they record the call.

#include "combat/p_effects.h"
#include "actors/info.h"
#include "core/calltrace.h"
#include "core/tarray.h"
#include "playsim/standinlog.h"

TArray<particle_t> Particles;
TArray<uint16_t> ParticlesInSubsec;

void P_InitEffects()
{
	StandInLog.Record("P_InitEffects");
}

void P_DisconnectEffect(AActor *actor)
{
	StandInLog.Record("P_DisconnectEffect", actor);
}

void P_ClearParticles()
{
	StandInLog.Record("P_ClearParticles");
}

void P_ThinkParticles()
{
	StandInLog.Record("P_ThinkParticles");
}

void P_RunEffects()
{
	StandInLog.Record("P_RunEffects");
}

// Noted in the renderer's call trace, which reads the order of a frame.
void P_FindParticleSubsectors()
{
	CallTrace.Note("P_FindParticleSubsectors");
}

// Until trails are drawn, a rail's trail records its path and its fields.
void P_DrawRailTrail(AActor *source, TArray<SPortalHit> &portalhits, int color1, int color2, double maxdiff,
    int flags, PClassActor *spawnclass, DAngle angle, int duration, double sparsity, double drift,
    int SpiralOffset, DAngle pitch)
{
	FString path;
	for (const SPortalHit &hit : portalhits)
	{
		path += StandInCall("", hit.HitPos, hit.ContPos, hit.OutDir);
	}
	StandInLog.Record("P_DrawRailTrail", source, path.GetChars(), color1, color2, maxdiff, flags,
	    static_cast<const PClass *>(spawnclass), angle, duration, sparsity, drift, SpiralOffset, pitch);
}
