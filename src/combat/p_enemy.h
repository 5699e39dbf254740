#pragma once
// Monster sight, hearing and turning.

#include "combat/p_sight.h"
#include "core/vectors.h"

class AActor;
class AInventory;
class PClassActor;

// Values of AActor::movedir: the eight compass directions counter-clockwise
// from east, then none.
enum dirtype_t
{
	DI_EAST,
	DI_NORTHEAST,
	DI_NORTH,
	DI_NORTHWEST,
	DI_WEST,
	DI_SOUTHWEST,
	DI_SOUTH,
	DI_SOUTHEAST,
	DI_NODIR,
	NUMDIRS
};

// A step of one unit in each direction. The diagonal is 46341/65536, the
// value the fixed-point tables held, so that walks stay on the same spots.
extern const double xspeed[8];
extern const double yspeed[8];
// The reverse of each direction; none stays none.
extern const int opposite[9];
// The diagonal toward an offset, indexed by (dy < 0) * 2 + (dx > 0).
extern const int diags[4];

// One step of a monster in its movedir; true when it moved, floated, or may
// count an activated line as progress.
bool P_Move(AActor *actor);
// P_Move, and on success a new count of steps in this direction.
bool P_TryWalk(AActor *actor);
// Picks a direction toward the goal or target (or away from it) and walks.
void P_NewChaseDir(AActor *actor);
// Picks and walks a direction for the offset (dx, dy).
void P_DoNewChaseDir(AActor *actor, double deltax, double deltay);
// Picks and walks a direction without a target to chase.
void P_RandomChaseDir(AActor *actor);

// Flags of A_Face: which part of the other actor to aim at.
enum
{
	FACE_BOTTOM = 0x1,
	FACE_MIDDLE = 0x2,
	FACE_TOP = 0x4,
};

// Flags of A_Chase (and of A_Wander, which reads the turning ones).
enum
{
	CHASE_FAST = 1,
	CHASE_NOACTIVESOUND = 2,
	CHASE_NIGHTMAREFAST = 4,
	CHASE_RESURRECT = 8,
	CHASE_DONTMOVE = 16,
	CHASE_NORANDOMTURN = 32,
	CHASE_NODIRTURN = 64,
	CHASE_NOPOSTATTACKTURN = 128,
	CHASE_STOPIFBLOCKED = 256,
};

// Flags of A_LookEx.
enum
{
	LOOK_NOSIGHT = 1,
	LOOK_NOSOUND = 2,
	LOOK_NOGOALCHASE = 4,
	LOOK_NOSEESOUND = 8,
	LOOK_LOUDSEESOUND = 16,
	LOOK_NOSTATEJUMP = 32,
};

struct FState;

// The limits of an extended look; scripts see it as "LookExParams" with
// this layout. Distances of 0 and a view angle of 0 are no limit.
struct FLookExParams
{
	double viewAngle;
	double minSeeDist;
	double maxSeeDist;
	double maxHearDist;
	int flags;
	FState *seeState;
};

// Whether looker may notice other: distance limits, field of view, sight.
bool P_IsVisible(AActor *lookee, AActor *other, int allaround, FLookExParams *params);
// The searches for a target; each sets target on success.
bool P_LookForPlayers(AActor *actor, int allaround, FLookExParams *params);
bool P_LookForEnemies(AActor *actor, int allaround, FLookExParams *params);
bool P_LookForTID(AActor *actor, int allaround, FLookExParams *params);
bool P_LookForMonsters(AActor *actor);

// The waiting actions of monsters.
void A_Look(AActor *actor);
void A_LookEx(AActor *actor, int flags, double minseedist, double maxseedist, double maxheardist, double fov,
    FState *seestate);
void A_Look2(AActor *actor);
void A_Wander(AActor *self, int flags = 0);

// One chase step of a woken monster: target upkeep, patrols, attacks and
// a walk toward the target.
void A_DoChase(AActor *actor, bool fastchase, FState *meleestate, FState *missilestate, bool playactive,
    bool nightmarefast, bool dontmove, int flags);
// Raises a corpse ahead of a raiser; with usevilestates the raiser may take
// the heal state of the stock raiser class. Whether one was raised.
bool P_FindCorpseToRaise(AActor *self, bool usevilestates);

// Whether a friend of self stands in its line of fire to its target.
bool P_HitFriend(AActor *self);
// Whether the target is beyond melee reach but nearer than 128, the band of
// some monsters' second melee attack.
bool P_CheckMeleeRange2(AActor *actor);
// Whether the actor fires a missile at its target now.
bool P_CheckMissileRange(AActor *actor);
// Turns self toward its target.
void A_FaceTarget(AActor *self);
// Turns self toward other. A turn limit of 0 is none; a pitch limit above
// 180 leaves the pitch alone and 0 is none.
void A_Face(AActor *self, AActor *other, DAngle max_turn = DAngle(0.), DAngle max_pitch = DAngle(270.),
    DAngle ang_offset = DAngle(0.), DAngle pitch_offset = DAngle(0.), int flags = 0, double z_add = 0);
// Wakes the monsters that hear a noise of target spreading from emitter's
// sector; a splash spares those deaf to splashes, and a maxdist above 0
// limits the monsters (not the sectors) it reaches.
void P_NoiseAlert(AActor *target, AActor *emitter, bool splash = false, double maxdist = 0);
// Drops an item of the class from source by chance (a draw of 0 to 255 at
// most chance; 256 always), with that amount (0 or less: the item's own,
// reduced as dropped items are); the inventory item, or null when nothing
// dropped, the drop was no inventory item or the item took its own action.
AInventory *P_DropItem(AActor *source, PClassActor *type, int dropamount, int chance);
// The alert of a quiet melee weapon around the actor it hit.
void P_DaggerAlert(AActor *target, AActor *emitter);
// Runs the level's boss-death actions once every boss of the actor's kind is
// dead.
void A_BossDeath(AActor *self);
// Makes a dying actor non-blocking and, with drop, drops its items.
void A_Unblock(AActor *self, bool drop);
// Kills every monster (with baddiesOnly, every one that is not friendly);
// the number killed.
int P_Massacre(bool baddiesOnly = false);
