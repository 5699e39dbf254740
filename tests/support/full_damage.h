#pragma once
// Classes and actors made in code start with every damage factor at 0,
// where the engine archive's root class gives 1: the damage pipeline then
// scales a hit on them, or by them, down to nothing. Tests that hurt such
// actors for real give them the archive's factors.

#include <initializer_list>

#include "actors/info.h"
#include "playsim/actor.h"

inline void TakeFullDamage(AActor *actor)
{
	actor->DamageFactor = 1;
	actor->DamageMultiply = 1;
	actor->SelfDamageFactor = 1;
}

inline void TakeFullDamage(PClassActor *cls)
{
	TakeFullDamage(GetDefaultByType(cls));
}

inline void TakeFullDamage(std::initializer_list<PClassActor *> classes, std::initializer_list<AActor *> actors = {})
{
	for (PClassActor *cls : classes)
		TakeFullDamage(cls);
	for (AActor *actor : actors)
		TakeFullDamage(actor);
}
