// Until earthquakes shake views and decals stick to walls, their least
// versions record their calls in StandInLog.

#include "combat/p_effects.h"

#include "playsim/standinlog.h"
#include "sound/s_sound.h"

CVAR(Int, cl_rockettrails, 1, CVF_ARCHIVE)

bool P_StartQuake(AActor *activator, int tid, int intensity, int duration, int damrad, int tremrad,
    FSoundID quakesfx)
{
	StandInLog.Record("P_StartQuake", activator, tid, intensity, duration, damrad, tremrad, quakesfx);
	return true;
}

bool P_StartQuakeXYZ(AActor *activator, int tid, int intensityX, int intensityY, int intensityZ, int duration,
    int damrad, int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ,
    int falloff, int highpoint, double rollIntensity, double rollWave)
{
	StandInLog.Record("P_StartQuakeXYZ", activator, tid, intensityX, intensityY, intensityZ, duration, damrad,
	    tremrad, quakesfx, flags, waveSpeedX, waveSpeedY, waveSpeedZ, falloff, highpoint, rollIntensity, rollWave);
	return true;
}

void SprayDecal(AActor *shooter, const char *name)
{
	StandInLog.Record("SprayDecal", shooter, name);
}
