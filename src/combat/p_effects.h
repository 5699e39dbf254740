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
// The burst of particles where a leaving player's pawn stood.
void P_DisconnectEffect(AActor *actor);

#include <cstdint>

#include "combat/p_particles.h"
#include "console/c_cvars.h"
#include "core/tarray.h"
#include "core/vectors.h"

// How smoke trails of rockets and grenades are shown: bit 1 as trail
// actors, bit 2 as particles (the trail actors are then invisible).
EXTERN_CVAR(Int, cl_rockettrails)

// One tic of the actors' own effects: rocket and grenade trails, fountains
// and respawn sparkles, for the actors the console player's camera may see.
void P_RunEffects();
// The effects of the FX_* bits given, and the actor's fountain.
void P_RunEffect(AActor *actor, int effects);
// Sparks (kind 1; other kinds make nothing).
void P_DrawSplash(int count, const DVector3 &pos, DAngle angle, int kind);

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

// A splash of count particles at pos, spread around angle. updown 0
// spreads them above and below pos, 2 only above, others inverted; kind
// picks the colours: 0 blood, 1 and 2 greys, any other value is itself a
// colour.
void P_DrawSplash2(int count, const DVector3 &pos, DAngle angle, int updown, int kind);
