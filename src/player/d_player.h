#pragma once
// The player's pawn: the actor a player controls.

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "network/d_netinfo.h"
#include "objects/dobjgc.h"
#include "platform/d_ticcmd.h"
#include "player/weaponslots.h"
#include "playsim/actor.h"
#include "textures/textures.h"
#include "core/palentry.h"

class PClassActor;
class AWeapon;
class DBot;
class DPSprite;
class DObject;
class FSerializer;
enum PSPLayers : int;

EXTERN_CVAR(Bool, sv_singleplayerrespawn)
EXTERN_CVAR(Float, fov)

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
	HAS_OBJECT_POINTERS
public:
	APlayerPawn();

	// The actor's life cycle, with a player's share of each.
	void Serialize(FSerializer &arc) override;
	void Tick() override;
	void PostBeginPlay() override;
	void BeginPlay() override;
	void MarkPrecacheSounds() const override;
	void Die(AActor *source, AActor *inflictor, int dmgflags) override;
	void AddInventory(AInventory *item) override;
	void RemoveInventory(AInventory *item) override;
	bool UseInventory(AInventory *item) override;
	bool UpdateWaterLevel(bool splash = true) override;

	// What a new body of a player receives: the class's start items, the
	// deathmatch keys, the items a cooperative respawn keeps from the old
	// body.
	void GiveDefaultInventory();
	void GiveDeathmatchInventory();
	void FilterCoopRespawnInventory(APlayerPawn *oldpawn);
	// Refills the air; true when the player was out of it.
	bool ResetAirSupply(bool playgasp = true);

	// The weapon the pawn would choose (preferring one that uses ammotype);
	// PickNewWeapon also makes it pending and starts the change.
	AWeapon *BestWeapon(PClassActor *ammotype);
	AWeapon *PickNewWeapon(PClassActor *ammotype);
	// After a pickup: switches to a better weapon unless the player keeps
	// the one in hand.
	void CheckWeaponSwitch(PClassActor *ammotype);
	void SetupWeaponSlots();
	// Takes up the morph form's own weapon.
	void ActivateMorphWeapon();
	// Scales a tic command's movement by the class's walking and running
	// speeds.
	void TweakSpeeds(double &forward, double &side);

	// The health limit; with the upgrades, plus stamina and bonus health.
	int GetMaxHealth(bool withupgrades = false) const;
	// The sound class of the player's sounds ("*jump" and so on).
	FName GetSoundClass() const;

	// The animations a script class gives its pawn; nothing without one.
	void PlayIdle();
	void PlayRunning();
	void PlayAttacking();
	void PlayAttacking2();
	void MorphPlayerThink();

	// The fields in this order; the native constructor leaves them 0 and the
	// class's "player." properties give the defaults.
	int crouchsprite;            // sprite index shown crouched; 0 none
	int MaxHealth;               // 0 or less: the game's default
	int BonusHealth;             // added to the health limit by upgrades
	int MugShotMaxHealth;
	int RunHealth;               // at or below it the player cannot run
	uint32_t PlayerFlags;        // PPF_ bits
	double FullHeight;           // the standing height, which crouching scales
	TGCPtr<AInventory> InvFirst; // the first item the inventory bar shows
	TGCPtr<AInventory> InvSel;   // the selected item
	double JumpZ;
	double GruntSpeed;
	double FallingScreamMinSpeed, FallingScreamMaxSpeed;
	double ViewHeight;
	double ForwardMove1, ForwardMove2;
	double SideMove1, SideMove2;
	FTextureID ScoreIcon;
	int SpawnMask;               // player class bits; 0 any
	FName MorphWeapon;
	double AttackZOffset;
	double UseRange;
	double AirCapacity;
	PClassActor *FlechetteType;
	PalEntry DamageFade;         // the class's pain tint
	double ViewBob;
	FName SoundClass;
	FName Face;
	FName Portrait;
	FName Slot[10];              // weapon classes of each slot, each after one blank
	double OrsekArmor[5];        // the slot armour's base value, then the four increments
	uint8_t ColorRangeStart;
	uint8_t ColorRangeEnd;
};

