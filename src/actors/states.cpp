// Actor states.

#include "actors/states.h"

#include "actors/info.h"

PClassActor *FState::StaticFindStateOwner(const FState *state)
{
	for (PClassActor *info : PClassActor::AllActorClasses)
	{
		// Pointer order is only defined inside one array, so the test
		// compares addresses as integers.
		auto begin = reinterpret_cast<uintptr_t>(info->StateArray);
		auto at = reinterpret_cast<uintptr_t>(state);
		if (info->StateArray != nullptr && at >= begin && at < begin + uintptr_t(info->StateCount) * sizeof(FState))
			return info;
	}
	return nullptr;
}
