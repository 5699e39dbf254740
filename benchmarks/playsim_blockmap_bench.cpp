// Linking actors into the blockmap and walking it: every position check,
// move and collision of the play simulation stands on these. Each runs on a
// 64 x 64-cell grid level, made in memory, with 2,000 actors spread over
// it. Read the walks against BM_ArrayWalkReference, a plain walk of the same
// lines and actors with one integer compare per item: the blockmap walks
// should stay within a small factor of it.

#include <benchmark/benchmark.h>

#include "core/tarray.h"
#include "maploader/p_bsp.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/scene/r_utility.h"

#include "grid_world.h"

namespace
{

// Every node either pool has handed out: the free lists and what the actor
// holds. The other actors hold theirs throughout.
size_t PoolBytes(AActor *actor)
{
	size_t blocks = 0, secnodes = 0;
	for (FBlockNode *node = FBlockNode::FreeBlocks; node != nullptr; node = node->nextblock)
		blocks++;
	for (FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
		blocks++;
	for (msecnode_t *node = headsecnode; node != nullptr; node = node->ownernext)
		secnodes++;
	for (msecnode_t *list : {actor->touchingSectors, actor->touchingSectorPortals, actor->renderSectors})
		for (msecnode_t *node = list; node != nullptr; node = node->thingnext)
			secnodes++;
	return blocks * sizeof(FBlockNode) + secnodes * sizeof(msecnode_t);
}

void Relink(benchmark::State &state, double x, double y)
{
	FGridWorld &world = World();
	AActor *actor = world.Spawn(x, y, 20.);
	FLinkContext ctx;
	double step = 2.;
	const size_t before = PoolBytes(actor);
	for (auto _ : state)
	{
		actor->UnlinkFromWorld(&ctx);
		actor->pos.X += step;
		step = -step;
		actor->LinkToWorld(&ctx);
	}
	state.counters["arena_growth"] = double(PoolBytes(actor) - before);
	actor->Destroy();
	world.actors.pop_back();
}

// Within its cells: the box stays inside one cell.
void BM_RelinkSameCells(benchmark::State &state)
{
	Relink(state, Origin + 10 * CellSize + 60., Origin + 10 * CellSize + 64.);
}
BENCHMARK(BM_RelinkSameCells);

// Across a cell edge and a sector line with every step.
void BM_RelinkCrossCell(benchmark::State &state)
{
	Relink(state, Origin + 11 * CellSize - 21., Origin + 10 * CellSize + 64.);
}
BENCHMARK(BM_RelinkCrossCell);

// The 3 x 3 cells around cell (20, 20).
FBoundingBox TestBox()
{
	return FBoundingBox(Origin + 20.5 * CellSize, Origin + 20.5 * CellSize, 1.4 * CellSize);
}

void BM_BlockLinesBox(benchmark::State &state)
{
	World();
	int64_t items = 0;
	for (auto _ : state)
	{
		FBlockLinesIterator it(TestBox());
		while (line_t *ld = it.Next())
		{
			benchmark::DoNotOptimize(ld);
			items++;
		}
	}
	state.counters["items_per_second"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockLinesBox);

// Forty more actors in the box, every third on a cell boundary.
void CrowdTheBox()
{
	static bool crowded;
	if (crowded)
		return;
	crowded = true;
	for (int i = 0; i < 40; i++)
	{
		const double x = Origin + 19.5 * CellSize + (i % 7) * 40.;
		const double y = Origin + 19.5 * CellSize + (i / 7) * 40.;
		World().Spawn(i % 3 == 0 ? Origin + 20 * CellSize + 2. : x, y, 16.);
	}
}

void BM_BlockThingsBox(benchmark::State &state)
{
	CrowdTheBox();
	int64_t items = 0;
	for (auto _ : state)
	{
		FBlockThingsIterator it(TestBox());
		while (AActor *actor = it.Next())
		{
			benchmark::DoNotOptimize(actor);
			items++;
		}
	}
	state.counters["items_per_second"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockThingsBox);

// The same lines and actors in plain arrays, one integer compare each.
void BM_ArrayWalkReference(benchmark::State &state)
{
	CrowdTheBox();
	TArray<line_t *> lines;
	FBlockLinesIterator lineit(TestBox());
	while (line_t *ld = lineit.Next())
		lines.Push(ld);
	TArray<AActor *> actors;
	FBlockThingsIterator thingit(TestBox());
	while (AActor *actor = thingit.Next())
		actors.Push(actor);
	int64_t items = 0;
	for (auto _ : state)
	{
		const int stamp = ValidCountNext();
		for (line_t *ld : lines)
		{
			if (ld->validcount != stamp)
			{
				ld->validcount = stamp;
				items++;
			}
		}
		for (AActor *actor : actors)
		{
			if (actor->health != stamp)
				items++;
		}
	}
	state.counters["items_per_second"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArrayWalkReference);

// The portal-aware walk on a level without portals: against
// BM_BlockThingsBox, the cost of the group set-up of every collision check.
void BM_MultiBlockThingsNoPortals(benchmark::State &state)
{
	CrowdTheBox();
	const double centre = Origin + 20.5 * CellSize;
	sector_t *sector = P_PointInSubsector(centre, centre)->sector;
	int64_t items = 0;
	for (auto _ : state)
	{
		FPortalGroupArray check;
		FMultiBlockThingsIterator it(check, centre, centre, 0., 56., 1.4 * CellSize, false, sector);
		FMultiBlockThingsIterator::CheckResult result;
		while (it.Next(&result))
			items++;
	}
	state.counters["items_per_second"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MultiBlockThingsNoPortals);

} // namespace
