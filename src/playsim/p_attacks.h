#pragma once
// Hitscans, rails, blasts, puffs, blood, splashes and missiles: what attacks
// ask of the world.

#include <cstdint>

#include "core/name.h"
#include "core/vectors.h"
#include "playsim/actor.h"

class PClassActor;

// Flags of P_LineAttack.
enum ELineAttackFlags
{
	LAF_ISMELEEATTACK = 0x1,   // the puff's melee behaviour
	LAF_NORANDOMPUFFZ = 0x2,   // no random height offset of the puff
	LAF_NOIMPACTDECAL = 0x4,
	LAF_NOINTERACT = 0x8,      // only place the puff where the shot hits; no damage
	LAF_TARGETISSOURCE = 0x10, // the attacker's target counts as the damage source
};

// The same bits under the hitscan's own names.
enum EHitscanFlags
{
	HIT_MELEE = LAF_ISMELEEATTACK,
	HIT_NO_RANDOM_PUFF_Z = LAF_NORANDOMPUFFZ,
	HIT_NO_DECAL = LAF_NOIMPACTDECAL,
	HIT_NO_INTERACT = LAF_NOINTERACT,
	HIT_TARGET_IS_SOURCE = LAF_TARGETISSOURCE,
};

// Flags of P_SpawnPuff.
enum EPuffFlags
{
	PF_HITTHING = 0x1,
	PF_MELEERANGE = 0x2,
	PF_TEMPORARY = 0x4,    // made only to carry damage or a splash; destroyed again
	PF_HITTHINGBLEED = 0x8,
	PF_NORANDOMZ = 0x10,
};

// Flags of P_RailAttack that the rail itself reads; every flag also goes on
// to the trail.
enum ERailFlags
{
	RAIL_NO_PIERCE = 0x2,
	RAIL_CENTER_Z = 0x10,
	RAIL_NO_RANDOM_PUFF_Z = 0x20,
};

// Flags of P_RadiusAttack.
enum ERadiusAttackFlags
{
	RADF_HURTSOURCE = 0x1,
	RADF_NOIMPACTDAMAGE = 0x2, // thrust-only victims are not marked BLASTED
	RADF_SOURCEISSPOT = 0x4,
	RADF_NODAMAGE = 0x8,
	RADF_THRUSTZ = 0x10,
};

// The same bits under the explosion's own names.
enum ERadiusFlags
{
	RADIUS_HURT_SOURCE = RADF_HURTSOURCE,
	RADIUS_NO_IMPACT = RADF_NOIMPACTDAMAGE,
	RADIUS_SOURCE_IS_SPOT = RADF_SOURCEISSPOT,
	RADIUS_NO_DAMAGE = RADF_NODAMAGE,
	RADIUS_THRUST_Z = RADF_THRUSTZ,
};

// The rail of P_RailAttack, field by field in this order.
struct FRailParams
{
	AActor *source = nullptr;
	int damage = 0;
	double offsetXY = 0;       // sideways, to the right of the firing direction
	double offsetZ = 0;
	int color1 = 0;
	int color2 = 0;
	double maxDiff = 0;
	int flags = 0;
	PClassActor *puff = nullptr; // null: the class named "BulletPuff"
	DAngle angleOffset;
	DAngle pitchOffset;
	double distance = 0;
	int duration = 0;
	double sparsity = 0;
	double trailWander = 0;
	PClassActor *spawnClass = nullptr;
	int spiralOffset = 0;
	int limit = 0;             // the most actors the rail goes through; 0 none
};

// A hitscan; the puff it left, or null. victim, when given, receives what was
// hit; actualdamage the damage dealt.
AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    PClassActor *pufftype, int flags = 0, FTranslatedLineTarget *victim = nullptr, int *actualdamage = nullptr);
// The same with the puff class by name; an unknown name prints a message and
// does nothing.
AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    FName pufftype, int flags = 0, FTranslatedLineTarget *victim = nullptr, int *actualdamage = nullptr);
// The first actor of the masks that a hitscan along the angle and pitch would
// hit; null when none.
AActor *P_LinePickActor(AActor *t1, DAngle angle, double distance, DAngle pitch, uint32_t actorMask,
    uint32_t wallMask);
void P_RailAttack(FRailParams *params);
// How many actors lost health.
int P_RadiusAttack(AActor *spot, AActor *source, int damage, int distance, FName damageType, int flags,
    int fulldamagedistance = 0);
