// Line of sight on the benchmarks' grid level, built here with sectors of
// 512 units (16 x 16 of them over the 64 x 64 blockmap cells of 128), every
// line between two sectors two-sided:
// - the reject stage alone, a table bit hiding a target in plain view;
// - an open room: looker and target 1,000 units apart along a row, two
//   two-sided lines between them;
// - a pillar grid: closed sectors (floor at ceiling) on every other
//   sector of a block of 8 x 8, looked across at 16 targets of which
//   exactly half stand hidden behind a pillar;
// - a corridor 40 blocks long whose sectors alternate between the full
//   height and a low ceiling, so that the view cone narrows at a "door"
//   every 4 blocks.
//
// Each reports, per check, the stat page's "lines" (lines collected) and
// "traversals" (full traversals), measured on one untimed round of the same
// checks. Read them against BM_PathTraverse in playsim_collision_bench.cpp
// (cells and intercepts per trace): a check visits about the same cells but
// sorts only the open lines. "list_growth" is how much the intercept and
// task lists grew in capacity during the timed loop, and must stay 0;
// "allocs" counts heap allocations while timing (in builds without
// sanitizers). The hitscan trace through 50 actors is BM_TraceHitscan in
// combat_trace_bench.cpp.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "combat/p_sight.h"
#include "core/stats.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

constexpr double SightSectorSize = 512.;
constexpr int SightSectors = int(Cells * CellSize / SightSectorSize);

// The map point at a fraction of the way into sector (column, row).
double SightX(double column)
{
	return Origin + column * SightSectorSize;
}
double SightY(double row)
{
	return Origin + row * SightSectorSize;
}

sector_t &SightSector(int column, int row)
{
	return level.sectors[unsigned(row * SightSectors + column)];
}

// The pillar block: sectors (4..11, 4..11), closed where both are odd.
constexpr int PillarFirst = 4, PillarLast = 11;
bool IsPillar(int column, int row)
{
	return column >= PillarFirst && column <= PillarLast && row >= PillarFirst && row <= PillarLast && column % 2 == 1 &&
	       row % 2 == 1;
}

// The corridor: row 14, columns 1 to 12; odd columns have a low ceiling.
constexpr int CorridorRow = 14;
constexpr double LowCeiling = 72.;

// A drawn body of the usual size standing at the point, so that the
// visibility stage lets it through without a roll.
AActor *SightBody(FGridWorld &world, double x, double y)
{
	AActor *actor = world.Spawn(x, y, 20.);
	actor->RenderStyle = FRenderStyle(STYLE_Normal);
	actor->Alpha = 1;
	return actor;
}

struct FSightWorld
{
	FGridWorld &World;
	AActor *RoomLooker, *RoomTarget;
	AActor *PillarLooker;
	std::vector<AActor *> PillarTargets;
	AActor *CorridorLooker, *CorridorTarget;
	// The reject table with the one bit that hides the room's target from
	// its looker.
	std::vector<uint8_t> Reject;

	FSightWorld() : World(::World(SightSectorSize))
	{
		PrepareGridForSight();
		for (int row = PillarFirst; row <= PillarLast; row++)
		{
			for (int column = PillarFirst; column <= PillarLast; column++)
			{
				if (IsPillar(column, row))
					SightSector(column, row).ceilingplane.set(0, 0, -1, 0);
			}
		}
		for (int column = 1; column <= 12; column += 2)
			SightSector(column, CorridorRow).ceilingplane.set(0, 0, -1, LowCeiling);

		// 100 short of the boundary of sectors 3 and 4 of row 1, so that the
		// boundaries at 4 and 5 lie between the two.
		RoomLooker = SightBody(World, SightX(4) - 100, SightY(1.5));
		RoomTarget = SightBody(World, SightX(4) + 900, SightY(1.5));

		// From the low left corner sector of the block across the rest:
		// eight targets seen and eight hidden, in the order the free
		// sectors come.
		PillarLooker = SightBody(World, SightX(PillarFirst + 0.5), SightY(PillarFirst + 0.5));
		int seen = 0, hidden = 0;
		for (int row = PillarFirst; row <= PillarLast; row++)
		{
			for (int column = PillarFirst; column <= PillarLast; column++)
			{
				const bool own = column == PillarFirst && row == PillarFirst;
				if (own || IsPillar(column, row) || (seen == 8 && hidden == 8))
					continue;
				AActor *target = SightBody(World, SightX(column + 0.5), SightY(row + 0.5));
				int &count = P_CheckSight(PillarLooker, target) ? seen : hidden;
				if (count < 8)
				{
					count++;
					PillarTargets.push_back(target);
				}
			}
		}

		// 40 blocks of 128 apart along the corridor.
		CorridorLooker = SightBody(World, SightX(1.5), SightY(CorridorRow + 0.5));
		CorridorTarget = SightBody(World, SightX(1.5) + 40 * CellSize, SightY(CorridorRow + 0.5));

		const size_t count = level.sectors.Size();
		Reject.assign((count * count + 7) / 8, 0);
		const size_t bit = size_t(RoomLooker->Sector->sectornum) * count + size_t(RoomTarget->Sector->sectornum);
		Reject[bit >> 3] |= uint8_t(1 << (bit & 7));
	}
};

