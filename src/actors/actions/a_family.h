#pragma once
// The family of an actor: its master is its parent, the actors whose master
// it is are its children, and actors sharing its master are its siblings.

#include "objects/dthinker.h"
#include "playsim/actor.h"

// Calls op on every child of self (self too when it is its own master), in
// the order of status lists 32 to 127. Each actor is tested once, and op
// runs before the walk moves on, so op may destroy the relative it gets.
template<class Op>
void ForEachChild(AActor *self, Op op)
{
	FThinkerIterator it(RUNTIME_CLASS(AActor), MAX_STATNUM + 1);
	while (DThinker *thinker = it.Next())
	{
		auto *mo = static_cast<AActor *>(thinker);
		if (mo->master == self)
			op(mo);
	}
}

// Calls op on every sibling of self: never self, and none without a master.
template<class Op>
void ForEachSibling(AActor *self, Op op)
{
	// Only compared, never followed: a master destroyed by op matches nothing.
	const AActor *master = self->master;
	if (master == nullptr)
		return;
	FThinkerIterator it(RUNTIME_CLASS(AActor), MAX_STATNUM + 1);
	while (DThinker *thinker = it.Next())
	{
		auto *mo = static_cast<AActor *>(thinker);
		if (mo != self && mo->master == master)
			op(mo);
	}
}

// Whether the actor passes a class filter (exact class) and a species
// filter, with the flags' inversions and either-rule.
bool PassesFamilyFilter(AActor *actor, PClassActor *filter, FName species, int exfilter, int exspecies, int either,
    int flags);
