#pragma once
// A map thing that sticks a permanent decal to the wall behind it, then
// goes.

#include "playsim/actor.h"

class ADecal : public AActor
{
	DECLARE_CLASS(ADecal, AActor)
public:
	void BeginPlay() override;
};