FSightWorld &SightWorld()
{
	static FSightWorld world;
	return world;
}

// The stat page's counters for one round of the checks.
struct FSightRound
{
	int lines = 0, rejects = 0, earlyOuts = 0, traversals = 0, corners = 0, lost = 0;
};

template<class Checks>
FSightRound CountSightRound(Checks checks)
{
	P_ResetSightCounters(true);
	checks();
	FSightRound round;
	const FString page = FStat::FindStat("sight")->GetStats();
	const char *counts = strstr(page.GetChars(), "max), ");
	if (counts == nullptr || std::sscanf(counts + 6, "%d %d %d %d %d %d", &round.lines, &round.rejects,
	                             &round.earlyOuts, &round.traversals, &round.corners, &round.lost) != 6)
		round = FSightRound();
	P_ResetSightCounters(true);
	return round;
}

// Times checks() (ncalls checks a round) and reports the per-check
// counters of one untimed round.
template<class Checks>
void TimeSightChecks(benchmark::State &state, int ncalls, Checks checks)
{
	// The first round may grow the work lists; the timed ones must not.
	checks();
	const FSightRound round = CountSightRound(checks);
	const unsigned capacity = P_SightListCapacity();
	[[maybe_unused]] const size_t allocs = MallocCount;
	for (auto _ : state)
		checks();
#ifndef __SANITIZE_ADDRESS__
	state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["list_growth"] = double(P_SightListCapacity()) - double(capacity);
	state.counters["lines"] = double(round.lines) / ncalls;
	state.counters["traversals"] = double(round.traversals) / ncalls;
	state.SetItemsProcessed(int64_t(state.iterations()) * ncalls);
	// Long loops fold into the tic's statistics; start the next clean.
	P_ResetSightCounters(true);
}

void BM_CheckSightRejectHit(benchmark::State &state)
{
	FSightWorld &world = SightWorld();
	rejectmatrix = world.Reject.data();
	if (P_CheckSight(world.RoomLooker, world.RoomTarget))
		state.SkipWithError("the reject bit did not hide the target");
	TimeSightChecks(state, 1,
	    [&world] { benchmark::DoNotOptimize(P_CheckSight(world.RoomLooker, world.RoomTarget)); });
	rejectmatrix = nullptr;
}
BENCHMARK(BM_CheckSightRejectHit);

void BM_CheckSightOpenRoom(benchmark::State &state)
{
	FSightWorld &world = SightWorld();
	if (!P_CheckSight(world.RoomLooker, world.RoomTarget))
		state.SkipWithError("the room's target is not seen");
	TimeSightChecks(state, 1,
	    [&world] { benchmark::DoNotOptimize(P_CheckSight(world.RoomLooker, world.RoomTarget)); });
}
BENCHMARK(BM_CheckSightOpenRoom);

void BM_CheckSightPillars(benchmark::State &state)
{
	FSightWorld &world = SightWorld();
	if (world.PillarTargets.size() != 16)
		state.SkipWithError("the pillar grid has not 8 seen and 8 hidden targets");
	int seen = 0;
	for (AActor *target : world.PillarTargets)
		seen += P_CheckSight(world.PillarLooker, target);
	TimeSightChecks(state, int(world.PillarTargets.size()), [&world] {
		for (AActor *target : world.PillarTargets)
			benchmark::DoNotOptimize(P_CheckSight(world.PillarLooker, target));
	});
	state.counters["seen"] = double(seen) / double(world.PillarTargets.size());
}
BENCHMARK(BM_CheckSightPillars);

void BM_CheckSightCorridor(benchmark::State &state)
{
	FSightWorld &world = SightWorld();
	if (!P_CheckSight(world.CorridorLooker, world.CorridorTarget))
		state.SkipWithError("the corridor's target is not seen");
	TimeSightChecks(state, 1,
	    [&world] { benchmark::DoNotOptimize(P_CheckSight(world.CorridorLooker, world.CorridorTarget)); });
}
BENCHMARK(BM_CheckSightCorridor);

} // namespace
