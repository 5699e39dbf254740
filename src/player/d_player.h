#pragma once
// The player's pawn: the actor a player controls.

#include "console/c_cvars.h"
#include "core/name.h"
#include "core/tarray.h"
#include "playsim/actor.h"
#include "textures/textures.h"
#include "video/palentry.h"

class PClassActor;
class AWeapon;

EXTERN_CVAR(Bool, sv_singleplayerrespawn)

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
	HAS_OBJECT_POINTERS
public:
	APlayerPawn();

	// The second attack animation, played by the bullet-firing action.
	void PlayAttacking2();
	// The class's health limit (100 when it sets none); with the upgrades,
	// plus the body's stamina and bonus health.
	int GetMaxHealth(bool withupgrades = false) const;
	// The standing animation, once the pawn has stopped.
	void PlayIdle();
	// Chooses the best weapon the pawn carries (preferring one that uses
	// ammotype) and makes it pending.
	AWeapon *PickNewWeapon(PClassActor *ammotype);
	// What a new body of a player receives: the deathmatch start items, the
	// items a cooperative respawn keeps from the old body, a full air supply.
	void GiveDeathmatchInventory();
	void FilterCoopRespawnInventory(APlayerPawn *oldplayer);
	void ResetAirSupply(bool playgasp = true);

	uint32_t PlayerFlags;
	// What the class properties set, with the widths of the real pawn.
	double AttackZOffset;
	double JumpZ;
	double GruntSpeed;
	double FallingScreamMinSpeed, FallingScreamMaxSpeed;
	double ViewHeight;
	double UseRange;
	double AirCapacity;
	double ForwardMove1, ForwardMove2;
	double SideMove1, SideMove2;
	double ViewBob;
	double OrsekArmor[5];
	int MaxHealth;
	int MugShotMaxHealth;
	int RunHealth;
	int SpawnMask;               // player class bits; 0 any
	int crouchsprite;            // sprite index; 0 none
	FName Portrait;
	FName MorphWeapon;
	FName Face;
	FName SoundClass;
	FName Slot[10];              // weapon classes of each slot, each after one blank
	PalEntry DamageFade;         // the class's pain tint
	uint8_t ColorRangeStart;
	uint8_t ColorRangeEnd;
	PClassActor *FlechetteType;
	FTextureID ScoreIcon;
	int BonusHealth;             // added to the health limit by upgrades
	TGCPtr<AInventory> InvFirst; // the first item the inventory bar shows
	TGCPtr<AInventory> InvSel;   // the selected item
	double FullHeight;           // the standing height, which crouching scales
};

class PClassActor;

// One selectable player class; its position in PlayerClasses is its class
// number.
struct FPlayerClass
{
	PClassActor *Type = nullptr;
};
template<> struct IsRelocatable<FPlayerClass> : std::true_type {};

extern TArray<FPlayerClass> PlayerClasses;

// Builds PlayerClasses from the game's player class list (gameinfo), taking
// every name that is an actor class.
void SetupPlayerClasses();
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

// The pitch of a player's hitscan attack: auto-aim or the view pitch; what
// the aim found goes to pLineTarget.
DAngle P_BulletSlope(AActor *mo, FTranslatedLineTarget *pLineTarget = nullptr, int aimflags = 0);

// One tic of the player: movement, view, weapon and specials underfoot.
void P_PlayerThink(player_t *player);

// Numbers the weapon classes for the network.
void P_SetupWeapons_ntohton();
