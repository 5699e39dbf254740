// Polyobjects on the grid level of 8 x 8 sectors of 1,024 units (a 64-leaf
// tree): a 16-sided polyobject turned a degree and back among actors, and
// cut into its subsector pieces and cleared again.
//
// BM_RotatePolyobjStep is mostly CheckMobjBlocking over every side's cells;
// read it against BM_ThingsWalk* of playsim_blockmap_bench.cpp, which walks
// cells and links the same way. BM_SplitPoly is what the renderer pays once
// per polyobject between moves; its split lists must not grow after the
// first iteration (counter split_capacity_growth).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "maploader/p_blockmap.h"
#include "mapspecials/po_man.h"
#include "playsim/actor.h"

#include "grid_world.h"

namespace
{

// A regular 16-gon of one-sided lines facing out, its own vertices, lines
// and sides, standing at (x, y) and linked into its own blockmap.
struct FBenchPoly
{
	static constexpr int Sides = 16;
	vertex_t verts[Sides];
	line_t lines[Sides];
	side_t sides[Sides];
	FPolyObj poly;

	FBenchPoly(double x, double y, double radius)
	{
		sector_t *sec = &level.sectors[0];
		for (int i = 0; i < Sides; i++)
		{
			const double a = i * (2 * 3.14159265358979323846 / Sides);
			verts[i] = {x + radius * std::cos(a), y + radius * std::sin(a)};
		}
		for (int i = 0; i < Sides; i++)
		{
			lines[i].v1 = &verts[i];
			lines[i].v2 = &verts[(i + 1) % Sides];
			lines[i].frontsector = sec;
			lines[i].sidedef[0] = &sides[i];
			lines[i].flags = ML_BLOCKING;
			sides[i].linedef = &lines[i];
			sides[i].sector = sec;
			sides[i].Flags = WALLF_POLYOBJ;
			P_AdjustLine(&lines[i]);
			poly.wallSides.Push(&sides[i]);
			poly.wallLines.Push(&lines[i]);
			poly.wallVertices.Push(&verts[i]);
			poly.restOffsets.Push(DVector2(verts[i].x - x, verts[i].y - y));
			poly.lastPositions.Push(DVector2(verts[i].x, verts[i].y));
		}
		poly.position = DVector2(x, y);
		poly.number = 1;
		poly.CalcCenter();
		polyobjs = &poly;
		po_NumPolyobjs = 1;
		if (PolyBlockMap == nullptr)
			PolyBlockMap = new FPolyBlockLink *[unsigned(bmapwidth * bmapheight)](); // lives as long as the program
		poly.LinkPolyobj();
	}
	~FBenchPoly()
	{
		poly.UnLinkPolyobj();
		poly.ClearSubsectorLinks();
		polyobjs = nullptr;
		po_NumPolyobjs = 0;
	}
};

// The grid's boundaries lie at Origin + k * 1,024: (96, 96) is the root's
// corner, so a polyobject there is cut into four.
constexpr double PolyX = Origin + 4 * 1024, PolyY = Origin + 4 * 1024;

void BM_RotatePolyobjStep(benchmark::State &state)
{
	FGridWorld &world = World(1024.);
	FBenchPoly bench(PolyX + 512, PolyY + 512, 100);
	// Ten solid actors in its cells, clear of its reach.
	std::vector<AActor *> ring;
	for (int i = 0; i < 10; i++)
	{
		const double a = i * (2 * 3.14159265358979323846 / 10);
		AActor *actor = world.Spawn(PolyX + 512 + 135 * std::cos(a), PolyY + 512 + 135 * std::sin(a), 16.);
		actor->flags |= MF_SOLID | MF_SHOOTABLE;
		ring.push_back(actor);
	}
	int64_t turned = 0;
	for (auto _ : state)
	{
		turned += bench.poly.RotatePolyobj(DAngle(1.));
		turned += bench.poly.RotatePolyobj(DAngle(-1.));
	}
	state.SetItemsProcessed(state.iterations() * 2);
	state.counters["blocked_turns"] = double(state.iterations() * 2 - turned);
	for (AActor *actor : ring)
	{
		actor->Destroy();
		world.actors.erase(std::find(world.actors.begin(), world.actors.end(), actor));
	}
}
BENCHMARK(BM_RotatePolyobjStep);

void BM_SplitPoly(benchmark::State &state)
{
	World(1024.);
	FBenchPoly bench(PolyX, PolyY, 100);
	bench.poly.CreateSubsectorLinks();
	bench.poly.ClearSubsectorLinks();
	const unsigned capacity = PO_SplitListCapacity();
	for (auto _ : state)
	{
		bench.poly.CreateSubsectorLinks();
		bench.poly.ClearSubsectorLinks();
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["split_capacity"] = double(PO_SplitListCapacity());
	state.counters["split_capacity_growth"] = double(PO_SplitListCapacity() - capacity);
}
BENCHMARK(BM_SplitPoly);

} // namespace