// Bits of APlayerPawn::PlayerFlags.
enum
{
	PPF_NOTHRUSTWHENINVUL = 0x1,
	PPF_CANSUPERMORPH = 0x2,
	PPF_CROUCHABLEMORPH = 0x4,
};

class PClassActor;

// Bits of a player class entry.
enum
{
	PCLASS_NOMENU = 1, // not offered in menus
};

// One selectable player class; its position in PlayerClasses is its class
// number, and the skin number of the class's own skin.
struct FPlayerClass
{
	FPlayerClass(PClassActor *type = nullptr, uint32_t flags = 0) : Type(type), Flags(flags) {}

	PClassActor *Type = nullptr;
	uint32_t Flags = 0;
	TArray<int> Skins; // the skins that may be worn with the class

	// Whether the skin may be worn with the class.
	bool CheckSkin(int skin) const;
};
template<> struct IsRelocatable<FPlayerClass> : std::true_type {};

extern TArray<FPlayerClass> PlayerClasses;

// The skin of that name for player class pclass: the class's own skin for
// "base", for a name that is not a skin and for a skin the class may not
// wear; skins are searched after the classes' own.
int R_FindSkin(const char *name, int pclass);

// Builds PlayerClasses from the game's player class list (gameinfo): every
// name that is a pawn class with a display name, in list order; the others
// are reported and skipped.
void SetupPlayerClasses();
// Whether the class (null when the name names none) can be a player class;
// prints why not.
bool ValidatePlayerClass(PClassActor *ti, const char *name);
// The class's display name, empty when it has none.
FString GetPrintableDisplayName(PClassActor *cls);
// A colour set of a player class: the palette range that a player's colour
// replaces, and extra ranges recoloured with it.
struct FPlayerColorSet
{
	struct ExtraRange
	{
		uint8_t RangeStart, RangeEnd;
		uint8_t FirstColor, LastColor;
	};

	FName Name;    // None marks the set number removed for the class
	int Lump = -1; // a translation lump, or negative for none
	uint8_t FirstColor = 0, LastColor = 0;
	uint8_t RepresentativeColor = 0;
	uint8_t NumExtraRanges = 0;
	ExtraRange Extra[6] = {};
};

// The colour sets and pain flashes that the player classes define; emptied
// when the game restarts.
struct FPlayerClassColorSet
{
	PClassActor *Class;
	int Number;
	FPlayerColorSet Set;
};
struct FPainFlash
{
	PClassActor *Class;
	FName DamageType;
	PalEntry Color;
};
template<> struct IsRelocatable<FPlayerClassColorSet> : std::true_type {};
template<> struct IsRelocatable<FPainFlash> : std::true_type {};
extern TArray<FPlayerClassColorSet> ColorSets;
extern TArray<FPainFlash> PainFlashes;

// The latest colour set of that number defined for the class or one of its
// ancestors; null for none or a removed set.
FPlayerColorSet *GetColorSet(PClassActor *cls, int setnum);
// The numbers of the colour sets the class can use, ascending: the latest
// definition of each number for the class or an ancestor, unless removed.
void EnumColorSets(PClassActor *cls, TArray<int> *out);
// The name of the colour set GetColorSet finds; None for a removed set or
// none.
FName GetColorSetName(PClassActor *cls, int setnum);

// The pitch of a player's hitscan attack: auto-aim or the view pitch; what
// the aim found goes to pLineTarget.
DAngle P_BulletSlope(AActor *mo, FTranslatedLineTarget *pLineTarget = nullptr, int aimflags = 0);

// One tic of the player: movement, view, weapon and specials underfoot.
void P_PlayerThink(player_t *player);

// Numbers the weapon classes for the network.
void P_SetupWeapons_ntohton();

constexpr int MAXPLAYERS = 8;

// Where a player stands in the game; one byte in the record.
enum class EPlayerState : uint8_t
{
	Live,   // playing and alive
	Dead,   // dead; the death think runs
	Reborn, // waiting for the game ticker to respawn the player
	Enter,  // waiting to enter the game
	Gone,   // left the game; the ticker removes the pawn
};

