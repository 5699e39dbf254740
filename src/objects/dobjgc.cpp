// The incremental collector: marking of the roots, propagation through the
// gray list, the sweep in slices of the object list, soft roots, the level
// geometry marker, the "gc" command and the "gc" statistics page.

#include "objects/dobjgc.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/stats.h"
#include "objects/dargs.h"
#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "objects/dsectormarker.h"
#include "objects/dthinker.h"
#include "objects/namespaces.h"

namespace
{

// Work units: a sweep slice examines at most this many objects, at this
// cost each, and a freed object costs the finalize cost in all.
constexpr int GCSWEEPMAX = 40;
constexpr size_t GCSWEEPCOST = 10;
constexpr size_t GCFINALIZECOST = 100;
// Budget of one step per unit of StepMul.
constexpr size_t GCSTEPMUL = 10;
// How far ahead of the allocation count the next step is due.
constexpr size_t GCSTEPSIZE = 1024;

void MarkSectorMarker();
void MarkNextToThink();
void MarkSoftRoots();

void MarkSymbols()
{
	Namespaces.MarkSymbols();
}

} // namespace

namespace GC
{

size_t Threshold;
size_t Estimate;
size_t Dept;
DObject *Root;
DObject *Gray;
DObject **SweepPos;
DObject *SoftRoots;
int State = GCS_Pause;
int CurrentWhite = ObjWhite0 | ObjFixed;
int StepCount;
int StepMul = 400;
int Pause = 150;
bool FinalGC;
DSectorMarker *SectorMarker;

void Mark(DObject **obj)
{
	DObject *lobj = *obj;
	if (lobj == nullptr || (lobj->ObjFlags & ObjReleased))
		return;
	if (lobj->ObjFlags & ObjDestroyed)
	{
		*obj = nullptr;
		return;
	}
	if (lobj->IsWhite())
	{
		lobj->White2Gray();
		lobj->NextGray = Gray;
		Gray = lobj;
	}
}

void MarkArray(DObject **obj, size_t count)
{
	for (size_t i = 0; i < count; i++)
		Mark(&obj[i]);
}

void Barrier(DObject *pointing, DObject *pointed)
{
	if (pointed->ObjFlags & ObjReleased)
		return;
	if (State == GCS_Propagate)
	{
		pointed->White2Gray();
		pointed->NextGray = Gray;
		Gray = pointed;
	}
	else if (pointing != nullptr)
	{
		// Storing into it again must not take the slow path every time.
		pointing->MakeWhite();
	}
}

void SetThreshold()
{
	size_t base = Estimate / 100;
	auto pause = size_t(Pause > 0 ? Pause : 0);
	// Saturates: a wrapped threshold would start a cycle at once.
	Threshold = pause != 0 && base > SIZE_MAX / pause ? SIZE_MAX : base * pause;
}

} // namespace GC