bool P_CheckSplash(AActor *self, double distance);
AActor *P_SpawnPuff(AActor *source, PClassActor *pufftype, const DVector3 &pos, DAngle hitdir, DAngle particledir,
    int updown, int flags = 0, AActor *vict = nullptr);
void P_SpawnBlood(const DVector3 &pos, DAngle angle, int damage, AActor *originator);
// Blood decals on the walls near a bleeding actor: from a point along an
// angle and pitch; from the actor's centre; away from a missile; away from
// the shooter of a hitscan; in a random direction.
void P_TraceBleed(int damage, const DVector3 &pos, AActor *actor, DAngle angle, DAngle pitch);
void P_TraceBleed(int damage, AActor *target, DAngle angle, DAngle pitch);
void P_TraceBleed(int damage, AActor *target, AActor *missile);
void P_TraceBleed(int damage, FTranslatedLineTarget *t, AActor *puff);
void P_TraceBleed(int damage, AActor *target);
// The missile spawns: each plays the launch sound, makes the shooter (or
// owner) the missile's target and gives null when nothing was spawned, and
// the checking ones also when the missile started inside something.
//
// Aimed at dest from pos.
AActor *P_SpawnMissileXYZ(DVector3 pos, AActor *source, AActor *dest, PClassActor *type, bool checkspawn = true,
    AActor *owner = nullptr);
// From 32 above the source's feet (plus its bob), aimed at dest.
AActor *P_SpawnMissile(AActor *source, AActor *dest, PClassActor *type, AActor *owner = nullptr);
AActor *P_SpawnMissileZ(AActor *source, double z, AActor *dest, PClassActor *type);
// The older aim by angle and vertical slope; the missile is returned even
// when its spawn check exploded it.
AActor *P_OldSpawnMissile(AActor *source, AActor *owner, AActor *dest, PClassActor *type);
AActor *P_SpawnMissileAngleZSpeed(AActor *source, double z, PClassActor *type, DAngle angle, double vz, double speed,
    AActor *owner = nullptr, bool checkspawn = true);
// Along the source's own angle, vertically at dest.
AActor *P_SpawnMissileZAimed(AActor *source, double z, AActor *dest, PClassActor *type);
// A missile spawned by another one, continuing its direction.
AActor *P_SpawnSubMissile(AActor *source, PClassActor *type, AActor *target);
// A player's missile with autoaim, offset by (x, y) from the source and z
// above its attack height; MissileActor receives the missile even when its
// spawn check failed.
AActor *P_SpawnPlayerMissile(AActor *source, double x, double y, double z, PClassActor *type, DAngle angle,
    FTranslatedLineTarget *pLineTarget = nullptr, AActor **MissileActor = nullptr, bool nofreeaim = false,
    bool noautoaim = false, int aimflags = 0);
AActor *P_SpawnPlayerMissile(AActor *source, PClassActor *type);
AActor *P_SpawnPlayerMissile(AActor *source, PClassActor *type, DAngle angle,
    FTranslatedLineTarget *pLineTarget = nullptr, AActor **MissileActor = nullptr, bool nofreeaim = false,
    bool noautoaim = false, int aimflags = 0);
// Moves a fresh missile a little ahead and tests where it starts; false
// when it exploded, bounced off or vanished there.
bool P_CheckMissileSpawn(AActor *missile, double maxdist);
// The launch sound of a missile.
void P_PlaySpawnSound(AActor *missile, AActor *spawner);
// Turns a seeker missile toward its tracer, by at most maxTurn degrees and
// by thresh degrees when farther off; false when it has nothing to seek.
bool P_SeekerMissile(AActor *actor, double thresh, double turnMax, bool precise = false, bool usecurspeed = false);
// The turn that faces source toward target: its size in *delta, and 1 when
// it is counter-clockwise, else 0.
int P_FaceMobj(AActor *source, AActor *target, DAngle *delta);
// A monster within distance (in blockmap cells) that the actor may target;
// null when there is none.
AActor *P_RoughMonsterSearch(AActor *mo, int distance, bool onlyseekable = false, bool frontonly = false);
// Checks the blockmap cells around the actor in growing square rings, out to
// distance rings, and returns the first actor check accepts; null when none.
AActor *P_BlockmapSearch(AActor *mo, int distance, AActor *(*check)(AActor *, int, void *), void *params);
// Heals; for a non-player the limit is its spawn health, for a player a limit
// of 0 is the pawn's maximum.
bool P_GiveBody(AActor *actor, int num, int max = 0);