// Bits of a player's cheats.
enum
{
	CHEAT_NOCLIP = 0x1,
	CHEAT_GODMODE = 0x2,
	CHEAT_NOMOMENTUM = 0x4,        // the eye height ignores bobbing
	CHEAT_NOTARGET = 0x8,
	CHEAT_CHASECAM = 0x20,         // the third-person chase camera
	CHEAT_FROZEN = 0x40,           // no forward, side or up movement
	CHEAT_REVERTCAMERA = 0x80,     // the camera returns to the pawn next tic
	CHEAT_FRIGHTENING = 0x400,
	CHEAT_INSTANTSWITCH = 0x800,   // a raised weapon starts at the top
	CHEAT_TOTALLYFROZEN = 0x1000,  // all input but use is dropped
	CHEAT_PREDICTING = 0x2000,     // the movement run now is the client's prediction
	CHEAT_INTERPVIEW = 0x4000,     // the view follows a pitch change smoothly
	CHEAT_EXTREMEDEATH = 0x400000,
	CHEAT_BUDDHA2 = 0x1000000,
	CHEAT_GODMODE2 = 0x2000000,
	CHEAT_BUDDHA = 0x8000000,
	CHEAT_NOCLIP2 = 0x40000000,    // walks through walls, floors and ceilings too
};

// Buttons of a tic command that the player code reads.
enum
{
	BT_ATTACK = 0x1,
	BT_USE = 0x2,
	BT_JUMP = 0x4,
	BT_CROUCH = 0x8,
	BT_TURN180 = 0x10,
	BT_ALTATTACK = 0x20,
	BT_RELOAD = 0x40,
	BT_ZOOM = 0x80,
	BT_USER1 = 0x200000,
	BT_USER2 = 0x400000,
	BT_USER3 = 0x800000,
	BT_USER4 = 0x1000000,
};

// Bits of a morphed player's morph style.
enum
{
	MORPH_ADDSTAMINA = 0x1,     // the morphed body's health limit keeps the stamina bonus
	MORPH_FULLHEALTH = 0x2,     // the morphed body keeps the full health limit
};

// The weapon a player switches to. It may hold the "no change" marker,
// which is a class descriptor and no object: the read rule of a collected
// pointer applies only to a real weapon.
class FPendingWeaponPtr
{
public:
	FPendingWeaponPtr() = default;
	FPendingWeaponPtr(AWeapon *weapon) : Ptr(weapon) { Barrier(); }
	FPendingWeaponPtr(const FPendingWeaponPtr &other) : Ptr(other.Get()) { Barrier(); }
	FPendingWeaponPtr &operator=(AWeapon *weapon)
	{
		Ptr = weapon;
		Barrier();
		return *this;
	}
	FPendingWeaponPtr &operator=(const FPendingWeaponPtr &other)
	{
		Ptr = other.Get();
		Barrier();
		return *this;
	}

	AWeapon *Get() const;
	AWeapon *ForceGet() const { return Ptr; }
	operator AWeapon *() const { return Get(); }
	AWeapon *operator->() const { return Get(); }

private:
	void Barrier() const;
	mutable AWeapon *Ptr = nullptr;
};

struct player_t
{
	TGCPtr<APlayerPawn> mo;                 // the pawn this player controls
	EPlayerState playerstate = EPlayerState::Live;
	ticcmd_t cmd = {};                      // the tic command run this tic
	usercmd_t original_cmd = {};            // the command as received, before the think filters it
	uint32_t original_oldbuttons = 0;
	userinfo_t userinfo;
	PClassActor *cls = nullptr;             // the pawn class of the next spawn
	float DesiredFOV = 0;                   // the field of view asked for, in degrees
	float FOV = 0;                          // the field of view in use
	double viewz = 0;                       // the eyes' height in the world
	double viewheight = 0;                  // the eyes' height above the pawn's feet
	double deltaviewheight = 0;             // the view's bounce toward viewheight per tic
	double bob = 0;
	DVector2 Vel = DVector2(0., 0.);        // the player's own walking momentum
	bool centering = false;
	uint8_t turnticks = 0;
	bool attackdown = false;
	bool usedown = false;
	uint32_t oldbuttons = 0;
	int health = 0;
	int inventorytics = 0;
	uint8_t CurrentPlayerClass = 0;         // index in PlayerClasses

	int frags[MAXPLAYERS] = {};
	int fragcount = 0;
	int lastkilltime = 0;
	uint8_t multicount = 0;
	uint8_t spreecount = 0;

