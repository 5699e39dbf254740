#pragma once
// The player's pawn: the actor a player controls.

#include "core/name.h"
#include "core/tarray.h"
#include "playsim/actor.h"
#include "video/palentry.h"

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
public:
	uint32_t PlayerFlags;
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

// Numbers the weapon classes for the network.
void P_SetupWeapons_ntohton();
