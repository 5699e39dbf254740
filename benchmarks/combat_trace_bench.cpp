// The ray trace of a hitscan on the benchmarks' 64 x 64-cell grid level
// (sectors of 128 x 128): 2,048 units east along the middle of a row of
// sectors, with the shootable actor mask, through 50 actors that stand on
// the ray but are not shootable, to the level's east wall 2,000 units away.
//
// A trace is one path traversal (BM_PathTraverse in
// playsim_collision_bench.cpp measures that walk alone) plus a line check
// at every two-sided line it crosses (15 here) and a mask test for every
// actor it meets. Read "lines" and "actors" (per trace) against those
// costs. "allocs" counts heap allocations while timing (in builds without
// sanitizers) and must stay 0: the trace's working sectors live on the
// stack and the intercepts in the traversal's kept store, and the
// traversal's actor walk, which remembers the actors it returned in a fixed
// table of 10, borrows a kept overflow list past that (needed here, where
// 50 actors stand on the ray) and gives it back with its capacity.

#include <benchmark/benchmark.h>

#include <cmath>

#include "combat/p_trace.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

// From 2,000 units short of the east wall, in the middle of row 20.
constexpr double HitscanX = Origin + Cells * CellSize - 2000., HitscanY = Origin + 20.5 * CellSize;
constexpr double HitscanZ = 32.;
constexpr double HitscanRange = 2048.;
constexpr int HitscanCrowd = 50;

// The 50 actors spread along the ray, every 39 units, none of them
// shootable; placed once per program.
void PlaceHitscanCrowd(FGridWorld &world)
{
	static bool placed = false;
	if (placed)
		return;
	placed = true;
	for (int i = 0; i < HitscanCrowd; i++)
	{
		AActor *actor = world.Spawn(HitscanX + 40. + i * 39., HitscanY + (i % 5 - 2) * 4., 16.);
		actor->flags &= ~MF_SHOOTABLE;
	}
}

void BM_TraceHitscan(benchmark::State &state)
{
	FGridWorld &world = World();
	PlaceHitscanCrowd(world);
	sector_t *start = P_PointInSubsector(HitscanX, HitscanY)->sector;
	const DVector3 from(HitscanX, HitscanY, HitscanZ);
	const DVector3 east(1., 0., 0.);
	FTraceResults res;
	// The first trace may grow the traversal's store; the timed ones must not.
	Trace(from, start, east, HitscanRange, MF_SHOOTABLE, 0, nullptr, res);
	if (res.HitType != TRACE_HitWall)
		state.SkipWithError("the trace did not end on the east wall");

	[[maybe_unused]] const size_t allocs = MallocCount;
	for (auto _ : state)
	{
		Trace(from, start, east, HitscanRange, MF_SHOOTABLE, 0, nullptr, res);
		benchmark::DoNotOptimize(res);
	}
#ifndef __SANITIZE_ADDRESS__
	state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["lines"] = std::floor(2000. / CellSize);
	state.counters["actors"] = HitscanCrowd;
}
BENCHMARK(BM_TraceHitscan);

} // namespace
