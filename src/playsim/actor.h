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
#include "textures/textures.h"
#include "core/palentry.h"
#include "video/r_renderstyle.h"

class AInventory;
class FDecalBase;
class FSerializer;
class FStateDefinitions;
struct FCalvurDialogueNode;
class PClassActor;
class VMFunction;
struct FBlockNode;
struct FDropItem;
struct FState;
struct line_t;
struct msecnode_t;
struct player_t;
struct portnode_t;
struct sector_t;
struct secplane_t;
struct subsector_t;
struct visstyle_t;

// The flag words. Savegames store them as numbers, so every bit keeps its
// value; class definitions and scripts reach them by the names after the
// prefix.
enum ActorFlag : uint32_t
{
	MF_SPECIAL = 0x1,
	MF_SOLID = 0x2,
	MF_SHOOTABLE = 0x4,
	MF_NOSECTOR = 0x8,
	MF_NOBLOCKMAP = 0x10,
	MF_AMBUSH = 0x20,
	MF_JUSTHIT = 0x40,
	MF_JUSTATTACKED = 0x80,
	MF_SPAWNCEILING = 0x100,
	MF_NOGRAVITY = 0x200,
	MF_DROPOFF = 0x400,
	MF_PICKUP = 0x800,
	MF_NOCLIP = 0x1000,
	MF_INCHASE = 0x2000,
	MF_FLOAT = 0x4000,
	MF_TELEPORT = 0x8000,
	MF_MISSILE = 0x10000,
	MF_DROPPED = 0x20000,
	MF_SHADOW = 0x40000,
	MF_NOBLOOD = 0x80000,
	MF_CORPSE = 0x100000,
	MF_INFLOAT = 0x200000,
	MF_COUNTKILL = 0x400000,
	MF_COUNTITEM = 0x800000,
	MF_SKULLFLY = 0x1000000,
	MF_NOTDMATCH = 0x2000000,
	MF_SPAWNSOUNDSOURCE = 0x4000000,
	MF_FRIENDLY = 0x8000000,
	MF_UNMORPHED = 0x10000000,
	MF_NOLIFTDROP = 0x20000000,
	MF_STEALTH = 0x40000000,
	MF_ICECORPSE = 0x80000000,
};

enum ActorFlag2 : uint32_t
{
	MF2_DONTREFLECT = 0x1,
	MF2_WINDTHRUST = 0x2,
	MF2_DONTSEEKINVISIBLE = 0x4,
	MF2_BLASTED = 0x8,
	MF2_FLY = 0x10,
	MF2_FLOORCLIP = 0x20,
	MF2_SPAWNFLOAT = 0x40,
	MF2_NOTELEPORT = 0x80,
	MF2_RIPPER = 0x100,
	MF2_PUSHABLE = 0x200,
	MF2_SLIDESONWALLS = 0x400,
	MF2_ONMOBJ = 0x800,
	MF2_CANPASS = 0x1000,
	MF2_CANNOTPUSH = 0x2000,
	MF2_THRUGHOST = 0x4000,
	MF2_BOSS = 0x8000,
	MF2_DONTTRANSLATE = 0x10000,
	MF2_NODAMAGETHRUST = 0x20000,
	MF2_TELESTOMP = 0x40000,
	MF2_FLOATBOB = 0x80000,
	MF2_THRUACTORS = 0x100000,
	MF2_ACTIVATEIMPACT = 0x200000,
	MF2_CANPUSHWALLS = 0x400000,
	MF2_ACTIVATEMCROSS = 0x800000,
	MF2_ACTIVATEPCROSS = 0x1000000,
	MF2_CANTLEAVEFLOORPIC = 0x2000000,
	MF2_NONSHOOTABLE = 0x4000000,
	MF2_INVULNERABLE = 0x8000000,
	MF2_DORMANT = 0x10000000,
	MF2_ARGSDEFINED = 0x20000000,
	MF2_SEEKERMISSILE = 0x40000000,
	MF2_REFLECTIVE = 0x80000000,
};

