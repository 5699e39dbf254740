#pragma once
// The player's pawn: the actor a player controls.

#include "playsim/actor.h"

class APlayerPawn : public AActor
{
	DECLARE_CLASS(APlayerPawn, AActor)
public:
	uint32_t PlayerFlags;
};
