#pragma once
// Hitscans, rails, blasts, puffs, blood and missiles: what attacks ask of the
// world. Until collision, movement and the world's effects exist, each is a
// least version that records its call in StandInLog and answers what
// AttackStandIn holds.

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

// Flags of P_RadiusAttack.
enum ERadiusAttackFlags
{
	RADF_HURTSOURCE = 0x1,
	RADF_NOIMPACTDAMAGE = 0x2, // thrust-only victims are not marked BLASTED
	RADF_SOURCEISSPOT = 0x4,
	RADF_NODAMAGE = 0x8,
	RADF_THRUSTZ = 0x10,
};

// The rail of P_RailAttack, field by field in this order.
struct FRailParams
{
	AActor *source = nullptr;
	int damage = 0;
	double offset_xy = 0;      // sideways
	double offset_z = 0;
	int color1 = 0;
	int color2 = 0;
	double maxdiff = 0;
	int flags = 0;
	PClassActor *puff = nullptr;
	DAngle angleoffset;
	DAngle pitchoffset;
	double distance = 0;
	int duration = 0;
	double sparsity = 0;
	double drift = 0;
	PClassActor *spawnclass = nullptr;
	int SpiralOffset = 0;
	int limit = 0;
};

// A hitscan; the puff it left, or null. victim, when given, receives what was
// hit; actualdamage the damage dealt.
AActor *P_LineAttack(AActor *t1, DAngle angle, double distance, DAngle pitch, int damage, FName damageType,
    PClassActor *pufftype, int flags = 0, FTranslatedLineTarget *victim = nullptr, int *actualdamage = nullptr);
void P_RailAttack(FRailParams *params);
// How many actors lost health.
int P_RadiusAttack(AActor *spot, AActor *source, int damage, int distance, FName damageType, int flags,
    int fulldamagedistance = 0);
bool P_CheckSplash(AActor *self, double distance);
AActor *P_SpawnPuff(AActor *source, PClassActor *pufftype, const DVector3 &pos, DAngle hitdir, DAngle particledir,
    int updown, int flags = 0, AActor *vict = nullptr);
void P_SpawnBlood(const DVector3 &pos, DAngle angle, int damage, AActor *originator);
void P_TraceBleed(int damage, AActor *target, AActor *missile);
// Blood decals around the target in a random direction.
void P_TraceBleed(int damage, AActor *target);
AActor *P_SpawnMissileXYZ(DVector3 pos, AActor *source, AActor *dest, PClassActor *type, bool checkspawn = true,
    AActor *owner = nullptr);
AActor *P_SpawnMissileAngleZSpeed(AActor *source, double z, PClassActor *type, DAngle angle, double vz, double speed,
    AActor *owner = nullptr, bool checkspawn = true);
AActor *P_SpawnPlayerMissile(AActor *source, double x, double y, double z, PClassActor *type, DAngle angle,
    FTranslatedLineTarget *pLineTarget = nullptr, AActor **MissileActor = nullptr, bool nofreeaim = false,
    bool noautoaim = false, int aimflags = 0);
// False when the missile is gone.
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
// Heals; for a non-player the limit is its spawn health, for a player a limit
// of 0 is the pawn's maximum.
bool P_GiveBody(AActor *actor, int num, int max = 0);

// What the least versions answer.
struct FAttackStandIn
{
	AActor *Puff = nullptr;          // P_LineAttack's result
	AActor *PlacedPuff = nullptr;    // its result for a LAF_NOINTERACT shot
	AActor *Victim = nullptr;        // what a line attack or a player's missile aim reports hit
	bool VictimUnlinked = false;     // found through an unlinked portal
	DAngle SourceAngle;              // and its angle from the attacker
	int ActualDamage = 0;
	int RadiusCount = 0;
	AActor *Missile = nullptr;       // of every missile spawn
	DAngle PlayerMissilePitch;       // the source's pitch while P_SpawnPlayerMissile ran
	bool MissileSpawnKept = true;    // P_CheckMissileSpawn
	AActor *Found = nullptr;         // P_RoughMonsterSearch
};
extern FAttackStandIn AttackStandIn;
