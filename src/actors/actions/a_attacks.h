#pragma once
// What the attack actions share, and the damage operation that the family
// actions apply to other actors.

#include "core/name.h"

class AActor;
class PClassActor;

constexpr double MISSILERANGE = 32 * 64;
constexpr double PLAYERMISSILERANGE = 8192;
constexpr double DEFMELEERANGE = 64;

// Flags of DamageMatchingActor, as the damage actions take them.
enum EDamageMatchingFlags
{
	DMSS_FOILINVUL = 0x1,
	DMSS_AFFECTARMOR = 0x2,
	DMSS_KILL = 0x4,
	DMSS_NOFACTOR = 0x8,
	DMSS_FOILBUDDHA = 0x10,
	DMSS_NOPROTECT = 0x20,
	DMSS_EXFILTER = 0x40,
	DMSS_EXSPECIES = 0x80,
	DMSS_EITHER = 0x100,
	DMSS_INFLICTORDMGTYPE = 0x200,
};

// Damages (amount above 0) or heals (below 0) the victim when it passes the
// class and species filters.
void DamageMatchingActor(AActor *victim, int amount, FName damagetype, int flags, PClassActor *filter,
    FName species, AActor *inflictor, AActor *source);

// The actor class of that name, or null when the name is no actor class.
PClassActor *ActorClassNamed(FName name);
// The given puff class, or the class named "BulletPuff" when none is given.
PClassActor *PuffOrBulletPuff(PClassActor *pufftype);

// Turns a missile toward the puff of its shot and sends it there at its
// speed; a real puff then becomes the missile's target, master or tracer as
// the three flag values say. A temporary puff is destroyed in every case.
void AimMissileAtPuff(AActor *missile, AActor *puff, bool temporary, int flags, int targetflag, int masterflag,
    int tracerflag);
