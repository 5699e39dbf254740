// Thing_Hate: turning the actors of one thing ID against those of another
// (or against the activator), with the hate type choosing how they look
// for their enemies from then on.

#include "mapspecials/p_thingspecials.h"

#include "playsim/actor.h"
#include "playsim/p_tidhash.h"

namespace
{

// The hate types that see through walls, that hunt players and that leave
// players alone.
bool HateTypeNoSight(int type)
{
	return type == 2 || type == 4 || type == 6;
}
bool HateTypeHuntsPlayers(int type)
{
	return type == 3 || type == 4;
}
bool HateTypeSparesPlayers(int type)
{
	return type == 5 || type == 6;
}

// The next actor with the tid after the given one in chain order (from the
// head for null).
AActor *HateChainNext(AActor *after, int tid)
{
	AActor *probe = after != nullptr ? after->tidnext : SingleActorFromTID(tid, nullptr);
	while (probe != nullptr && probe->tid != tid)
		probe = probe->tidnext;
	return probe;
}

bool HateWorthy(const AActor *actor)
{
	return (actor->flags & MF_SHOOTABLE) && actor->health > 0 && !(actor->flags2 & MF2_DORMANT);
}

bool HaterCandidate(const AActor *actor)
{
	return actor->health > 0 && (actor->flags & MF_SHOOTABLE);
}

// The next worthy actor of the hatee chain after last, wrapping to the
// chain's start, that is not the hater. The walk ends after one whole turn,
// so a chain whose only worthy actor is the hater itself yields null rather
// than going round for ever.
AActor *NextHatee(AActor *last, int tid, const AActor *hater)
{
	int length = 0;
	for (AActor *probe = HateChainNext(nullptr, tid); probe != nullptr; probe = HateChainNext(probe, tid))
		length++;
	AActor *probe = last;
	for (int step = 0; step < length; step++)
	{
		probe = probe != nullptr ? HateChainNext(probe, tid) : nullptr;
		if (probe == nullptr)
			probe = HateChainNext(nullptr, tid);
		if (probe != hater && HateWorthy(probe))
			return probe;
	}
	return nullptr;
}

void SetHateFlags(AActor *hater, int type)
{
	hater->flags3 = HateTypeNoSight(type) ? hater->flags3 | MF3_NOSIGHTCHECK : hater->flags3 & ~MF3_NOSIGHTCHECK;
	hater->flags3 = HateTypeHuntsPlayers(type) ? hater->flags3 | MF3_HUNTPLAYERS : hater->flags3 & ~MF3_HUNTPLAYERS;
	hater->flags4 =
	    HateTypeSparesPlayers(type) ? hater->flags4 | MF4_NOHATEPLAYERS : hater->flags4 & ~MF4_NOHATEPLAYERS;
}

} // namespace

int LS_Thing_Hate(line_t *, AActor *it, bool, int arg0, int arg1, int arg2, int, int)
{
	if (arg0 == 0)
	{
		if (it == nullptr)
			return true;
		if (it->player != nullptr)
			return false;
	}

	AActor *firstHatee = nullptr;
	if (arg1 != 0)
	{
		for (AActor *probe = HateChainNext(nullptr, arg1); probe != nullptr; probe = HateChainNext(probe, arg1))
		{
			if (HateWorthy(probe))
			{
				firstHatee = probe;
				break;
			}
		}
	}
	const bool nothingToHate = arg1 != 0 && firstHatee == nullptr;
	AActor *lastHatee = firstHatee;

	AActor *hater = it;
	if (arg0 != 0)
	{
		hater = HateChainNext(nullptr, arg0);
		while (hater != nullptr && !HaterCandidate(hater))
			hater = HateChainNext(hater, arg0);
	}
	while (hater != nullptr)
	{
		AActor *next = nullptr;
		if (arg0 != 0)
		{
			next = HateChainNext(hater, arg0);
			while (next != nullptr && !HaterCandidate(next))
				next = HateChainNext(next, arg0);
		}
		if (hater->SeeState != nullptr)
		{
			if (arg2 != 0)
			{
				hater->TIDtoHate = arg1;
				hater->LastLookActor = nullptr;
				if (arg1 != 0)
				{
					if (hater->target != nullptr && hater->target->tid != arg1)
						hater->target = nullptr;
					if (hater->lastenemy != nullptr && hater->lastenemy->tid != arg1)
						hater->lastenemy = nullptr;
				}
			}
			SetHateFlags(hater, arg2);

			AActor *hatee = nullptr;
			if (arg1 == 0)
				hatee = it != hater ? it : nullptr;
			else if (!nothingToHate)
				hatee = arg2 == 0 ? firstHatee : NextHatee(lastHatee, arg1, hater);
			if (hatee != nullptr)
			{
				if (arg1 != 0 && arg2 != 0)
					lastHatee = hatee;
				const bool retarget = arg2 == 0 ? hatee != hater
				                                : hater->goal != nullptr && hater->target != hater->goal;
				if (retarget)
				{
					if (hater->target != nullptr)
						hater->lastenemy = hater->target;
					hater->target = hatee;
					if (!(hater->flags2 & MF2_DORMANT) && hater->health > 0)
						hater->SetState(hater->SeeState);
				}
			}
		}
		hater = next;
	}
	return true;
}