	uint16_t WeaponState = 0;
	TGCPtr<AWeapon> ReadyWeapon;
	FPendingWeaponPtr PendingWeapon;
	TGCPtr<DPSprite> psprites;              // the first weapon sprite layer, by ascending ID
	int cheats = 0;                         // CHEAT_ bits
	int timefreezer = 0;                    // non-zero: moves while the level is frozen
	int16_t refire = 0;
	int16_t inconsistent = 0;
	bool waiting = false;

	int killcount = 0, itemcount = 0, secretcount = 0;
	int damagecount = 0;
	int bonuscount = 0;
	int hazardcount = 0;
	int hazardinterval = 0;
	FName hazardtype;
	int poisoncount = 0;
	FName poisontype;
	FName poisonpaintype;
	TGCPtr<AActor> poisoner;
	TGCPtr<AActor> attacker;                // who hurt the player last
	int extralight = 0;
	int16_t fixedcolormap = 0;
	int16_t fixedlightlevel = 0;

	int morphTics = 0;                      // tics left in a morphed body; 0 not morphed
	PClassActor *MorphedPlayerClass = nullptr;
	int MorphStyle = 0;                     // MORPH_ bits
	PClassActor *MorphExitFlash = nullptr;
	TGCPtr<AWeapon> PremorphWeapon;
	int chickenPeck = 0;

	int jumpTics = 0;
	bool onground = false;
	int respawn_time = 0;
	TGCPtr<AActor> camera;                  // the actor the view is seen from
	int air_finished = 0;
	FName LastDamageType;
	TGCPtr<AActor> MUSINFOactor;            // the music changer the player last touched
	int8_t MUSINFOtics = -1;
	bool settings_controller = false;       // may change server settings in a network game
	int8_t crouching = 0;
	int8_t crouchdir = 0;
	TGCPtr<DBot> Bot;                       // the bot brain of a computer-controlled player
	// A screen blend set by scripts: colour components and alpha, 0 to 1.
	float BlendR = 0, BlendG = 0, BlendB = 0, BlendA = 0;
	FString LogText;
	double MinPitch = 0;                    // the allowed view pitch range, degrees
	double MaxPitch = 0;
	double crouchfactor = 0;                // 1 standing, down to 0.5 fully crouched
	double crouchoffset = 0;
	double crouchviewdelta = 0;
	FWeaponSlots weapons;
	TGCPtr<AActor> ConversationNPC;
	TGCPtr<AActor> ConversationPC;
	double ConversationNPCAngle = 0;
	bool ConversationFaceTalker = false;

	player_t() = default;
	~player_t();
	// Copies everything but the user information, which stays the target's.
	player_t &operator=(const player_t &other);
	player_t(const player_t &) = delete;

	// Replaces every pointer to old; returns how many.
	int FixPointers(const DObject *old, DObject *replacement);
	// Marks every object the record refers to; the record's size for the
	// collector's work estimate.
	size_t PropagateMark();
	void Serialize(FSerializer &arc);

	void SetLogNumber(int num);
	void SetLogText(const char *text);
	// The class bits of the player's class that map things must share;
	// 0 lets every thing spawn.
	int GetSpawnClass();
	// Asks for a field of view for the console player.
	void SetFOV(float fov);
	// The pain flash the player's class or an ancestor defines for the
	// damage type, the latest definition first; false when none does.
	bool GetPainFlash(FName type, PalEntry *color) const;
	// Tells every machine the renderer's pitch limits for this player.
	void SendPitchLimits() const;
	// A morphed body crouches only when its class allows it.
	bool CanCrouch() const;
	void Uncrouch();

	// The weapon sprite layers.
	DPSprite *FindPSprite(int layer);
	// The layer of that ID, made for its caller when missing; null when
	// there is no caller to make it for.
	DPSprite *GetPSprite(PSPLayers layer);
	// The layer pass of the player's think.
	void TickPSprites();
	// Empties the list, then ends every layer it held.
	void DestroyPSprites();
};

// The player takes no input but use: in a title level, under the
// totally-frozen cheat, or in a frozen level without a time freezer.
bool P_IsPlayerTotallyFrozen(const player_t *player);