enum ActorFlag3 : uint32_t
{
	MF3_FLOORHUGGER = 0x1,
	MF3_CEILINGHUGGER = 0x2,
	MF3_NORADIUSDMG = 0x4,
	MF3_GHOST = 0x8,
	MF3_ALWAYSPUFF = 0x10,
	MF3_SPECIALFLOORCLIP = 0x20,
	MF3_DONTSPLASH = 0x40,
	MF3_NOSIGHTCHECK = 0x80,
	MF3_DONTOVERLAP = 0x100,
	MF3_DONTMORPH = 0x200,
	MF3_DONTSQUASH = 0x400,
	MF3_EXPLOCOUNT = 0x800,
	MF3_FULLVOLACTIVE = 0x1000,
	MF3_ISMONSTER = 0x2000,
	MF3_SKYEXPLODE = 0x4000,
	MF3_STAYMORPHED = 0x8000,
	MF3_DONTBLAST = 0x10000,
	MF3_CANBLAST = 0x20000,
	MF3_NOTARGET = 0x40000,
	MF3_DONTGIB = 0x80000,
	MF3_NOBLOCKMONST = 0x100000,
	MF3_CRASHED = 0x200000,
	MF3_FULLVOLDEATH = 0x400000,
	MF3_AVOIDMELEE = 0x800000,
	MF3_SCREENSEEKER = 0x1000000,
	MF3_FOILINVUL = 0x2000000,
	MF3_NOTELEOTHER = 0x4000000,
	MF3_BLOODLESSIMPACT = 0x8000000,
	MF3_NOEXPLODEFLOOR = 0x10000000,
	MF3_WARNBOT = 0x20000000,
	MF3_PUFFONACTORS = 0x40000000,
	MF3_HUNTPLAYERS = 0x80000000,
};

enum ActorFlag4 : uint32_t
{
	MF4_NOHATEPLAYERS = 0x1,
	MF4_QUICKTORETALIATE = 0x2,
	MF4_NOICEDEATH = 0x4,
	MF4_BOSSDEATH = 0x8,
	MF4_RANDOMIZE = 0x10,
	MF4_NOSKIN = 0x20,
	MF4_FIXMAPTHINGPOS = 0x40,
	MF4_ACTLIKEBRIDGE = 0x80,
	MF4_CALVURDAMAGE = 0x100,
	MF4_CANUSEWALLS = 0x200,
	MF4_MISSILEMORE = 0x400,
	MF4_MISSILEEVENMORE = 0x800,
	MF4_FORCERADIUSDMG = 0x1000,
	MF4_DONTFALL = 0x2000,
	MF4_SEESDAGGERS = 0x4000,
	MF4_INCOMBAT = 0x8000,
	MF4_LOOKALLAROUND = 0x10000,
	MF4_STANDSTILL = 0x20000,
	MF4_SPECTRAL = 0x40000,
	MF4_SCROLLMOVE = 0x80000,
	MF4_NOSPLASHALERT = 0x100000,
	MF4_SYNCHRONIZED = 0x200000,
	MF4_NOTARGETSWITCH = 0x400000,
	MF4_VFRICTION = 0x800000,
	MF4_DONTHARMCLASS = 0x1000000,
	MF4_SHIELDREFLECT = 0x2000000,
	MF4_DEFLECT = 0x4000000,
	MF4_ALLOWPARTICLES = 0x8000000,
	MF4_NOEXTREMEDEATH = 0x10000000,
	MF4_EXTREMEDEATH = 0x20000000,
	MF4_FRIGHTENED = 0x40000000,
	MF4_BOSSSPAWNED = 0x80000000,
	MF4_DONTHURTSPECIES = 0x1000000, // the older name of DONTHARMCLASS
};

