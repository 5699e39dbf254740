#pragma once
// The player's pawn: the actor a player controls.

#include "playsim/actor.h"

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
};

#include "core/tarray.h"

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
// Numbers the weapon classes for the network.
void P_SetupWeapons_ntohton();
