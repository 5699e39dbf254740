// The thing-ID hash: every actor with a non-zero tid, in 128 chains by the
// low seven bits of the tid, and the searches over it.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_tidhash.h"
#include "scripting/vm/vm.h"

#include <cstdint>
#include <cstdlib>

// The heads of 128 singly linked chains through tidnext. Each actor's tidprevlink points at
// whatever pointer points to it, either a head slot or the previous actor's tidnext, so unlinking
// needs no search.
AActor *AActor::TIDHash[128];

namespace
{

// Two's-complement bits, so that negative TIDs hash too.
AActor **ChainOf(int tid)
{
	// -1 becomes 0xFFFFFFFF and lands in chain 127. Tids 2 and 130 share chain 2.
	return &AActor::TIDHash[uint32_t(tid) & 127];
}

// The first TID from first to last (both inclusive) that no actor uses, or 0.
// Counted in 64 bits, so that a scan up to the largest TID ends.
int FirstFreeTID(int64_t first, int64_t last)
{
	for (int64_t t = first; t <= last; t++)
	{
		// Tid 0 means no tid, so it is never handed out.
		if (t != 0 && !P_IsTIDUsed(int(t)))
			return int(t);
	}
	return 0;
}

} // namespace

void AActor::ClearTIDHashes()
{
	// Resets only the chain heads.
	for (AActor *&chain : TIDHash)
		chain = nullptr;
}

// Pushes the actor at the head of its chain. The actor must not already be linked; ChangeTid
// unlinks first. Actors with tid 0 stay out, with both links null.
void AActor::AddToHash()
{
	if (tid == 0)
	{
		tidprevlink = nullptr;
		tidnext = nullptr;
		return;
	}
	AActor **chain = ChainOf(tid);
	tidnext = *chain;
	if (tidnext != nullptr)
		tidnext->tidprevlink = &tidnext;
	tidprevlink = chain;
	*chain = this;
}

void AActor::RemoveFromHash()
{
	if (tid != 0 && tidprevlink != nullptr)
	{
		*tidprevlink = tidnext;
		if (tidnext != nullptr)
			tidnext->tidprevlink = tidprevlink;
		tidprevlink = nullptr;
		tidnext = nullptr;
	}
	// Tid 0 is stored in every case, so a second call just stores 0 again.
	tid = 0;
}

bool P_IsTIDUsed(int tid)
{
	for (AActor *probe = *ChainOf(tid); probe != nullptr; probe = probe->tidnext)
	{
		// The full tid is compared because a chain holds every tid with the same low seven bits.
		if (probe->tid == tid)
			return true;
	}
	return false;
}

AActor *SingleActorFromTID(int tid, AActor *defactor)
{
	if (tid == 0)
		return defactor;
	for (AActor *probe = *ChainOf(tid); probe != nullptr; probe = probe->tidnext)
	{
		// Returns the most recently added actor with that tid, since additions go to the head.
		if (probe->tid == tid)
			return probe;
	}
	return nullptr;
}

// From a start tid it scans upward; from 0 it probes random runs of five.
int P_FindUniqueTID(int start_tid, int limit)
{
	if (start_tid != 0)
	{
		// With 32-bit wrap-around, as the numbers scripts pass expect.
		int32_t lowest = int32_t(uint32_t(INT32_MIN) - uint32_t(limit));
		int64_t end;
		if (start_tid > lowest)
		{
			end = INT32_MAX;
		}
		else
		{
			end = int32_t(uint32_t(start_tid) + uint32_t(limit) - 1u);
			if (end < start_tid)
				return 0;
		}
		return FirstFreeTID(start_tid, end);
	}

	if (limit == 0)
		limit = INT32_MAX;
	else if (limit < 0)
		return 0;
	// Each try checks up to five tids, so tries step by 5. With limit 12 there are three picks, at
	// tries 0, 5 and 10.
	for (int64_t tries = 0; tries < limit; tries += 5)
	{
		int64_t t = pr_uniquetid.GenRand32() & 0x7FFFFFFF;
		int64_t end;
		if (t == 0)
		{
			t = 1;
			end = 5;
		}
		else
		{
			// 2147483643 + 4 is INT32_MAX, so larger picks are clamped.
			end = t > 2147483643 ? INT32_MAX : t + 4;
		}
		if (int found = FirstFreeTID(t, end))
			return found;
	}
	return 0;
}

CCMD(utid)
{
	int start = argv.argc() > 1 ? atoi(argv[1]) : 0;
	int limit = argv.argc() > 2 ? atoi(argv[2]) : 0;
	// A negative limit from the console becomes 0, no limit.
	if (limit < 0)
		limit = 0;
	Printf("%d\n", P_FindUniqueTID(start, limit));
}