namespace
{

using namespace GC;

int OtherWhite()
{
	return CurrentWhite ^ ObjWhiteBits;
}

// The roots, in the order every cycle marks them.
void MarkRoot()
{
	Gray = nullptr;
	// The collection at exit frees everything.
	if (!FinalGC)
	{
		const FGCRootImports &above = FoundationImports.GCRoots;
		Mark(Args);
		above.MarkScreen();
		above.MarkStatusBar();
		above.M_MarkMenus();
		above.MarkCurrentIntermission();
		DThinker::MarkRoots();
		above.MarkCanvasTextures();
		above.MarkACSThinker();
		MarkEventHandlers();
		above.MarkSectorPortals();
		above.MarkBodyQueue();
		above.MarkPlayers();
		above.MarkSoundSequences();
		MarkSectorMarker();
		above.MarkInterpolator();
		MarkSymbols();
		above.MarkBotGlobals();
		MarkNextToThink();
		MarkSoftRoots();
		MarkOpenReaders();
	}
	State = GCS_Propagate;
	StepCount = 0;
}

// Pops the head of the gray list, turns it black and scans it.
size_t PropagateMark()
{
	DObject *obj = Gray;
	obj->Gray2Black();
	Gray = obj->NextGray;
	obj->NextGray = nullptr;

	if (obj->ObjFlags & ObjDestroyed)
	{
		PClass *cls = obj->GetClass();
		return cls != nullptr ? cls->Size : sizeof(DObject);
	}
	return obj->PropagateMark();
}

// End of marking: what is still white now is garbage, and becomes the
// other white for the sweep.
void Atomic()
{
	CurrentWhite ^= ObjWhiteBits;
	SweepPos = &Root;
	State = GCS_Sweep;
	Estimate = AllocBytes;
}

// Sweeps at most count objects from the cursor; returns how many it freed.
size_t SweepList(int count)
{
	int deadmask = OtherWhite();
	size_t freed = 0;
	DObject *curr;

	while ((curr = *SweepPos) != nullptr && count-- > 0)
	{
		if ((curr->ObjFlags ^ ObjWhiteBits) & deadmask)
		{
			// Alive: current white, gray, black or fixed.
			curr->MakeWhite();
			SweepPos = &curr->NextObject;
		}
		else if (!(curr->ObjFlags & ObjDestroyed))
		{
			// Unreachable but never destroyed. Its OnDestroy hooks may store
			// it, or objects it holds, somewhere reachable, so it is not
			// freed now: it stays, current white, until the next cycle's
			// marking has cleared every reference to it.
			curr->Destroy();
			if (!(curr->ObjFlags & ObjReleased))
				curr->MakeWhite();
			// A hook that unlinked it already moved the cursor on.
			if (*SweepPos == curr)
				SweepPos = &curr->NextObject;
		}
		else
		{
			*SweepPos = curr->NextObject;
			curr->ObjFlags |= ObjCollecting;
			delete curr;
			freed++;
		}
	}
	return freed;
}

size_t SingleStep()
{
	switch (State)
	{
	case GCS_Pause:
		MarkRoot();
		return 0;

	case GCS_Propagate:
		if (Gray != nullptr)
			return PropagateMark();
		Atomic();
		return 0;

	case GCS_Sweep:
	{
		size_t before = AllocBytes;
		size_t freed = SweepList(GCSWEEPMAX);
		if (*SweepPos == nullptr)
			State = GCS_Finalize;
		size_t released = before > AllocBytes ? before - AllocBytes : 0;
		Estimate -= released < Estimate ? released : Estimate;
		return GCSWEEPMAX * GCSWEEPCOST + freed * (GCFINALIZECOST - GCSWEEPCOST);
	}

	case GCS_Finalize:
		State = GCS_Pause;
		Dept = 0;
		return 0;

	default:
		return 0;
	}
}

void MarkSectorMarker()
{
	const FGeometryMarking &marking = FoundationImports.WorldObjects.SectorMarking;
	unsigned sectors = marking.Count != nullptr ? marking.Count() : 0;
	if (sectors == 0)
	{
		SectorMarker = nullptr;
		return;
	}
	if (SectorMarker == nullptr)
	{
		SectorMarker = new DSectorMarker;
	}
	else
	{
		SectorMarker->SectorIndex = 0;
		SectorMarker->PolyIndex = 0;
		SectorMarker->SideIndex = 0;
	}
	Mark(SectorMarker);
}

void MarkNextToThink()
{
	Mark(NextToThink);
}

void MarkSoftRoots()
{
	if (SoftRoots == nullptr)
		return;
	for (DObject *probe = SoftRoots->NextObject; probe != nullptr; probe = probe->NextObject)
	{
		if ((probe->ObjFlags & (ObjRooted | ObjDestroyed)) == ObjRooted)
		{
			DObject *root = probe;
			Mark(&root);
		}
	}
}

// Unlinks obj through the link that points at it, keeping the sweep cursor
// out of the unlinked object.
void UnlinkAt(DObject **link, DObject *obj)
{
	*link = obj->NextObject;
	if (SweepPos == &obj->NextObject)
		SweepPos = link;
}

// An object moved within the list during the sweep may land behind the
// cursor, where the sweep never turns it white again. Still black in the
// next cycle, it would be taken as scanned and its children never marked;
// the current white makes the next cycle's marking scan it afresh.
void Relinked(DObject *obj)
{
	if (State == GCS_Sweep)
		obj->MakeWhite();
}

} // namespace

