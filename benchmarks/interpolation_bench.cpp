// One frame's moving geometry: every listed interpolation put between its
// tic's start and its current value, then put back, over a level of 1,000
// moving floors and 200 scrolling walls.
//
// Read BM_Interpolations_DoRestore against BM_Interpolations_PlainDoubles,
// the same values moved and restored in a plain array: one load, one
// multiply-add and two stores per value, the floor of what a frame can
// cost. The difference is the walk of the object list and the calls per
// object. The render tree's point lookup is measured beside the game
// tree's, on the same generated map, in maploader_nodebuild_bench.

#include <benchmark/benchmark.h>

#include <vector>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/dobjtype.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

constexpr unsigned BenchPlanes = 1000;
constexpr unsigned BenchWalls = 200;

void BenchEnsureClasses()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
}

// Every plane one tic into a rise of 8 units, every wall scrolled by 2.
void BenchMakeLevel()
{
	BenchEnsureClasses();
	interpolator.ClearInterpolations();
	level.sectors.Resize(BenchPlanes);
	level.sides.Resize(BenchWalls);
	for (unsigned i = 0; i < BenchPlanes; i++)
	{
		sector_t &sec = level.sectors[i];
		sec.floorplane.set(0., 0., 1., -double(i % 64));
		sec.SetInterpolation(SLOT_FloorHeight, false);
		sec.floorplane.D -= 8.;
		sec.planes[sector_t::floor].TexZ += 8.;
	}
	for (unsigned i = 0; i < BenchWalls; i++)
	{
		level.sides[i].SetInterpolation(side_t::mid);
		level.sides[i].textures[side_t::mid].xOffset += 2.;
	}
}

void BenchFreeLevel()
{
	interpolator.ClearInterpolations();
	level.sectors.Clear();
	level.sides.Clear();
}

void BM_Interpolations_DoRestore(benchmark::State &state)
{
	BenchMakeLevel();
	for (auto _ : state)
	{
		interpolator.DoInterpolations(0.5);
		interpolator.RestoreInterpolations();
	}
	benchmark::DoNotOptimize(level.sectors[0].floorplane.D);
	state.counters["interpolations"] = interpolator.CountInterpolations();
	BenchFreeLevel();
}
BENCHMARK(BM_Interpolations_DoRestore)->Unit(benchmark::kMicrosecond);

// The same values as plain doubles: two per plane (D and texture z), two
// per wall (the offsets).
void BM_Interpolations_PlainDoubles(benchmark::State &state)
{
	const size_t count = 2 * (BenchPlanes + BenchWalls);
	std::vector<double> values(count, 8.), old(count, 0.), saved(count);
	for (auto _ : state)
	{
		for (size_t i = 0; i < count; i++)
		{
			saved[i] = values[i];
			values[i] = old[i] + 0.5 * (saved[i] - old[i]);
		}
		benchmark::ClobberMemory();
		for (size_t i = 0; i < count; i++)
			values[i] = saved[i];
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_Interpolations_PlainDoubles)->Unit(benchmark::kMicrosecond);

} // namespace