enum ActorFlag5 : uint32_t
{
	MF5_DONTDRAIN = 0x1,
	MF5_GETOWNER = 0x2,
	MF5_NODROPOFF = 0x4,
	MF5_NOFORWARDFALL = 0x8,
	MF5_COUNTSECRET = 0x10,
	MF5_AVOIDINGDROPOFF = 0x20,
	MF5_NODAMAGE = 0x40,
	MF5_CHASEGOAL = 0x80,
	MF5_BLOODSPLATTER = 0x100,
	MF5_OLDRADIUSDMG = 0x200,
	MF5_DEHEXPLOSION = 0x400,
	MF5_PIERCEARMOR = 0x800,
	MF5_NOBLOODDECALS = 0x1000,
	MF5_USESPECIAL = 0x2000,
	MF5_NOPAIN = 0x4000,
	MF5_ALWAYSFAST = 0x8000,
	MF5_NEVERFAST = 0x10000,
	MF5_ALWAYSRESPAWN = 0x20000,
	MF5_NEVERRESPAWN = 0x40000,
	MF5_DONTRIP = 0x80000,
	MF5_NOINFIGHTING = 0x100000,
	MF5_NOINTERACTION = 0x200000,
	MF5_NOTIMEFREEZE = 0x400000,
	MF5_PUFFGETSOWNER = 0x800000,
	MF5_SPECIALFIREDAMAGE = 0x1000000,
	MF5_SUMMONEDMONSTER = 0x2000000,
	MF5_NOVERTICALMELEERANGE = 0x4000000,
	MF5_BRIGHT = 0x8000000,
	MF5_CANTSEEK = 0x10000000,
	MF5_INCONVERSATION = 0x20000000,
	MF5_PAINLESS = 0x40000000,
	MF5_MOVEWITHSECTOR = 0x80000000,
};

enum ActorFlag6 : uint32_t
{
	MF6_NOBOSSRIP = 0x1,
	MF6_THRUSPECIES = 0x2,
	MF6_MTHRUSPECIES = 0x4,
	MF6_FORCEPAIN = 0x8,
	MF6_NOFEAR = 0x10,
	MF6_BUMPSPECIAL = 0x20,
	MF6_DONTHARMSPECIES = 0x40,
	MF6_STEPMISSILE = 0x80,
	MF6_NOTELEFRAG = 0x100,
	MF6_TOUCHY = 0x200,
	MF6_CANJUMP = 0x400,
	MF6_JUMPDOWN = 0x800,
	MF6_VULNERABLE = 0x1000,
	MF6_ARMED = 0x2000,
	MF6_FALLING = 0x4000,
	MF6_LINEDONE = 0x8000,
	MF6_NOTRIGGER = 0x10000,
	MF6_SHATTERING = 0x20000,
	MF6_KILLED = 0x40000,
	MF6_BLOCKEDBYSOLIDACTORS = 0x80000,
	MF6_ADDITIVEPOISONDAMAGE = 0x100000,
	MF6_ADDITIVEPOISONDURATION = 0x200000,
	MF6_NOMENU = 0x400000,
	MF6_BOSSCUBE = 0x800000,
	MF6_SEEINVISIBLE = 0x1000000,
	MF6_DONTCORPSE = 0x2000000,
	MF6_POISONALWAYS = 0x4000000,
	MF6_DOHARMSPECIES = 0x8000000,
	MF6_INTRYMOVE = 0x10000000,
	MF6_NOTAUTOAIMED = 0x20000000,
	MF6_NOTONAUTOMAP = 0x40000000,
	MF6_RELATIVETOFLOOR = 0x80000000,
};

enum ActorFlag7 : uint32_t
{
	MF7_NEVERTARGET = 0x1,
	MF7_NOTELESTOMP = 0x2,
	MF7_ALWAYSTELEFRAG = 0x4,
	MF7_HANDLENODELAY = 0x8,
	MF7_WEAPONSPAWN = 0x10,
	MF7_HARMFRIENDS = 0x20,
	MF7_BUDDHA = 0x40,
	MF7_FOILBUDDHA = 0x80,
	MF7_DONTTHRUST = 0x100,
	MF7_ALLOWPAIN = 0x200,
	MF7_CAUSEPAIN = 0x400,
	MF7_THRUREFLECT = 0x800,
	MF7_MIRRORREFLECT = 0x1000,
	MF7_AIMREFLECT = 0x2000,
	MF7_HITTARGET = 0x4000,
	MF7_HITMASTER = 0x8000,
	MF7_HITTRACER = 0x10000,
	MF7_FLYCHEAT = 0x20000,
	MF7_NODECAL = 0x40000,
	MF7_FORCEDECAL = 0x80000,
	MF7_LAXTELEFRAGDMG = 0x100000,
	MF7_ICESHATTER = 0x200000,
	MF7_ALLOWTHRUFLAGS = 0x400000,
	MF7_USEKILLSCRIPTS = 0x800000,
	MF7_NOKILLSCRIPTS = 0x1000000,
	MF7_SPRITEANGLE = 0x2000000,
	MF7_SMASHABLE = 0x4000000,
	MF7_NOSHIELDREFLECT = 0x8000000,
	MF7_FORCEZERORADIUSDMG = 0x10000000,
	MF7_NOINFIGHTSPECIES = 0x20000000,
	MF7_FORCEINFIGHTING = 0x40000000,
};