namespace GC
{

void Step()
{
	size_t budget = size_t(StepMul) * GCSTEPMUL;
	Dept += AllocBytes - Threshold;
	for (;;)
	{
		size_t cost = SingleStep();
		if (cost == 0 || cost > budget)
			break;
		budget -= cost;
		if (State == GCS_Pause)
			break;
	}

	if (State == GCS_Pause)
	{
		SetThreshold();
	}
	else if (Dept < GCSTEPSIZE)
	{
		Threshold = AllocBytes + GCSTEPSIZE;
	}
	else
	{
		Dept -= GCSTEPSIZE;
		Threshold = AllocBytes;
	}
	StepCount++;
}

void FullGC()
{
	if (State <= GCS_Propagate)
	{
		// A sweep from here frees nothing of the running cycle's live
		// objects and makes everything white again.
		SweepPos = &Root;
		Gray = nullptr;
		State = GCS_Sweep;
	}
	while (State != GCS_Finalize)
		SingleStep();

	// Objects the sweep had to destroy are freed by the cycle after; the
	// collection at exit runs that cycle too, so that it frees everything.
	for (int cycle = FinalGC ? 2 : 1; cycle > 0; cycle--)
	{
		MarkRoot();
		while (State != GCS_Pause)
			SingleStep();
	}
	SetThreshold();
}

void AddSoftRoot(DObject *obj)
{
	if (obj->ObjFlags & ObjReleased)
		return;

	if (SoftRoots == nullptr)
	{
		// The head is born at the front of the list; move it to the end.
		auto *head = new DObject;
		head->ObjFlags |= ObjFixed;
		UnlinkAt(&Root, head);
		DObject **probe = &Root;
		while (*probe != nullptr)
			probe = &(*probe)->NextObject;
		*probe = head;
		head->NextObject = nullptr;
		SoftRoots = head;
	}

	DObject **probe = &Root;
	while (*probe != nullptr && *probe != obj)
		probe = &(*probe)->NextObject;
	if (*probe == nullptr)
		return;
	UnlinkAt(probe, obj);
	obj->NextObject = SoftRoots->NextObject;
	SoftRoots->NextObject = obj;
	obj->ObjFlags |= ObjRooted;
	Relinked(obj);
	WriteBarrier(obj);
}

void DelSoftRoot(DObject *obj)
{
	if (!(obj->ObjFlags & ObjRooted))
		return;
	obj->ObjFlags &= ~ObjRooted;
	if (SoftRoots == nullptr)
		return;

	DObject **probe = &SoftRoots->NextObject;
	while (*probe != nullptr && *probe != obj)
		probe = &(*probe)->NextObject;
	if (*probe == obj)
	{
		UnlinkAt(probe, obj);
		obj->NextObject = Root;
		Root = obj;
		Relinked(obj);
	}
}

void DelSoftRootHead()
{
	if (SoftRoots != nullptr)
	{
		SoftRoots->ObjFlags |= ObjDeleteAllowed;
		delete SoftRoots;
	}
	SoftRoots = nullptr;
}

} // namespace GC

//===========================================================================
// The level geometry marker
//===========================================================================

IMPLEMENT_CLASS(DSectorMarker, false, false)