//===========================================================================
// The iterator for scripts
//===========================================================================

IMPLEMENT_CLASS(DActorIterator, false, true)
IMPLEMENT_POINTERS_START(DActorIterator)
IMPLEMENT_POINTER(current)
IMPLEMENT_POINTERS_END

DActorIterator::DActorIterator(int tid, PClass *type) : searchtid(tid), searchclass(type)
{
}

AActor *DActorIterator::Next()
{
	// With no class or tid 0 nothing matches, and current stays as it was.
	if (searchclass == nullptr || searchtid == 0)
		return nullptr;
	for (;;)
	{
		// A destroyed current reads as null and the walk starts again at
		// the head of the chain, which no longer holds it.
		AActor *probe = current != nullptr ? current->tidnext : *ChainOf(searchtid);
		while (probe != nullptr && probe->tid != searchtid)
			probe = probe->tidnext;
		current = probe;
		if (probe == nullptr)
			return nullptr;
		// Actors with the right tid but the wrong class are skipped, and the walk goes on from
		// them.
		if (probe->IsKindOf(searchclass))
			return probe;
	}
}

void DActorIterator::Reinit()
{
	// The next call to Next starts again at the head of the chain.
	current = nullptr;
}

//===========================================================================
// Natives
//===========================================================================

namespace
{

int AActor_RemoveFromHash(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	VMReadObject<AActor>(params, defaults, numparams, 0)->RemoveFromHash();
	return 0;
}

int AActor_ChangeTid(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	// Unlinking under the old tid first keeps the old chain intact; re-adding places the actor in
	// the new tid's chain, or nowhere for 0.
	self->RemoveFromHash();
	self->tid = VMReadInt(params, defaults, numparams, 1);
	self->AddToHash();
	return 0;
}

int AActor_FindUniqueTid(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	int result = P_FindUniqueTID(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	// With no result slots the search still runs but its result is dropped; the return value
	// counts the results written.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(result);
	return 1;
}

int DActorIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	int tid = VMReadInt(params, defaults, numparams, 0);
	// The class arrives as a raw pointer. A null class makes every Next return null.
	auto *type = static_cast<PClass *>(VMReadPointer(params, defaults, numparams, 1));
	if (numrets < 1)
		return 0;
	rets[0].SetObject(new DActorIterator(tid, type));
	return 1;
}

int DActorIterator_Next(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	AActor *next = VMReadObject<DActorIterator>(params, defaults, numparams, 0)->Next();
	if (numrets < 1)
		return 0;
	rets[0].SetObject(next);
	return 1;
}

int DActorIterator_Reinit(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	VMReadObject<DActorIterator>(params, defaults, numparams, 0)->Reinit();
	return 0;
}

VMNativeFunction *AActor_RemoveFromHash_VMPtr;
VMNativeFunction *AActor_ChangeTid_VMPtr;
VMNativeFunction *AActor_FindUniqueTid_VMPtr;
VMNativeFunction *DActorIterator_Create_VMPtr;
VMNativeFunction *DActorIterator_Next_VMPtr;
VMNativeFunction *DActorIterator_Reinit_VMPtr;
const AFuncDesc AActor_RemoveFromHash_Desc = {"AActor", "RemoveFromHash", AActor_RemoveFromHash,
    &AActor_RemoveFromHash_VMPtr};
const AFuncDesc AActor_ChangeTid_Desc = {"AActor", "ChangeTid", AActor_ChangeTid, &AActor_ChangeTid_VMPtr};
const AFuncDesc AActor_FindUniqueTid_Desc = {"AActor", "FindUniqueTid", AActor_FindUniqueTid,
    &AActor_FindUniqueTid_VMPtr};
const AFuncDesc DActorIterator_Create_Desc = {"DActorIterator", "Create", DActorIterator_Create,
    &DActorIterator_Create_VMPtr};
const AFuncDesc DActorIterator_Next_Desc = {"DActorIterator", "Next", DActorIterator_Next, &DActorIterator_Next_VMPtr};
const AFuncDesc DActorIterator_Reinit_Desc = {"DActorIterator", "Reinit", DActorIterator_Reinit,
    &DActorIterator_Reinit_VMPtr};

} // namespace

AREG_RECORD(AActor_RemoveFromHash_Desc);
AREG_RECORD(AActor_ChangeTid_Desc);
AREG_RECORD(AActor_FindUniqueTid_Desc);
AREG_RECORD(DActorIterator_Create_Desc);
AREG_RECORD(DActorIterator_Next_Desc);
AREG_RECORD(DActorIterator_Reinit_Desc);
