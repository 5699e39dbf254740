#pragma once
// The play-simulation actor: a thinker whose class is described by the actor
// metaclass.

#include <cstdint>

#include "core/memarena.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dthinker.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/r_renderstyle.h"
#include "video/palentry.h"

class AInventory;
class FDecalBase;
class PClassActor;
class VMFunction;
class FStateDefinitions;
struct FState;
struct player_t;
struct sector_t;

// Bits of the first flag word.
enum ActorFlag : uint32_t
{
	MF_SPECIAL = 0x1,          // an item that can be picked up
	MF_NOSECTOR = 0x8,         // not linked into its sector's thing list
	MF_NOBLOCKMAP = 0x10,      // not linked into the blockmap
	MF_COUNTKILL = 0x400000,   // counts toward the level's monster total
	MF_CORPSE = 0x100000,
	MF_COUNTITEM = 0x800000,   // counts toward the level's item total
	MF_FRIENDLY = 0x8000000,
};

// Bits of the third flag word.
enum ActorFlag3 : uint32_t
{
	MF3_ISMONSTER = 0x2000,
};

// Bits of the fifth flag word.
enum ActorFlag5 : uint32_t
{
	MF5_COUNTSECRET = 0x10,    // counts toward the level's secret total
};

// Where an unlinked actor was, so that relinking restores it.
struct FLinkContext
{
};

class AActor : public DThinker
{
	DECLARE_CLASS(AActor, DThinker)
	HAS_OBJECT_POINTERS
public:
	// Actor classes are described by PClassActor.
	static constexpr unsigned MetaClassNum = 1;

	// Leaves the thing-ID hash.
	void OnDestroy() override;

	// The first inventory item of exactly that class, or with subclass of
	// that class or one derived from it; null when there is none.
	AInventory *FindInventory(FName type, bool subclass = false);
	// The health the actor starts with.
	int SpawnHealth() const;

	// Called on a class's defaults once its states are read: resolves them
	// and installs the class's states and labels.
	virtual void Finalize(FStateDefinitions &statedef);
	// The state of a label, or of a label and its sub-label, of the actor's
	// class; without exact, the deepest label found.
	FState *FindState(FName label, bool exact = false) const;
	FState *FindState(FName label, FName sublabel, bool exact = false) const;
	// A predefined name would otherwise pass as the bool of the first form.
	FState *FindState(FName label, ENamedName sublabel, bool exact = false) const
	{
		return FindState(label, FName(sublabel), exact);
	}
	// Whether "Death" has a sub-label with a state.
	bool HasSpecialDeathStates() const;

	// Files the actor in the thing-ID hash under its tid (0 files nothing).
	void AddToHash();
	void RemoveFromHash();

	// Take the actor out of its sector and blockmap links before a change
	// of position or of NOSECTOR and NOBLOCKMAP, and put it back after.
	void UnlinkFromWorld(FLinkContext *ctx);
	void LinkToWorld(FLinkContext *ctx, bool spawningmapthing = false, sector_t *sector = nullptr);

	// Copies every actor field; the object header and the thinker links
	// stay the target's own.
	AActor &operator=(const AActor &other);
	// An empty or null text clears the tag; otherwise the text is stored
	// once in mStringPropertyData.
	void SetTag(const char *text);

