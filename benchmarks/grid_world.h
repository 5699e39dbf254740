#pragma once
// The level the play simulation's benchmarks run on: 64 x 64 blockmap cells
// of 128 units, covered by a grid of square sectors (one per cell, or
// smaller ones for a denser line grid), made in memory with a hand-made BSP
// and a built blockmap, and 2,000 actors spread over it.

#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "objects/dobjtype.h"
#include "actors/states.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

constexpr int Cells = 64;
constexpr double CellSize = 128.;
constexpr double Origin = -4000.;

struct FGridWorld
{
	std::vector<subsector_t> leaves;
	std::vector<node_t> tree;
	std::vector<AActor *> actors;
	// The side of a sector, a divisor of the level's width, and the sectors
	// along one side.
	double SectorSize;
	int Sectors;

	int Sector(int column, int row) const { return row * Sectors + column; }

	void Geometry()
	{
		level.vertexes.Resize((Sectors + 1) * (Sectors + 1));
		for (int row = 0; row <= Sectors; row++)
			for (int column = 0; column <= Sectors; column++)
				level.vertexes[unsigned(row * (Sectors + 1) + column)] = {Origin + column * SectorSize, Origin + row * SectorSize};
		level.sectors.Resize(Sectors * Sectors);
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
		auto vertex = [this](int column, int row) { return row * (Sectors + 1) + column; };
		for (int row = 0; row <= Sectors; row++)
			for (int column = 0; column < Sectors; column++)
				row < Sectors ? add(vertex(column + 1, row), vertex(column, row), Sector(column, row),
				                  row > 0 ? Sector(column, row - 1) : -1)
				            : add(vertex(column, row), vertex(column + 1, row), Sector(column, row - 1), -1);
		for (int column = 0; column <= Sectors; column++)
			for (int row = 0; row < Sectors; row++)
				column < Sectors ? add(vertex(column, row), vertex(column, row + 1), Sector(column, row),
				                     column > 0 ? Sector(column - 1, row) : -1)
				               : add(vertex(column, row + 1), vertex(column, row), Sector(column - 1, row), -1);
		level.lines.Resize(unsigned(lines.size()));
		for (unsigned i = 0; i < lines.size(); i++)
		{
			level.lines[i] = lines[i];
			P_AdjustLine(&level.lines[i]);
		}
	}

	// One leaf per sector; the block split at its middle column boundary, or
	// its middle row boundary when one column wide.
	void *Split(int c0, int c1, int r0, int r1)
	{
		if (c1 - c0 == 1 && r1 - r0 == 1)
			return LeafChild(&leaves[size_t(Sector(c0, r0))]);
		node_t node;
		if (c1 - c0 > 1)
		{
			const int m = (c0 + c1) / 2;
			node.x = int32_t((Origin + m * SectorSize) * 65536);
			node.y = int32_t((Origin + r0 * SectorSize) * 65536);
			node.dy = int32_t((r1 - r0) * SectorSize * 65536);
			node.children[0] = Split(m, c1, r0, r1);
			node.children[1] = Split(c0, m, r0, r1);
		}
		else
		{
			const int m = (r0 + r1) / 2;
			node.x = int32_t((Origin + c1 * SectorSize) * 65536);
			node.y = int32_t((Origin + m * SectorSize) * 65536);
			node.dx = int32_t(-(c1 - c0) * SectorSize * 65536);
			node.children[0] = Split(c0, c1, m, r1);
			node.children[1] = Split(c0, c1, r0, m);
		}
		tree.push_back(node);
		return &tree.back();
	}

	void Bsp()
	{
		leaves.resize(Sectors * Sectors);
		for (int i = 0; i < Sectors * Sectors; i++)
			leaves[size_t(i)].sector = &level.sectors[unsigned(i)];
		// Children point into the tree, so it must never move.
		tree.reserve(Sectors * Sectors);
		Split(0, Sectors, 0, Sectors);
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

	explicit FGridWorld(double sectorsize) : SectorSize(sectorsize), Sectors(int(Cells * CellSize / sectorsize))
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

// The program's one level; the first call chooses its sector size.
inline FGridWorld &World(double sectorsize = CellSize)
{
	static FGridWorld world(sectorsize);
	return world;
}

// Readies the level for sight checks: every sector gets a home for its 3D
// floor list, which sight reads and the grid level leaves without one, and
// every line between two sectors is flagged two-sided.
inline void PrepareGridForSight()
{
	level.extsectors.Resize(level.sectors.Size());
	for (unsigned i = 0; i < level.sectors.Size(); i++)
		level.sectors[i].e = &level.extsectors[i];
	for (line_t &line : level.lines)
	{
		if (line.backsector != nullptr)
			line.flags |= ML_TWOSIDED;
	}
}

// The first sector away from the edges that no actor touches, with 20 solid
// monsters standing on it in rows of five; null when there is none.
inline sector_t *LiftWithRiders(FGridWorld &world, std::vector<AActor *> &riders)
{
	for (int row = 2; row < Cells - 2; row++)
	{
		for (int column = 2; column < Cells - 2; column++)
		{
			sector_t *lift = &level.sectors[unsigned(row * Cells + column)];
			if (lift->touching_thinglist != nullptr)
				continue;
			for (int i = 0; i < 20; i++)
			{
				const double x = Origin + column * CellSize + 16 + (i % 5) * 24;
				const double y = Origin + row * CellSize + 16 + (i / 5) * 24;
				AActor *rider = world.Spawn(x, y, 10.);
				rider->flags |= MF_SOLID;
				rider->flags3 |= MF3_ISMONSTER;
				rider->MaxStepHeight = 24;
				P_FindFloorCeiling(rider);
				riders.push_back(rider);
			}
			return lift;
		}
	}
	return nullptr;
}

// One long state, entered again when its time runs out: actors in it stay
// put through any number of tics.
inline FState &LongState()
{
	static FState state;
	state.NextState = &state;
	state.Tics = 1000;
	state.UseFlags = SUF_ACTOR;
	return state;
}