namespace
{

// Marks up to slice records of one kind from index; advances index and
// reports true when records remain after the slice.
bool MarkSlice(const GC::FGeometryMarking &kind, unsigned count, int slice, int &index, size_t &work)
{
	int i;
	for (i = 0; i < slice && unsigned(index + i) < count; i++)
		kind.MarkRecord(unsigned(index + i));
	work += size_t(i) * kind.RecordSize;
	if (unsigned(index + i) < count)
	{
		index += slice;
		return true;
	}
	return false;
}

unsigned CountOf(const GC::FGeometryMarking &kind)
{
	return kind.Count != nullptr ? kind.Count() : 0;
}

} // namespace

size_t DSectorMarker::PropagateMark()
{
	size_t work = 0;
	const FWorldObjectImports &world = FoundationImports.WorldObjects;
	bool more = MarkSlice(world.SectorMarking, CountOf(world.SectorMarking), SECTOR_SLICE, SectorIndex, work);

	if (!more)
	{
		unsigned polys = CountOf(world.PolyobjMarking);
		if (polys > 0)
			more = MarkSlice(world.PolyobjMarking, polys, POLYOBJ_SLICE, PolyIndex, work);
	}
	if (!more)
	{
		unsigned sides = CountOf(world.SideMarking);
		if (sides > 0)
			more = MarkSlice(world.SideMarking, sides, SIDE_SLICE, SideIndex, work);
	}

	if (more)
	{
		// Back on the gray list: the next propagate step continues.
		Black2Gray();
		NextGray = GC::Gray;
		GC::Gray = this;
	}
	return work;
}

//===========================================================================
// Console command and statistics page
//===========================================================================

namespace
{

// A decimal argument clamped to [low, high], as a long may not fit an int.
int ClampedNumber(const char *text, long low, long high)
{
	long value = strtol(text, nullptr, 10);
	if (value < low)
		value = low;
	if (value > high)
		value = high;
	return int(value);
}

} // namespace

CCMD(gc)
{
	if (argv.argc() == 1)
	{
		Printf("Usage: gc stop|now|full|count|pause [size]|stepmul [size]\n");
		return;
	}
	const char *action = argv[1];
	if (strcasecmp(action, "stop") == 0)
	{
		GC::Threshold = SIZE_MAX - 2;
	}
	else if (strcasecmp(action, "now") == 0)
	{
		GC::Threshold = GC::AllocBytes;
	}
	else if (strcasecmp(action, "full") == 0)
	{
		GC::FullGC();
	}
	else if (strcasecmp(action, "count") == 0)
	{
		int count = 0;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
			count++;
		Printf("%d active objects counted\n", count);
	}
	else if (strcasecmp(action, "pause") == 0)
	{
		if (argv.argc() == 2)
			Printf("Current GC pause is %d\n", GC::Pause);
		else
			GC::Pause = ClampedNumber(argv[2], 1, INT_MAX);
	}
	else if (strcasecmp(action, "stepmul") == 0)
	{
		// 10 times the multiplier is the budget of a step and must fit an int.
		if (argv.argc() == 2)
			Printf("Current GC stepmul is %d\n", GC::StepMul);
		else
			GC::StepMul = ClampedNumber(argv[2], 100, INT_MAX / int(GCSTEPMUL));
	}
}

namespace
{

size_t KiloBytes(size_t bytes)
{
	return bytes / 1024 + (bytes % 1024 != 0);
}

class Stat_gc : public FStat
{
public:
	Stat_gc() : FStat("gc") {}

	FString GetStats() override
	{
		static const char *const StateStrings[] = {"  Pause  ", "Propagate", "  Sweep  ", "Finalize "};
		FString out;
		out.Format("[%s] Alloc:%6zuK  Thresh:%6zuK  Est:%6zuK  Steps: %d", StateStrings[GC::State],
		    KiloBytes(GC::AllocBytes), KiloBytes(GC::Threshold), KiloBytes(GC::Estimate), GC::StepCount);
		if (GC::State != GC::GCS_Pause)
			out.AppendFormat("  %zuK", KiloBytes(GC::Dept));
		return out;
	}
};

Stat_gc StaticStat_gc;

} // namespace
