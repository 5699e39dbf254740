#pragma once
// Actor states: each actor class owns one array of them, and every state
// belongs to exactly one class's array.

#include <cstdint>

class PClassActor;

struct FState
{
	FState *NextState = nullptr;
	int Tics = 0;
	uint16_t sprite = 0;  // an index into sprites
	uint8_t Frame = 0;

	// The actor class whose own state array holds the state, searched in
	// the order of PClassActor::AllActorClasses; null when none does.
	static PClassActor *StaticFindStateOwner(const FState *state);
};
