// The thinker lists, the per-tic thinker pass, iteration by class, the
// script natives of thinkers and iterators and the "think" statistics page.

#include "objects/dthinker.h"

#include "core/monoclock.h"
#include "core/stats.h"
#include "objects/dobjtype.h"
#include "platform/i_system.h"
#include "scripting/vm/vm.h"

// IMPLEMENT_POINTER below makes IterCurrent a pointer the collector sees, so a scripted iterator
// held across collections has its current thinker nulled instead of left dangling.
IMPLEMENT_CLASS(DThinker, false, false)
IMPLEMENT_CLASS(DThinkerIterator, false, true)

IMPLEMENT_POINTERS_START(DThinkerIterator)
IMPLEMENT_POINTER(IterCurrent)
IMPLEMENT_POINTERS_END

FThinkerList DThinker::Thinkers[MAX_STATNUM + 1];
// Thinkers constructed as ObjJustSpawned wait here until TickThinkers gives them their first
// PostBeginPlay and tick, then moves them to Thinkers of the same stat.
FThinkerList DThinker::FreshThinkers[MAX_STATNUM + 1];
bool DThinker::bSerialOverride;
FScriptVirtual DThinker::TickVirtual = {"Tick"};
FScriptVirtual DThinker::PostBeginPlayVirtual = {"PostBeginPlay"};

// The cursor of whichever walk is running; Remove moves it to the successor when the removed
// thinker is the one due next.
DThinker *NextToThink;
double ThinkTimer;
int TickedThinkerCount;

namespace
{

// When the class has a script override, it runs only through the imported VM hook; if that hook is
// not installed, nothing runs, and the native method is not used as a fallback.
void CallScriptHook(FScriptVirtual &hook, DThinker *self, void (DThinker::*native)())
{
	VMFunction *func = hook.Find(self, RUNTIME_CLASS(DThinker));
	if (func != nullptr)
	{
		if (FoundationImports.VM.CallObjectHook != nullptr)
			FoundationImports.VM.CallObjectHook(func, self);
	}
	else
	{
		(self->*native)();
	}
}

} // namespace

//===========================================================================
// Lists
//===========================================================================

void FThinkerList::AddTail(DThinker *thinker)
{
	// The sentinel is created on first insertion and linked to itself both ways, so in an empty
	// ring its head and tail are the sentinel.
	if (ListSentinel == nullptr)
	{
		ListSentinel = new DThinker(DThinker::SentinelTag{});
		ListSentinel->ObjFlags |= ObjSentinel;
		ListSentinel->NextInList = ListSentinel;
		ListSentinel->PrevInList = ListSentinel;
		GC::WriteBarrier(ListSentinel);
	}

	// Insertion before the sentinel. Each link store is followed by a barrier because
	// PropagateMark reaches the ring through these pointers.
	DThinker *tail = ListSentinel->PrevInList;
	thinker->PrevInList = tail;
	GC::WriteBarrier(thinker, tail);
	thinker->NextInList = ListSentinel;
	GC::WriteBarrier(thinker, ListSentinel);
	tail->NextInList = thinker;
	GC::WriteBarrier(tail, thinker);
	ListSentinel->PrevInList = thinker;
	GC::WriteBarrier(ListSentinel, thinker);
}

DThinker *FThinkerList::GetHead() const
{
	// An empty list is either one with no sentinel yet or a sentinel pointing to itself.
	if (ListSentinel == nullptr || ListSentinel->NextInList == ListSentinel)
		return nullptr;
	return ListSentinel->NextInList;
}

//===========================================================================
// Thinker life
//===========================================================================

DThinker::DThinker(int statnum)
{
	// During a savegame restore, the saved list links place thinkers. FSerializer::Close destroys
	// any thinker left unlinked.
	if (bSerialOverride)
		return;
	// The flag makes the next pass call PostBeginPlay before the first tick. The stat is clamped,
	// so 200 or -1 lands in list 127.
	ObjFlags |= ObjJustSpawned;
	FreshThinkers[ClampStat(statnum)].AddTail(this);
}

DThinker::DThinker(SentinelTag)
{
}

void DThinker::OnDestroy()
{
	// Only linked thinkers have NextInList set; sentinels and already removed thinkers skip the
	// unlink.
	if (NextInList != nullptr)
		Remove();
	Super::OnDestroy();
}

void DThinker::Remove()
{
	// If the running pass was about to visit this thinker, it continues with the successor
	// instead.
	if (this == NextToThink)
		NextToThink = NextInList;

	DThinker *prev = PrevInList;
	DThinker *next = NextInList;
	// Null checks let this run on a thinker that is linked on only one side or not at all.
	if (next != nullptr)
	{
		next->PrevInList = prev;
		GC::WriteBarrier(next, prev);
	}
	if (prev != nullptr)
	{
		prev->NextInList = next;
		GC::WriteBarrier(prev, next);
	}
	NextInList = nullptr;
	PrevInList = nullptr;
}

