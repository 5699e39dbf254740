/*
 * Prints or counts the live actors that match a listing kind and an optional filter, which names
 * an actor class or else is read as a tid.
 */
#include "program/c_infocmds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "actors/info.h"
#include "console/c_console.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"

namespace
{

bool Selected(AActor *mo, EActorListing kind)
{
	switch (kind)
	{
	case EActorListing::Actors:
		return !(mo->IsKindOf(RUNTIME_CLASS(AInventory)) && static_cast<AInventory *>(mo)->Owner != nullptr);
	case EActorListing::Monsters:
		return (mo->flags3 & MF3_ISMONSTER) && !(mo->flags & (MF_CORPSE | MF_FRIENDLY));
	case EActorListing::Items:
		return mo->IsKindOf(RUNTIME_CLASS(AInventory)) && (mo->flags & MF_SPECIAL);
	case EActorListing::CountItems:
		return mo->IsKindOf(RUNTIME_CLASS(AInventory)) && (mo->flags & MF_SPECIAL) && (mo->flags & MF_COUNTITEM);
	}
	// Reached only by a kind the switch does not name, which selects nothing.
	return false;
}

} // namespace

void C_ListActors(const char *filter, EActorListing kind, bool countonly)
{
	PClassActor *type = nullptr;
	int tid = 0;
	if (filter != nullptr)
	{
		// Looking the class up never makes a new name.
		type = dyn_cast<PClassActor>(PClass::FindClass(filter));
		if (type == nullptr)
		{
			char *end;
			// A 32-bit strtol saturates; so does this, whatever the width of long.
			tid = int(std::clamp<long>(strtol(filter, &end, 10), INT32_MIN, INT32_MAX));
			// Text with anything after the digits is refused, so "12abc" fails. Empty text parses
			// to tid 0, which lists every actor of the kind.
			if (*end != '\0')
			{
				Printf("%s is not an actor class.\n", filter);
				return;
			}
		}
	}

	int counter = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (AActor *mo = static_cast<AActor *>(it.Next()))
	{
		// The class must match exactly, so subclasses are left out; a tid of 0 matches every tid.
		if ((type == nullptr || mo->GetClass() == type) && (tid == 0 || mo->tid == tid) && Selected(mo, kind))
		{
			counter++;
			if (!countonly)
				Printf("%s at (%f,%f,%f)\n", mo->GetClass()->TypeIdent.GetChars(), mo->pos.X, mo->pos.Y, mo->pos.Z);
		}
	}
	// The total is printed whether or not countonly is set.
	Printf("%i match(s) found.\n", counter);
}