	// No initialisers: an actor is constructed over its class's defaults,
	// which they would overwrite. A new actor takes its values from the
	// defaults, or starts zeroed when made with new. The vector, angle and
	// pointer types set themselves to zero, so their defaults stay zero.
	DVector3 pos;                // z is the bottom of the actor
	DAngle angle;
	uint32_t flags;
	uint32_t flags2;
	uint32_t flags3;
	uint32_t flags4;
	uint32_t flags5;
	uint32_t flags6;
	uint32_t flags7;
	uint32_t flags8;
	uint32_t renderflags;
	uint8_t effects;
	uint16_t bounceflags;
	double floorz;
	sector_t *Sector;            // the sector containing pos
	int health;
	player_t *player;            // the controlling player of a player body
	int StartHealth;             // 0: the class default's health
	int tid;                     // thing ID; 0 for none
	AActor *tidnext;             // next actor of the same hash chain
	AActor **tidprevlink;
	TGCPtr<AInventory> Inv;      // first item of the inventory chain
	uint32_t inventoryid;        // an item's number in its owner's chain
	FState *curstate;            // the state the actor is in
	FState *SpawnState;          // the class's "Spawn", "See", "Melee" and "Missile" states
	FState *SeeState;
	FState *MeleeState;
	FState *MissileState;
	// Read and written by name on every actor; native, since Actor has
	// native subclasses and cannot take script fields.
	FName BloodType;             // the blood of hits, of rips and of axe hits
	FName BloodType2;
	FName BloodType3;
	int ExplosionDamage;
	int ExplosionRadius;
	bool DontHurtShooter;
	double DeathHeight;          // the height after dying, and after burning
	double BurnHeight;
	FName DamageType;            // of the damage the actor deals
	FName DamageTypeReceived;    // of the last damage the actor took
	double Gravity;              // factor of the level's gravity
	double meleerange;           // attack ranges
	double meleethreshold;
	double maxtargetrange;
	// What the class properties set, with the widths of the real actor.
	DVector2 Scale;
	DVector3 Vel;
	double Alpha;
	double Speed;
	double FloatSpeed;
	double radius;
	double Height;
	double renderradius;
	double projectilepassheight;
	double CameraHeight;         // -2147483648.0 stands for half of Height
	double RadiusDamageFactor;
	double SelfDamageFactor;
	double StealthAlpha;
	DAngle SpriteAngle;
	DAngle SpriteRotation;
	DAngle VisibleStartAngle;
	DAngle VisibleEndAngle;
	DAngle VisibleStartPitch;
	DAngle VisibleEndPitch;
	double bouncefactor;
	double wallbouncefactor;
	double Friction;
	double pushfactor;
	double MaxDropOffHeight;
	double MaxStepHeight;
	double DamageFactor;
	double DamageMultiply;
	int args[5];
	int WoundHealth;
	int reactiontime;
	int threshold;
	int DefThreshold;
	int PainThreshold;
	int projectileKickback;
	int Mass;
	int bouncecount;
	int activationtype;
	int VisibleToTeam;           // 0 all; else the team number plus one
	int accuracy;
	int stamina;
	int RipperLevel;
	int RipLevelMin;
	int RipLevelMax;
	int DesignatedTeam;          // 255 none
	int PoisonDamage;
	int PoisonDuration;          // -2147483648 selects the older player poisoning
	int PoisonPeriod;
	FName PoisonDamageType;
	FName Species;
	FName PainType;
	FName DeathType;
	int16_t PainChance;
	uint8_t WeaveIndexXY;
	uint8_t WeaveIndexZ;
	uint8_t MinMissileChance;
	uint8_t FloatBobPhase;
	// Until the decal library resolves it, the index of the decal's name.
	FDecalBase *DecalGenerator;
	PClassActor *TeleFogSourceType;
	PClassActor *TeleFogDestType;
	FRenderStyle RenderStyle;
	uint32_t fillcolor;          // stencil colour; its nearest palette index in the top byte
	uint32_t Translation;        // 0 none
	PalEntry BloodColor;
	uint32_t BloodTranslation;
	int Damage;                  // negative: DamageFunction computes it
	VMFunction *DamageFunction;
	FString *tag;                // in mStringPropertyData; null gives the class name
	FSoundID SeeSound;
	FSoundID AttackSound;
	FSoundID PainSound;
	FSoundID DeathSound;
	FSoundID ActiveSound;
	FSoundID UseSound;
	FSoundID BounceSound;
	FSoundID WallBounceSound;
	FSoundID CrushPainSound;

	// Chains of actors by tid & 127.
	static AActor *TIDHash[128];

	// The texts of string properties, one stored copy per distinct text.
	static FSharedStringArena mStringPropertyData;
};

// What an aim or a trace found.
struct FTranslatedLineTarget
{
	AActor *linetarget = nullptr;
	DAngle sourceAngle;       // from the shooter to the target, in the target's portal group
	DAngle attackAngle;
	bool unlinkedPortal = false;
};

// Aim flags of P_AimLineAttack.
enum
{
	AIM_NO_SMART = 1,        // ignore smart aiming
	AIM_CHECK_3D = 2,
	AIM_NONSHOOTABLE = 4,    // also find actors that are not shootable
	AIM_CONVERSATION = 8,
	AIM_NO_FRIENDS = 16,
	AIM_PORTAL_RESTRICT = 32,
};

// Which actor a shot by t1 along the angle within distance would hit goes to
// pLineTarget; returns the pitch to fire at.
DAngle P_AimLineAttack(AActor *t1, DAngle angle, double distance, FTranslatedLineTarget *pLineTarget = nullptr,
    DAngle vrange = DAngle(0.), int flags = 0, AActor *target = nullptr, AActor *friender = nullptr);

// Until the aiming trace exists, P_AimLineAttack finds the actor placed here
// and records how it was asked.
struct FAimStandIn
{
	AActor *Target = nullptr;
	AActor *Source = nullptr;
	DAngle Angle;
	double Distance = 0;
	DAngle VRange;
	int Flags = 0;
};
extern FAimStandIn AimStandIn;

// Until the sector and blockmap links exist, the link calls record here
// what they were asked, in order.
struct FLinkStandIn
{
	struct Call
	{
		AActor *Actor;
		bool Link;          // LinkToWorld, else UnlinkFromWorld
		uint32_t Flags;     // the actor's flags at the call
	};
	TArray<Call> Calls;
};
extern FLinkStandIn LinkStandIn;

// Prints the further details of an actor to the console; null prints nothing.
void PrintMiscActorInfo(AActor *query);
