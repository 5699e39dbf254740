// Until earthquakes shake views, their least versions record their calls
// in StandInLog.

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

void P_SpawnParticle(const DVector3 &pos, const DVector3 &vel, const DVector3 &accel, uint32_t color,
    double startalpha, int lifetime, double size, double fadestep, double sizestep, int flags)
{
	StandInLog.Record("P_SpawnParticle", pos, vel, accel, int(color), startalpha, lifetime, size, fadestep, sizestep,
	    flags);
}
