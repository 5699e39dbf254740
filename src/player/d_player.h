#pragma once
// The player's pawn: the actor a player controls.

#include "playsim/actor.h"

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
public:
	uint32_t PlayerFlags;
};

// A player class the player can choose; its members come with the player
// classes themselves.
struct FPlayerClass
{
};

// A skin; its members come with the skins themselves.
struct FPlayerSkin
{
};

extern TArray<FPlayerClass> PlayerClasses;
extern TArray<FPlayerSkin> Skins;
