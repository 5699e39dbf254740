// One noise flooding the benchmarks' grid level, cut into 32 x 32 = 1,024
// sectors of 256 units with 2,112 lines and 2,000 actors, every inner line
// open: each alert marks every sector once and wakes every actor.
//
// Read the time per alert against the sectors plus lines it walks (the
// "sectors_marked" counter plus 2,112; each inner line is seen from both of
// its sectors). "list_growth" (growth of the flood list's capacity while
// timing) must stay 0: the list is kept between alerts.

#include <benchmark/benchmark.h>

#include <vector>

#include "combat/p_enemy.h"
#include "combat/p_noisealert.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"

#include "grid_world.h"

namespace
{

// The grid world leaves the sectors' line tables to the level loader: give
// each sector its lines, and mark the inner lines two-sided as a game's
// line translation does.
FGridWorld &NoiseWorld()
{
	static std::vector<std::vector<line_t *>> tables;
	FGridWorld &world = World(256.);
	if (tables.empty())
	{
		tables.resize(level.sectors.Size());
		for (line_t &line : level.lines)
		{
			tables[size_t(line.frontsector->sectornum)].push_back(&line);
			if (line.backsector != nullptr)
			{
				line.flags |= ML_TWOSIDED;
				tables[size_t(line.backsector->sectornum)].push_back(&line);
			}
		}
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			level.sectors[i].Lines = tables[i].data();
			level.sectors[i].linecount = int(tables[i].size());
		}
	}
	return world;
}

void BM_NoiseAlert(benchmark::State &state)
{
	FGridWorld &world = NoiseWorld();
	AActor *emitter = world.actors.front();
	// The first alert may grow the list; the timed ones must not.
	P_NoiseAlert(emitter, emitter);
	const unsigned capacity = P_NoiseListCapacity();
	for (auto _ : state)
		P_NoiseAlert(emitter, emitter);
	state.counters["sectors_marked"] = double(P_NoiseMarkedCount());
	state.counters["list_growth"] = double(P_NoiseListCapacity() - capacity);
}
BENCHMARK(BM_NoiseAlert);

} // namespace