enum ActorFlag8 : uint32_t
{
	MF8_FRIGHTENING = 0x1,
	MF8_CARRYPENDING = 0x2,       // no script name: scrolling still to apply
};

enum ActorRenderFlag : uint32_t
{
	RF_XFLIP = 0x1,
	RF_YFLIP = 0x2,
	RF_WALLSPRITE = 0x1000,
	RF_FLATSPRITE = 0x2000,
	RF_INVISIBLE = 0x8000,
	RF_FORCEYBILLBOARD = 0x10000,
	RF_FORCEXYBILLBOARD = 0x20000,
	RF_ROLLSPRITE = 0x40000,
	RF_DONTFLIP = 0x80000,
	RF_ROLLCENTER = 0x100000,
	RF_MASKROTATION = 0x200000,
	RF_ABSMASKANGLE = 0x400000,
	RF_ABSMASKPITCH = 0x800000,
	RF_INTERPOLATEANGLES = 0x1000000,
	RF_DONTINTERPOLATE = 0x4000000,
	RF_FULLBRIGHT = 0x10,         // no script name: the state's bright flag
};

enum ActorBounceFlag : uint16_t
{
	BOUNCE_BOUNCEONWALLS = 0x1,
	BOUNCE_BOUNCEONFLOORS = 0x2,
	BOUNCE_BOUNCEONCEILINGS = 0x4,
	BOUNCE_ALLOWBOUNCEONACTORS = 0x8,
	BOUNCE_BOUNCEONACTORS = 0x10,
	BOUNCE_BOUNCEAUTOOFF = 0x20,
	BOUNCE_BOUNCELIKEVALTRIN = 0x40,
	BOUNCE_NOWALLBOUNCESND = 0x100,
	BOUNCE_NOBOUNCESOUND = 0x200,
	BOUNCE_EXPLODEONWATER = 0x400,
	BOUNCE_CANBOUNCEWATER = 0x800,
	BOUNCE_MBFBOUNCER = 0x1000,
	BOUNCE_BOUNCEAUTOOFFFLOORONLY = 0x2000,
	BOUNCE_USEBOUNCESTATE = 0x4000,
	BOUNCE_DONTBOUNCEONSHOOTABLES = 0x8000,
};

enum ActorFX : uint8_t
{
	FX_ROCKETTRAIL = 0x1,
	FX_GRENADETRAIL = 0x2,
	FX_RESPAWNINVUL = 0x20,
	FX_VISIBILITYPULSE = 0x40,
};

// How AActor::StaticSpawn treats replacements.
enum replace_t
{
	NO_REPLACE = 0,
	ALLOW_REPLACE = 1,
};

// Special heights for StaticSpawn, compared exactly: on the floor, hanging
// from the ceiling, or at a random height between them.
constexpr double ZPOS_FLOOR = -2147483648.0;
constexpr double ZPOS_CEILING = 2147483647.0;
constexpr double ZPOS_RANDOM = 2147483646.0;

// The node lists an unlink hands to the following link, so that relinking
// reuses the nodes of the sectors still touched.
struct FLinkContext
{
	msecnode_t *sectorlist = nullptr;  // the touching sectors
	msecnode_t *renderlist = nullptr;  // the sectors within the render radius
};

class AActor : public DThinker
{
	DECLARE_CLASS(AActor, DThinker)
	HAS_OBJECT_POINTERS
public:
	// Actor classes are described by PClassActor.
	static constexpr unsigned MetaClassNum = 1;

	// In the default status list, and nothing more: every field comes from
	// the class's defaults, over which the constructor runs.
	AActor();
	// Copy the field block from snext to the last field; the object header
	// and the thinker links stay the object's own.
	AActor(const AActor &other);
	AActor &operator=(const AActor &other);

