#pragma once
// A native actor class whose actors destroy themselves as soon as they begin
// to play, so that spawning one gives nothing.

#include "playsim/actor.h"

class ASelfDestroyer : public AActor
{
	DECLARE_CLASS(ASelfDestroyer, AActor)
public:
	void BeginPlay() override { Destroy(); }
};