void DThinker::ChangeStatNum(int statnum)
{
	// A thinker still due its first tick stays fresh only when moving to a ticked stat. Example:
	// -1 compares as a huge unsigned value, so it is fresh and clamps to 127. A move to stat 10
	// puts it in Thinkers[10], which is never walked, with its flag still set.
	bool fresh = (ObjFlags & ObjJustSpawned) && unsigned(statnum) >= STAT_FIRST_THINKING;
	statnum = ClampStat(statnum);
	// Unlinking must come first, because AddTail overwrites both links.
	Remove();
	(fresh ? FreshThinkers : Thinkers)[statnum].AddTail(this);
}

size_t DThinker::PropagateMark()
{
	// Marking both neighbours spreads marking around the whole ring from any marked member, such
	// as a sentinel marked by MarkRoots.
	GC::Mark(NextInList);
	GC::Mark(PrevInList);
	return Super::PropagateMark();
}

void DThinker::CallTick()
{
	CallScriptHook(TickVirtual, this, &DThinker::Tick);
}

void DThinker::CallPostBeginPlay()
{
	// The flag is set before the hook runs, so the hook already sees it.
	ObjFlags |= ObjBegunPlay;
	CallScriptHook(PostBeginPlayVirtual, this, &DThinker::PostBeginPlay);
}

DThinker *DThinker::FirstThinker(int statnum)
{
	statnum = ClampStat(statnum);
	// The fresh list is only consulted when the main list is empty.
	if (DThinker *head = Thinkers[statnum].GetHead())
		return head;
	return FreshThinkers[statnum].GetHead();
}

void DThinker::DestroyThinkersInList(FThinkerList &list)
{
	DThinker *sentinel = list.ListSentinel;
	if (sentinel == nullptr)
		return;
	// The loop rereads the sentinel's successor each time, because Destroy has unlinked node and
	// node's own links are gone.
	for (DThinker *node = sentinel->NextInList; node != sentinel; node = sentinel->NextInList)
	{
		node->Destroy();
		// A subclass whose OnDestroy forgot its base must not stall the loop.
		if (node->NextInList != nullptr)
			node->Remove();
	}
	// With the sentinel destroyed and forgotten, the next AddTail builds a new one.
	sentinel->Destroy();
	list.ListSentinel = nullptr;
}

void DThinker::DestroyThinkersInList(int statnum)
{
	statnum = ClampStat(statnum);
	DestroyThinkersInList(Thinkers[statnum]);
	DestroyThinkersInList(FreshThinkers[statnum]);
}

void DThinker::DestroyAllThinkers()
{
	for (int i = 0; i <= MAX_STATNUM; i++)
	{
		// The travelling and static lists survive; everything else is destroyed, and the full
		// collection frees it.
		if (i != STAT_TRAVELLING && i != STAT_STATIC)
		{
			DestroyThinkersInList(Thinkers[i]);
			DestroyThinkersInList(FreshThinkers[i]);
		}
	}
	GC::FullGC();
}

void DThinker::MarkRoots()
{
	for (int i = 0; i <= MAX_STATNUM; i++)
	{
		// Sentinels are the roots; each ring is reached through them.
		GC::Mark(Thinkers[i].ListSentinel);
		GC::Mark(FreshThinkers[i].ListSentinel);
	}
}

//===========================================================================
// The per-tic pass
//===========================================================================

void DThinker::RunThinkers()
{
	// ThinkTimer starts at minus the start time, so adding the end time leaves the elapsed
	// seconds.
	TickedThinkerCount = 0;
	ThinkTimer = 0;
	if (FoundationImports.TicCounters.ActionCycles != nullptr)
		*FoundationImports.TicCounters.ActionCycles = 0;
	if (FoundationImports.TicCounters.BotSupportCycles != nullptr)
		*FoundationImports.TicCounters.BotSupportCycles = 0;
	if (FoundationImports.TicCounters.BotWTG != nullptr)
		*FoundationImports.TicCounters.BotWTG = 0;
	ThinkTimer -= MonotonicSeconds();

	// Lists below 32 are never walked.
	for (int i = STAT_FIRST_THINKING; i <= MAX_STATNUM; i++)
	{
		DThinker *sentinel = Thinkers[i].ListSentinel;
		if (sentinel == nullptr)
			continue;
		// The next thinker always comes from NextToThink, which Remove hands
		// on, so thinkers destroyed or moved by a tick do not break the walk.
		for (DThinker *node = sentinel->NextInList; node != sentinel; node = NextToThink)
		{
			// The successor is read before any hook, so Remove can still redirect it.
			NextToThink = node->NextInList;
			if (node->ObjFlags & ObjJustSpawned)
				node->CallPostBeginPlay();
			// PostBeginPlay may have destroyed the thinker; a destroyed one is not ticked and
			// keeps its flag.
			if (!(node->ObjFlags & ObjDestroyed))
			{
				TickedThinkerCount++;
				node->CallTick();
				node->ObjFlags &= ~ObjJustSpawned;
				// The collector may take a step between ticks.
				GC::CheckGC();
			}
		}
	}

	// Thinkers made during the tic tick in it too, after all main lists.
	int visited;
	// A tick can spawn more thinkers, so the passes repeat until one finds every fresh list empty.
	do
	{
		visited = 0;
		for (int i = STAT_FIRST_THINKING; i <= MAX_STATNUM; i++)
			visited += TickThinkers(&FreshThinkers[i], &Thinkers[i]);
	} while (visited != 0);

	ThinkTimer += MonotonicSeconds();
}