	// Virtual operations, in slot order after those of DObject and DThinker.
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;
	void PostBeginPlay() override;
	void CallPostBeginPlay() override;
	void PostSerialize() override;
	// Called on a class's defaults once its states are read: resolves them
	// and installs the class's states and labels.
	virtual void Finalize(FStateDefinitions &statedef);
	virtual void BeginPlay();
	virtual void MarkPrecacheSounds() const;
	virtual void Activate(AActor *activator);
	virtual void Deactivate(AActor *activator);
	virtual void Die(AActor *source, AActor *inflictor, int dmgflags);
	virtual int DoSpecialDamage(AActor *target, int damage, FName damagetype);
	// The type may be changed for the caller.
	virtual int TakeSpecialDamage(AActor *inflictor, AActor *source, int damage, FName &damagetype);
	virtual bool Slam(AActor *victim);
	virtual void Touch(AActor *toucher);
	virtual void AddInventory(AInventory *item);
	virtual void RemoveInventory(AInventory *item);
	virtual bool TakeInventory(PClassActor *itemclass, int amount, bool fromdecorate = false,
	    bool notakeinfinite = false);
	virtual bool UseInventory(AInventory *item);
	// Drops amt of the item into the world (-1: the item's drop amount);
	// the dropped item, or null.
	AInventory *DropInventory(AInventory *item, int amt = -1);
	virtual bool Grind(bool items);
	virtual void SetOrigin(double x, double y, double z, bool moving);
	virtual void SplashCheck();
	virtual bool UpdateWaterLevel(bool splash = true);

	void SetOrigin(const DVector3 &npos, bool moving) { SetOrigin(npos.X, npos.Y, npos.Z, moving); }

	// The operations a script class may override: its function of the
	// name when it has one, else the native operation.
	void CallTouch(AActor *toucher);
	bool CallSlam(AActor *victim);
	void CallBeginPlay();
	void CallActivate(AActor *activator);
	void CallDeactivate(AActor *activator);
	int CallDoSpecialDamage(AActor *target, int damage, FName damagetype);
	// The type may be changed for the caller.
	int CallTakeSpecialDamage(AActor *inflictor, AActor *source, int damage, FName &damagetype);
	void CallDie(AActor *source, AActor *inflictor, int dmgflags = 0);
	int GetGibHealth();
	// -1: no special handling of the hit.
	int SpecialMissileHit(AActor *victim);
	PClassActor *GetBloodType(int kind = 0);

	// An actor of the class (of its replacement with ALLOW_REPLACE) at pos;
	// null when nothing was spawned.
	static AActor *StaticSpawn(PClassActor *type, const DVector3 &pos, replace_t allowreplacement,
	    bool SpawningMapThing = false);
	// The state machine. SetState enters a state and runs the zero-tic
	// states after it with their actions; false when the actor was
	// destroyed on the way.
	bool SetState(FState *newstate, bool skipactions = false);
	// "Idle", or the spawn state.
	bool SetIdle(bool skipactions = false);
	// Runs a no-delay first state's action once; false when destroyed.
	bool CheckNoDelay();
	// How long this actor stays in the state.
	int GetTics(FState *state);
	bool isFast();
	bool isSlow();
	// Whether target is reached from start through states that each continue
	// with the one stored after them.
	static bool InStateSequence(FState *newstate, FState *basestate);
	// 0 greets, 1 agrees, 2 refuses, when the class has the state.
	void ConversationAnimation(int animnum);
	// The last steps for an actor made from a map thing.
	void LevelSpawned();
	void HandleSpawnFlags();
	// The foot clip of the shallowest liquid floor the actor stands on.
	void AdjustFloorClip();
	// Enters the crash state of a corpse that reached the floor, once.
	void Crash();
	// This missile bounces off thing: true when it explodes instead, else
	// the angle it leaves at is adjusted in place.
	bool AdjustReflectionAngle(AActor *thing, DAngle &reflectangle);
	// The vertical bob offset at a fraction of the tic.
	double GetBobOffset(double ticfrac = 0) const;
	// ((random & mask) + add) times the damage, or the damage function's result.
	int GetMissileDamage(int mask, int add);
	// Out of the level's kill, item and secret totals, with the flags that count.
	void ClearCounters();
	FName GetSpecies();
	// Whether the target is within melee reach.
	bool CheckMeleeRange();
	// The chance part of the missile decision at that distance (already less
	// 64, and 128 more without a melee attack).
	bool SuggestMissileAttack(double dist);

