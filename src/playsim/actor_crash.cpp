// The crash state of a corpse: entered once when the body comes to rest on
// the floor.

#include "actors/info.h"
#include "playsim/actor.h"

void AActor::Crash()
{
	if (flags6 & MF6_DONTCORPSE)
		return;
	if (!((flags & MF_CORPSE) || (flags6 & MF6_KILLED)) || (flags3 & MF3_CRASHED) || (flags & MF_ICECORPSE))
		return;

	auto *cls = static_cast<PClassActor *>(GetClass());
	const bool extreme = health < GetGibHealth();
	FState *crashstate = nullptr;
	if (DamageType != NAME_None)
	{
		if (extreme)
		{
			FName labels[] = {NAME_Crash, NAME_Extreme, DamageType};
			crashstate = cls->FindState(3, labels, true);
		}
		if (crashstate == nullptr)
			crashstate = FindState(NAME_Crash, DamageType, true);
	}
	if (crashstate == nullptr)
	{
		if (extreme)
			crashstate = FindState(NAME_Crash, NAME_Extreme, true);
		else
			crashstate = FindState(NAME_Crash);
	}
	if (crashstate != nullptr)
		SetState(crashstate);
	// Set even without a state, so that the labels are searched only once.
	flags3 |= MF3_CRASHED;
}