int DThinker::TickThinkers(FThinkerList *list, FThinkerList *dest)
{
	DThinker *sentinel = list->ListSentinel;
	if (sentinel == nullptr)
		return 0;

	int count = 0;
	for (DThinker *node = sentinel->NextInList; node != sentinel; node = NextToThink)
	{
		count++;
		NextToThink = node->NextInList;
		// Every thinker in a fresh list must still carry ObjJustSpawned.
		if (!(node->ObjFlags & ObjJustSpawned))
		{
			I_FatalError("There is a thinker in the fresh list that has already ticked.\n");
			return count;
		}
		// The thinker joins the main list before its hooks run, so the fresh list drains even if
		// those hooks move or destroy it.
		node->Remove();
		dest->AddTail(node);
		node->CallPostBeginPlay();

		if (!(node->ObjFlags & ObjDestroyed))
		{
			TickedThinkerCount++;
			node->CallTick();
			node->ObjFlags &= ~ObjJustSpawned;
			GC::CheckGC();
		}
	}
	return count;
}

//===========================================================================
// Iteration
//===========================================================================

FThinkerIterator::FThinkerIterator(const PClass *type, int statnum) : IterClass(type)
{
	// Compared as unsigned, a negative stat or one above 127, such as the default 128, means all
	// ticked lists, starting at 32.
	if (unsigned(statnum) > MAX_STATNUM)
	{
		IterStat = STAT_FIRST_THINKING;
		IterAllStats = true;
	}
	else
	{
		IterStat = uint8_t(statnum);
		IterAllStats = false;
	}
	IterCurrent = DThinker::Thinkers[IterStat].GetHead();
	IterInFresh = false;
}

FThinkerIterator::FThinkerIterator(const PClass *type, int statnum, DThinker *prev) : FThinkerIterator(type, statnum)
{
	// The iterator resumes after prev only if prev is still linked and is not the tail of its
	// ring; otherwise it starts at the list head.
	if (prev != nullptr && prev->NextInList != nullptr && !(prev->NextInList->ObjFlags & ObjSentinel))
		IterCurrent = prev->NextInList;
}

void FThinkerIterator::Reinit()
{
	// This restarts at the current IterStat, which for an all-stats iterator need not be 32.
	IterCurrent = DThinker::Thinkers[IterStat].GetHead();
	IterInFresh = false;
}

DThinker *FThinkerIterator::Next(bool exact)
{
	// A null class finds nothing.
	if (IterClass == nullptr)
		return nullptr;

	do
	{
		do
		{
			// A destroyed current thinker has left its list: the end of it.
			while (IterCurrent != nullptr && !(IterCurrent->ObjFlags & (ObjSentinel | ObjDestroyed)))
			{
				DThinker *thinker = IterCurrent;
				IterCurrent = thinker->NextInList;
				const PClass *cls = thinker->GetClass();
				if (cls == nullptr)
					continue;
				if (exact ? cls == IterClass : cls->InheritsFrom(IterClass))
					return thinker;
			}
			// IterInFresh goes false to true to load the fresh list's head, then true to false to
			// leave the loop after the fresh list.
			IterInFresh = !IterInFresh;
			if (IterInFresh)
				IterCurrent = DThinker::FreshThinkers[IterStat].GetHead();
		} while (IterInFresh);

		// An all-stats walk wraps from 127 to 32 and stops at 32. So after a null result the next
		// call starts again from list 32; a single-stat iterator restarts at its main head.
		if (IterAllStats)
		{
			if (++IterStat > MAX_STATNUM)
				IterStat = STAT_FIRST_THINKING;
		}
		IterCurrent = DThinker::Thinkers[IterStat].GetHead();
	} while (IterAllStats && IterStat != STAT_FIRST_THINKING);
	return nullptr;
}