	// Health and damage helpers.
	// The "Raise" state when the corpse may be raised, else null.
	FState *GetRaiseState();
	void Revive();
	// Kills the actor with the massacre damage; false when already dead or
	// when the damage stops having an effect.
	bool Massacre();
	// The damage after the actor's damage factor and its class's factors.
	int ApplyDamageFactor(FName type, int damage) const;
	void Howl();
	void PlayActiveSound();
	// Back to the spawn spot: at SpawnPoint, its z the height above the
	// floor there.
	void RestoreSpecialPosition();
	// rgb with the nearest palette index in the top byte.
	void SetShade(uint32_t rgb);
	void SetShade(int r, int g, int b);
	void SetPitch(DAngle p, bool interpolate, bool alwaysclamp = false);
	void SetAngle(DAngle a, bool interpolate);
	void SetRoll(DAngle r, bool interpolate);
	// "" restores the class's translation; unknown names change nothing.
	void SetTranslation(FName trname);

	// Relations. A team number of 255 is no team.
	int GetTeam();
	bool IsTeammate(AActor *other);
	bool IsFriend(AActor *other);
	bool IsHostile(AActor *other);
	// Whether the actor may turn against other after other hurt it.
	bool OkayToSwitchTarget(AActor *other);
	// Whether the actor, on behalf of its owner, may attack candidate.
	bool IsOkayToAttack(AActor *candidate);
	void CopyFriendliness(AActor *other, bool taketarget, bool refillhealth);
	// Whether the actor stands for the player's own view.
	bool CheckLocalView(int playernum) const;
	// Visibility to the console player's camera.
	bool IsVisibleToPlayer() const;
	bool IsInsideVisibleAngles() const;
	// Whether a seeker may home on target.
	bool CanSeek(AActor *target) const;

	// Leaves the whole inventory chain and destroys every item of it.
	void DestroyAllInventory();
	// Depletes or destroys every item but the undroppable ones; a player
	// is left without weapons.
	void ClearInventory();
	// Takes over other's whole inventory chain, leaving other without one.
	void ObtainInventory(AActor *other);
	// The first inventory item of exactly that class, or with subclass of
	// that class or one derived from it; null when there is none, for a
	// null class, and for a name that is no actor class.
	AInventory *FindInventory(PClassActor *type, bool subclass = false);
	AInventory *FindInventory(FName type, bool subclass = false);
	// The first item that belongs in the inventory bar.
	AInventory *FirstInv();
	// A new item of the class offered to this actor; null when refused.
	AInventory *GiveInventoryType(PClassActor *type);
	bool GiveAmmo(PClassActor *type, int amount);
	// As a cheat, the amount is limited to what may be carried.
	bool GiveInventory(PClassActor *type, int amount, bool givecheat = false);
	// The damage left after each item in chain order had its say.
	int AbsorbDamage(int damage, FName dmgtype);
	int GetModifiedDamage(FName damagetype, int damage, bool passive);
	// The items change how the weapon sprite is drawn, last item first.
	void AlterWeaponSprite(visstyle_t *vis);
	// The health the actor starts with.
	int SpawnHealth() const;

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
	FDropItem *GetDropItems() const;

	// The display name: the tag (a "$" key looked up in the string table),
	// else def, else the class name.
	const char *GetTag(const char *def = nullptr) const;
	// Null or "" clears the tag.
	void SetTag(const char *text);
	double GetCameraHeight() const;
	bool IsSentient() const;

	// Geometry, as seen from this actor's portal group unless absolute.
	double Distance2D(AActor *other, bool absolute = false) const;
	DAngle AngleTo(AActor *other, bool absolute = false) const;
	DVector3 PosRelative(int group) const;
	DVector3 PosRelative(const sector_t *sec) const;
	DVector3 PosRelative(const AActor *other) const;
	void VelFromAngle(double speed);
	void Thrust(DAngle angle, double speed);

	// The thing-ID hash: AddToHash files the actor under its tid (0 files
	// nothing); RemoveFromHash takes it out and sets tid to 0.
	void AddToHash();
	void RemoveFromHash();
	static void ClearTIDHashes();

