#pragma once
// Thing specials: the operations on actors that line specials, scripts and
// action functions share, and the spawn numbers they name classes by.

#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
class PClass;
class PClassActor;

// Spawn numbers: filled from MAPINFO at start-up, then by the classes'
// own numbers, which win.
extern TMap<int, PClassActor *> SpawnableThings;
// The class of a spawn number; a negative number is a negated name index
// standing for the class of that name. Null for none.
PClassActor *P_GetSpawnableType(int spawnnum);

// Moves the actor to pos when it fits there (with fog at both ends when
// asked); put back and false when it does not.
bool P_MoveThing(AActor *source, const DVector3 &pos, bool fog);
// The first actor with tid (or source when tid is 0) onto the first actor
// with the spot's tid.
bool P_Thing_Move(int tid, AActor *source, int mapspot, bool fog);
// Damages (amount 1 or more, whofor0 the source) or heals up to their spawn
// health the shootable actors with tid, or whofor0 when tid is 0; how many
// there were.
int P_Thing_Damage(int tid, AActor *whofor0, int amount, FName type);
// Sets or adds the velocity; setbob carries it into a player's walking.
void P_Thing_SetVelocity(AActor *actor, const DVector3 &vec, bool add, bool setbob);
// Spawns the class of the spawn number at each spot (the actors with tid,
// or source when tid is 0); true when any stayed. An angle of 1000000
// makes each face like its spot.
bool P_Thing_Spawn(int tid, AActor *source, int type, DAngle angle, bool fog, int newtid);
// Fires the class (by name, or by spawn number without one) from each spot
// at each actor with dest, at forcedest, or along angle; true when any
// counted as fired.
bool P_Thing_Projectile(int tid, AActor *source, int type, const char *type_name, DAngle angle, double speed,
    double vspeed, int dest, AActor *forcedest, int gravity, int newtid, bool leadTarget);

// Leaves a player's current actor and an item held by a living owner alone;
// otherwise takes the actor out of the level's totals and destroys it.
void P_RemoveThing(AActor *actor);
// Revives a dead actor through its raise state, on the raiser's side when
// one is given; false when its place is blocked and the check is not
// skipped. A corpse without a raise state counts as raised.
bool P_Thing_Raise(AActor *thing, AActor *raiser, int nocheck = 0);
// Whether the corpse has a raise state and would fit standing up.
bool P_Thing_CanRaise(AActor *thing);
// Flags of P_Thing_CheckProximity.
enum
{
	NEAR_SUBCLASSES = 0x1,
	NEAR_ATMOST = 0x2,
	NEAR_FLAT = 0x4,
	NEAR_ALSODEAD = 0x8,
	NEAR_ONLYDEAD = 0x10,
	NEAR_EXACTLY = 0x20,
	NEAR_TOTARGET = 0x40,
	NEAR_TOMASTER = 0x80,
	NEAR_TOTRACER = 0x100,
	NEAR_PICKFARTHEST = 0x200,
	NEAR_PICKCLOSEST = 0x400,
	NEAR_ONREFERENCE = 0x800,
	NEAR_NEEDSIGHT = 0x1000,
};

// Flags of P_Thing_Warp.
enum
{
	WARPTO_FIXEDOFFSET = 0x1,
	WARPTO_FIXEDANGLE = 0x2,
	WARPTO_CALLERANGLE = 0x4,
	WARPTO_NOTEST = 0x8,
	WARPTO_KEEPPREV = 0x10,
	WARPTO_SHIFTPREV = 0x20,
	WARPTO_COPYPREV = 0x40,
	WARPTO_HALT = 0x80,
	WARPTO_FLOORZ = 0x100,
	WARPTO_TRYONLY = 0x200,
	WARPTO_MAPCOORDS = 0x400,
	WARPTO_ADDBOB = 0x800,
	WARPTO_SWAPACTORS = 0x1000,
	WARPTO_TAKEVELOCITY = 0x4000,
	WARPTO_TAKEPITCH = 0x8000,
};

// The actors of the class near self (within distance, as the flags choose);
// counting gives their number, otherwise whether the flags' comparison with
// count holds.
int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting = false);
// Moves caller to an offset from reference (the flags say how); false when
// the new place is blocked.
bool P_Thing_Warp(AActor *caller, AActor *reference, double xofs, double yofs, double zofs, DAngle angle, int flags,
    double heightoffset, double radiusoffset, DAngle pitch);
struct player_t;
// A value of the player's input by number: 0 to 7 the command as sent, 8 to
// 15 as the game adjusted it; 0 for no player.
int P_Thing_CheckInputNum(player_t *p, int inputnum);
