#pragma once
// Things spawned by number: the spawn numbers of the specials that spawn
// actors.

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
// skipped.
bool P_Thing_Raise(AActor *thing, AActor *raiser, int nocheck = 0);

// Until raising exists, its least version records its calls in StandInLog
// and answers what ThingStandIn holds.
struct FThingStandIn
{
	bool Raised = true; // P_Thing_Raise
};
extern FThingStandIn ThingStandIn;
// The actors of the class near self (within distance, as the flags choose);
// counting gives their number, otherwise whether the flags' comparison with
// count holds.
int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting);
// Moves caller to an offset from reference (the flags say how); false when
// the new place is blocked.
bool P_Thing_Warp(AActor *caller, AActor *reference, double xofs, double yofs, double zofs, DAngle angle, int flags,
    double heightoffset, double radiusoffset, DAngle pitch);
struct player_t;
// A value of the player's input by number: 0 to 7 the command as sent, 8 to
// 15 as the game adjusted it; 0 for no player.
int P_Thing_CheckInputNum(player_t *p, int inputnum);