	// Take the actor out of its sector and blockmap links before a change
	// of position or of NOSECTOR and NOBLOCKMAP, and put it back after.
	void UnlinkFromWorld(FLinkContext *ctx = nullptr);
	void LinkToWorld(FLinkContext *ctx = nullptr, bool spawningmapthing = false, sector_t *sector = nullptr);
	// Moves a map thing standing on a line off it; true when it moved.
	bool FixMapthingPos();
	// The sectors beyond linked sector portals and the line portals through
	// which the actor must also be drawn.
	void UpdateRenderSectorList();
	void ClearRenderSectorList();
	void ClearRenderLineList();
	// Sector-portal planes: where the actor would really be with its z
	// raised by byoffset, through the linked ceiling (or floor) portals it
	// passes, with that spot's sector; the actor is not changed.
	DVector3 GetPortalTransition(double byoffset, sector_t **pSector = nullptr);
	// Moves the actor through the portal planes its z has passed; islinked:
	// it is linked into the world and is relinked.
	void CheckPortalTransition(bool islinked = true);
	// The sector actions and 3D-floor hits after the actor left oldsec.
	void CheckSectorTransition(sector_t *oldsec);
	// Missile bounces off a floor or ceiling plane; true when the missile
	// is gone or exploded.
	bool FloorBounceMissile(secplane_t &plane);
	void PlayBounceSound(bool onfloor);

