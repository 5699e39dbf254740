#pragma once
// The level the play simulation's benchmarks run on: a 64 x 64-cell grid of
// square sectors, 128 units each, made in memory with a hand-made BSP and a
// built blockmap, and 2,000 actors spread over it.

#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"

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

inline FGridWorld &World()
{
	static FGridWorld world;
	return world;
}