//===========================================================================
// Script natives
//===========================================================================

namespace
{

DThinker *ThinkerSelf(VMValue *params)
{
	// params[0] is the script's self object.
	return static_cast<DThinker *>(static_cast<DObject *>(params[0].a));
}

void SetObjectResult(VMReturn &ret, DObject *obj)
{
	ret.SetObject(obj);
}

int DThinker_Tick(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	ThinkerSelf(params)->Tick();
	return 0;
}

int DThinker_PostBeginPlay(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	ThinkerSelf(params)->PostBeginPlay();
	return 0;
}

int DThinker_ChangeStatNum(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Argument 1 is the new stat; VMArgument takes it from defaults when the call omits it.
	ThinkerSelf(params)->ChangeStatNum(VMArgument(params, defaults, numparams, 1).i);
	return 0;
}

int DThinkerIterator_Create(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Argument 0 is the class object, argument 1 the stat.
	auto *type = static_cast<const PClass *>(static_cast<DObject *>(VMArgument(params, defaults, numparams, 0).a));
	int statnum = VMArgument(params, defaults, numparams, 1).i;
	auto *iterator = new DThinkerIterator(type, statnum);
	// The iterator is built even when the caller takes no result; the collector frees it.
	if (numrets < 1)
		return 0;
	SetObjectResult(rets[0], iterator);
	return 1;
}

int DThinkerIterator_Next(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *self = static_cast<DThinkerIterator *>(static_cast<DObject *>(params[0].a));
	DThinker *next = self->Next();
	if (numrets < 1)
		return 0;
	SetObjectResult(rets[0], next);
	return 1;
}

int DThinkerIterator_Reinit(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	static_cast<DThinkerIterator *>(static_cast<DObject *>(params[0].a))->Reinit();
	return 0;
}

VMNativeFunction *DThinker_Tick_VMPtr;
VMNativeFunction *DThinker_PostBeginPlay_VMPtr;
VMNativeFunction *DThinker_ChangeStatNum_VMPtr;
VMNativeFunction *DThinkerIterator_Create_VMPtr;
VMNativeFunction *DThinkerIterator_Next_VMPtr;
VMNativeFunction *DThinkerIterator_Reinit_VMPtr;

// Each descriptor binds a script class and method name to its native function.
const AFuncDesc DThinker_Tick_Desc = {"DThinker", "Tick", DThinker_Tick, &DThinker_Tick_VMPtr};
const AFuncDesc DThinker_PostBeginPlay_Desc = {"DThinker", "PostBeginPlay", DThinker_PostBeginPlay,
    &DThinker_PostBeginPlay_VMPtr};
const AFuncDesc DThinker_ChangeStatNum_Desc = {"DThinker", "ChangeStatNum", DThinker_ChangeStatNum,
    &DThinker_ChangeStatNum_VMPtr};
const AFuncDesc DThinkerIterator_Create_Desc = {"DThinkerIterator", "Create", DThinkerIterator_Create,
    &DThinkerIterator_Create_VMPtr};
const AFuncDesc DThinkerIterator_Next_Desc = {"DThinkerIterator", "Next", DThinkerIterator_Next,
    &DThinkerIterator_Next_VMPtr};
const AFuncDesc DThinkerIterator_Reinit_Desc = {"DThinkerIterator", "Reinit", DThinkerIterator_Reinit,
    &DThinkerIterator_Reinit_VMPtr};

} // namespace

AREG_RECORD(DThinker_Tick_Desc);
AREG_RECORD(DThinker_PostBeginPlay_Desc);
AREG_RECORD(DThinker_ChangeStatNum_Desc);
AREG_RECORD(DThinkerIterator_Create_Desc);
AREG_RECORD(DThinkerIterator_Next_Desc);
AREG_RECORD(DThinkerIterator_Reinit_Desc);

//===========================================================================
// Statistics page
//===========================================================================

namespace
{

class Stat_think : public FStat
{
public:
	Stat_think() : FStat("think") {}

	FString GetStats() override
	{
		// Action time reads as 0 when the counter is not imported.
		double action = FoundationImports.TicCounters.ActionCycles != nullptr ? *FoundationImports.TicCounters.ActionCycles : 0;
		FString out;
		// Seconds become milliseconds; for example, a ThinkTimer of 0.0042 prints as 4.20 ms.
		out.Format("Think time = %04.2f ms - %d thinkers, Action = %04.2f ms", ThinkTimer * 1000, TickedThinkerCount,
		    action * 1000);
		return out;
	}
};

Stat_think StaticStat_think;

} // namespace