	// No initialisers: an actor is constructed over its class's defaults,
	// which they would overwrite. The vector, angle and pointer types set
	// themselves to zero, so their defaults stay zero. The order and widths
	// are the script layout; copying defaults copies this block at once.
	AActor *snext;                 // next in the sector's thing list
	AActor **sprevlink;
	DVector3 pos;                  // z is the bottom of the actor
	DAngle SpriteAngle;
	DAngle SpriteRotation;
	// Kept together: the (pitch, yaw, roll) triple.
	DAngle pitch;
	DAngle angle;
	DAngle roll;
	DVector2 Scale;
	double Alpha;
	int sprite;
	uint8_t frame;
	uint8_t effects;
	uint8_t fountaincolor;
	FRenderStyle RenderStyle;
	FTextureID picnum;             // drawn instead of the sprite when valid
	uint32_t fillcolor;            // stencil colour; palette index in the top byte
	uint32_t Translation;
	uint32_t renderflags;
	uint32_t flags;
	uint32_t flags2;
	uint32_t flags3;
	uint32_t flags4;
	uint32_t flags5;
	uint32_t flags6;
	uint32_t flags7;
	uint32_t flags8;
	double Floorclip;
	double radius;
	double Height;
	DAngle VisibleStartAngle;
	DAngle VisibleStartPitch;
	DAngle VisibleEndAngle;
	DAngle VisibleEndPitch;
	DVector3 RenderListPos;        // where the render lists were last built
	int validcount;                // the renderer's mark: already walked this pass
	DVector3 Vel;
	double Speed;
	double FloatSpeed;
	FBlockNode *BlockLinks;
	sector_t *Sector;              // the sector containing pos ("CurSector")
	subsector_t *subsector;
	double floorz;
	double ceilingz;
	double dropoffz;
	sector_t *floorsector;
	FTextureID floorpic;
	int floorterrain;              // negative: ask the sector
	sector_t *ceilingsector;
	FTextureID ceilingpic;
	double renderradius;
	double projectilepassheight;
	double CameraHeight;           // -2147483648.0 stands for half of Height
	double RadiusDamageFactor;
	double SelfDamageFactor;
	double StealthAlpha;
	int WoundHealth;
	int tics;                      // -1: forever
	FState *curstate;
	int Damage;                    // negative: DamageFunction computes it
	VMFunction *DamageFunction;
	int projectileKickback;
	int VisibleToTeam;             // 0 all; else the team number plus one
	int special1;
	int special2;
	double specialf1;
	double specialf2;
	int weaponspecial;
	int health;
	uint8_t movedir;
	int8_t visdir;
	int16_t movecount;
	int16_t strafecount;
	TGCPtr<AActor> target;         // for a missile, its shooter
	TGCPtr<AActor> lastenemy;
	TGCPtr<AActor> LastHeard;
	int reactiontime;
	int threshold;
	int DefThreshold;
	player_t *player;              // the controlling player of a player body
	TGCPtr<AActor> LastLookActor;
	DVector3 SpawnPoint;           // z is the height above the floor
	uint16_t SpawnAngle;
	int StartHealth;               // 0: the class default's health
	uint8_t WeaveIndexXY;
	uint8_t WeaveIndexZ;
	int skillrespawncount;
	int TIDtoHate;
	FName Species;                 // None: not determined yet
	TGCPtr<AActor> alternative;    // the other body of a morphed actor
	TGCPtr<AActor> tracer;
	TGCPtr<AActor> master;
	int tid;                       // thing ID; 0 for none
	int special;
	int args[5];
	int accuracy;
	int stamina;
	AActor *tidnext;               // next actor of the same hash chain
	AActor **tidprevlink;          // what points at this actor in its chain
	TGCPtr<AActor> goal;
	int waterlevel;
	uint8_t prevwaterlevel;
	uint8_t MinMissileChance;
	int8_t LastLookPlayerNumber;
	uint16_t bounceflags;
	uint32_t SpawnFlags;
	double meleerange;
	double meleethreshold;
	double maxtargetrange;
	double bouncefactor;
	double wallbouncefactor;
	int bouncecount;
	double Gravity;                // factor of the level's gravity
	double Friction;
	int FastChaseStrafeCount;
	double pushfactor;
	int lastpush;
	int activationtype;
	int lastbump;
	int Score;
	FString *tag;                  // in mStringPropertyData; null: the class name
	int DesignatedTeam;            // 255 none
	AActor *BlockingMobj;          // not traced
	line_t *BlockingLine;
	int PoisonDamage;
	FName PoisonDamageType;
	int PoisonDuration;            // -2147483648 selects the older player poisoning
	int PoisonPeriod;
	int PoisonDamageReceived;
	FName PoisonDamageTypeReceived;
	int PoisonDurationReceived;
	int PoisonPeriodReceived;
	TGCPtr<AActor> Poisoner;
	msecnode_t *touchingSectors;
	msecnode_t *renderSectors;
	portnode_t *renderLinePortals;
	msecnode_t *touchingSectorPortals;
	TGCPtr<AInventory> Inv;        // first item of the inventory chain
	uint32_t inventoryid;          // given to the next item added
	uint8_t smokecounter;
	uint8_t FloatBobPhase;         // 255 at spawn: a random phase
	uint8_t FriendPlayer;          // one-based; 0 none
	PalEntry BloodColor;
	uint32_t BloodTranslation;
	FSoundID SeeSound;
	FSoundID AttackSound;
	FSoundID PainSound;
	FSoundID DeathSound;
	FSoundID ActiveSound;
	FSoundID UseSound;
	FSoundID BounceSound;
	FSoundID WallBounceSound;
	FSoundID CrushPainSound;
	double MaxDropOffHeight;
	double MaxStepHeight;
	int Mass;
	int16_t PainChance;
	int PainThreshold;
	FName DamageType;              // of the damage the actor deals
	FName DamageTypeReceived;
	double DamageFactor;
	double DamageMultiply;
	FName PainType;
	FName DeathType;
	PClassActor *TeleFogSourceType;
	PClassActor *TeleFogDestType;
	int RipperLevel;
	int RipLevelMin;
	int RipLevelMax;
	FState *SpawnState;            // the class's "Spawn", "See", "Melee" and "Missile" states
	FState *SeeState;
	FState *MeleeState;
	FState *MissileState;
	int ConversationRoot;          // -1 none
	FCalvurDialogueNode *Conversation;
	// Until the decal library resolves it, the index of the decal's name.
	FDecalBase *DecalGenerator;
	DVector3 Prev;                 // at the last interpolation snapshot
	DRotator PrevAngles;
	int PrevPortalGroup;
	// Class properties that every actor reads and writes by name, kept with
	// the actor because Actor has native subclasses and cannot take script
	// fields.
	FName BloodType;               // the blood of hits, of rips and of axe hits
	FName BloodType2;
	FName BloodType3;
	int ExplosionDamage;
	int ExplosionRadius;
	bool DontHurtShooter;
	double DeathHeight;            // the height after dying, and after burning
	double BurnHeight;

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

// Prints the further details of an actor to the console; null prints nothing.
void PrintMiscActorInfo(AActor *query);
