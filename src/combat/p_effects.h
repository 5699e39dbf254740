#pragma once
// World effects that actions start: earthquakes and sprayed decals.

class AActor;
class FSoundID;

// An earthquake around the actor (or around the actors of the thing ID
// when it is not 0).
bool P_StartQuake(AActor *activator, int tid, int intensity, int duration, int damrad, int tremrad,
    FSoundID quakesfx);
bool P_StartQuakeXYZ(AActor *activator, int tid, int intensityX, int intensityY, int intensityZ, int duration,
    int damrad, int tremrad, FSoundID quakesfx, int flags, double waveSpeedX, double waveSpeedY, double waveSpeedZ,
    int falloff, int highpoint, double rollIntensity, double rollWave);
// Sprays the named decal on the wall in front of the actor.
void SprayDecal(AActor *shooter, const char *name);
// The burst of particles where a leaving player's pawn stood. Until
// particles are drawn, the call is recorded in StandInLog.
void P_DisconnectEffect(AActor *actor);

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "core/vectors.h"

// How smoke trails of rockets and grenades are shown: bit 1 as trail
// actors, bit 2 as particles (the trail actors are then invisible).
EXTERN_CVAR(Int, cl_rockettrails)

// Particle flags that the particle code reads.
enum EParticleFlags
{
	SPF_FULLBRIGHT = 0x1,
	SPF_NOTIMEFREEZE = 0x20,
};

// One particle of the pool; the chains link them by index.
struct particle_t
{
	DVector3 Pos;
	DVector3 Vel;
	DVector3 Acc;
	double size = 0;
	double sizestep = 0;
	float alpha = 0;
	float fadestep = 0;
	int ttl = 0;
	int color = 0; // palette index
	uint16_t tnext = 0; // next of the active list
	uint16_t snext = 0; // next in the subsector's chain
	uint8_t bright = 0;
};

// Ends a particle chain.
constexpr uint16_t NO_PARTICLE = 0xffff;
// The pool, and the first particle of each render subsector's chain.
extern TArray<particle_t> Particles;
extern TArray<uint16_t> ParticlesInSubsec;

// Takes a particle from the pool (nothing when it is empty). A negative
// fadestep becomes 1 / lifetime.
void P_SpawnParticle(const DVector3 &pos, const DVector3 &vel, const DVector3 &accel, uint32_t color,
    double startalpha, int lifetime, double size, double fadestep, double sizestep, int flags = 0);

// Start-up: the particle pool and the effect colours.
void P_InitEffects();
// Returns every particle to the free list.
void P_ClearParticles();
// One tic of every particle: move, fade, grow, and free the expired ones.
void P_ThinkParticles();
// One tic of the actors' own effects (trails of particles).
void P_RunEffects();
// Sorts the active particles into per-subsector chains for the renderer.
void P_FindParticleSubsectors();

class PClassActor;


// Where a ray passed a portal: where it arrived, where it goes on, and its
// unit direction beyond.
struct SPortalHit
{
	DVector3 HitPos;
	DVector3 ContPos;
	DVector3 OutDir;
};

// The trail of a rail from source along the path the portal hits describe.
void P_DrawRailTrail(AActor *source, TArray<SPortalHit> &portalhits, int color1, int color2, double maxdiff,
    int flags, PClassActor *spawnclass, DAngle angle, int duration, double sparsity, double drift,
    int SpiralOffset, DAngle pitch);

// A splash of count particles at pos, spread around angle; kind picks the
// colours (2: blood, in colour). Until splashes are drawn it is recorded in
// StandInLog.
void P_DrawSplash2(int count, const DVector3 &pos, DAngle angle, int updown, int kind, uint32_t color = 0);
