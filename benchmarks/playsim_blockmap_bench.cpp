// Linking actors into the blockmap and walking it: every position check,
// move and collision of the play simulation stands on these. Each runs on a
// 64 x 64-cell grid level, made in memory, with 2,000 actors spread over
// it. Read the walks against BM_ArrayWalkReference, a plain walk of the same
// lines and actors with one integer compare per item: the blockmap walks
// should stay within a small factor of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/tarray.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

constexpr int Cells = 64;
constexpr double CellSize = 128.;
constexpr double Origin = -4000.;

struct FGridWorld
{
	std::vector<subsector_t> leaves;
	std::vector<node_t> tree;
	std::vector<AActor *> actors;

	int Sector(int column, int row) const { return row * Cells + column; }

	void Geometry()
	{
		level.vertexes.Resize((Cells + 1) * (Cells + 1));
		for (int row = 0; row <= Cells; row++)
			for (int column = 0; column <= Cells; column++)
				level.vertexes[unsigned(row * (Cells + 1) + column)] = {Origin + column * CellSize, Origin + row * CellSize};
		level.sectors.Resize(Cells * Cells);
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			level.sectors[i].sectornum = int(i);
			level.sectors[i].floorplane.set(0, 0, 1, 0);
			level.sectors[i].ceilingplane.set(0, 0, -1, 128);
		}
		// Horizontal walls with the cell above in front, then vertical ones
		// with the cell right of them in front.
		std::vector<line_t> lines;
		auto add = [&](int v1, int v2, int front, int back) {
			line_t ld;
			ld.v1 = &level.vertexes[unsigned(v1)];
			ld.v2 = &level.vertexes[unsigned(v2)];
			ld.frontsector = &level.sectors[unsigned(front)];
			ld.backsector = back >= 0 ? &level.sectors[unsigned(back)] : nullptr;
			lines.push_back(ld);
		};
		auto vertex = [](int column, int row) { return row * (Cells + 1) + column; };
		for (int row = 0; row <= Cells; row++)
			for (int column = 0; column < Cells; column++)
				row < Cells ? add(vertex(column + 1, row), vertex(column, row), Sector(column, row),
				                  row > 0 ? Sector(column, row - 1) : -1)
				            : add(vertex(column, row), vertex(column + 1, row), Sector(column, row - 1), -1);
		for (int column = 0; column <= Cells; column++)
			for (int row = 0; row < Cells; row++)
				column < Cells ? add(vertex(column, row), vertex(column, row + 1), Sector(column, row),
				                     column > 0 ? Sector(column - 1, row) : -1)
				               : add(vertex(column, row + 1), vertex(column, row), Sector(column - 1, row), -1);
		level.lines.Resize(unsigned(lines.size()));
		for (unsigned i = 0; i < lines.size(); i++)
		{
			level.lines[i] = lines[i];
			P_AdjustLine(&level.lines[i]);
		}
	}

	// One leaf per cell; the block split at its middle column boundary, or
	// its middle row boundary when one column wide.
	void *Split(int c0, int c1, int r0, int r1)
	{
		if (c1 - c0 == 1 && r1 - r0 == 1)
			return LeafChild(&leaves[size_t(Sector(c0, r0))]);
		node_t node;
		if (c1 - c0 > 1)
		{
			const int m = (c0 + c1) / 2;
			node.x = int32_t((Origin + m * CellSize) * 65536);
			node.y = int32_t((Origin + r0 * CellSize) * 65536);
			node.dy = int32_t((r1 - r0) * CellSize * 65536);
			node.children[0] = Split(m, c1, r0, r1);
			node.children[1] = Split(c0, m, r0, r1);
		}
		else
		{
			const int m = (r0 + r1) / 2;
			node.x = int32_t((Origin + c1 * CellSize) * 65536);
			node.y = int32_t((Origin + m * CellSize) * 65536);
			node.dx = int32_t(-(c1 - c0) * CellSize * 65536);
			node.children[0] = Split(c0, c1, m, r1);
			node.children[1] = Split(c0, c1, r0, m);
		}
		tree.push_back(node);
		return &tree.back();
	}

	void Bsp()
	{
		leaves.resize(Cells * Cells);
		for (int i = 0; i < Cells * Cells; i++)
			leaves[size_t(i)].sector = &level.sectors[unsigned(i)];
		// Children point into the tree, so it must never move.
		tree.reserve(Cells * Cells);
		Split(0, Cells, 0, Cells);
		gamenodes = nodes = tree.data();
		numgamenodes = numnodes = int(tree.size());
		gamesubsectors = subsectors = leaves.data();
		numgamesubsectors = numsubsectors = int(leaves.size());
	}

	void Blockmap()
	{
		P_BuildBlockMap();
		P_InitBlockMapGlobals();
	}

	AActor *Spawn(double x, double y, double radius)
	{
		auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		actor->radius = radius;
		actor->Height = 56.;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0., false);
		actors.push_back(actor);
		return actor;
	}

	FGridWorld()
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		Geometry();
		Bsp();
		Blockmap();
		// A fixed spread: every actor's place follows from its number.
		for (int i = 0; i < 2000; i++)
			Spawn(Origin + 20. + (i * 977 % 8000), Origin + 20. + (i * 331 % 8000), 16. + i % 3 * 8.);
	}
};

FGridWorld &World()
{
	static FGridWorld world;
	return world;
}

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
