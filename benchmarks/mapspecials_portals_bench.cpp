// The portal questions every movement check asks: which groups a box
// reaches, and where an offset position ends up. Read them against the
// collision benchmarks' BM_CheckPositionOpen: they run inside every
// position check and should add little to it.

#include <benchmark/benchmark.h>

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

constexpr int Mid = Cells / 2;

line_t *VerticalLine(int column, int row)
{
	return &level.lines[unsigned((Cells + 1) * Cells + column * Cells + row)];
}

line_t *HorizontalLine(int row, int column)
{
	return &level.lines[unsigned(row * Cells + column)];
}

// The grid world cut into four quadrant groups by eight linked line
// portals around its centre, all at offset zero. The portals are made by
// hand on lines of one connected grid, so the portal blockmap comes from
// finishing and the groups and offsets are set afterwards.
void LinkedWorld()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	World();
	std::vector<std::pair<line_t *, line_t *>> pairs;
	for (int i = Mid - 2; i < Mid + 2; i++)
	{
		pairs.push_back({VerticalLine(Mid, i), VerticalLine(Mid - 1, i)});
		pairs.push_back({HorizontalLine(Mid, i), HorizontalLine(Mid - 1, i)});
	}
	linePortals.Clear();
	for (auto [origin, dest] : pairs)
	{
		origin->portalindex = linePortals.Reserve(1);
		FLinePortal &port = linePortals[origin->portalindex];
		port.mOrigin = origin;
		port.mDestination = dest;
		port.mType = LinePortalTeleport;
		port.mKindFlags = 15;
	}
	P_FinalizePortals();
	// Each pair is one cell apart, and the displacement says so: a move
	// across lands beyond the partner and crosses once.
	for (FLinePortal &port : linePortals)
	{
		port.mType = LinePortalLinked;
		port.mFlags = 15;
		const line_t *from = port.mOrigin, *to = port.mDestination;
		port.mDisplacement = DVector2((to->v1->x + to->v2->x - from->v1->x - from->v2->x) / 2,
		                              (to->v1->y + to->v2->y - from->v1->y - from->v2->y) / 2);
		port.mRotationCos = 1.;
		port.mRotationSin = 0.;
	}
	P_CollectLinkedPortals();
	for (int row = 0; row < Cells; row++)
		for (int column = 0; column < Cells; column++)
			level.sectors[unsigned(row * Cells + column)].PortalGroup = 1 + (column >= Mid) + 2 * (row >= Mid);
	Displacements.Reset(5);
	for (int x = 1; x < 5; x++)
		for (int y = 1; y < 5; y++)
			Displacements(x, y).resolved = true;
}

void BM_CollectConnectedGroups_OneGroup(benchmark::State &state)
{
	World();
	Displacements.Reset(1);
	FPortalGroupArray out(FPortalGroupArray::CollectAtPosition);
	const DVector3 pos(Origin + 10.5 * CellSize, Origin + 20.5 * CellSize, 0.);
	for (auto _ : state)
	{
		out.Clear();
		benchmark::DoNotOptimize(P_CollectConnectedGroups(0, pos, 56., 16., out));
	}
}
BENCHMARK(BM_CollectConnectedGroups_OneGroup);

// A box of radius 32 across the portal line at the right of the centre's
// lower middle cell. "allocs" counts the heap allocations of the timed
// loop: the working sets must have stopped growing after the warm-up call.
void BM_CollectConnectedGroups_Linked(benchmark::State &state)
{
	LinkedWorld();
	FPortalGroupArray out(FPortalGroupArray::CollectAtPosition);
	const DVector3 pos(Origin + Mid * CellSize + 8., Origin + (Mid - 1.5) * CellSize, 0.);
	const int group = level.sectors[unsigned((Mid - 2) * Cells + Mid)].PortalGroup;
	P_CollectConnectedGroups(group, pos, 56., 32., out);
	int64_t found = 0;
	[[maybe_unused]] const size_t allocs = MallocCount;
	for (auto _ : state)
	{
		out.Clear();
		found += P_CollectConnectedGroups(group, pos, 56., 32., out);
	}
	state.counters["allocs"] = double(MallocCount) - double(allocs);
	state.counters["found_per_call"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CollectConnectedGroups_Linked);

// 1,000 moves of (8, 3) from cells far from any portal line, then 1,000
// moves across a linked portal line; nanoseconds per move.
void BM_GetOffsetPosition(benchmark::State &state)
{
	LinkedWorld();
	const bool crossing = state.range(0) != 0;
	const double x = crossing ? Origin + Mid * CellSize + 4. : Origin + 5.5 * CellSize;
	const double y = crossing ? Origin + (Mid - 1.5) * CellSize : Origin + 5.5 * CellSize;
	const double dx = crossing ? -8. : 8.;
	for (auto _ : state)
	{
		for (int i = 0; i < 1000; i++)
			benchmark::DoNotOptimize(P_GetOffsetPosition(x, y, dx, 3.));
	}
	state.counters["ns_per_move"] =
	    benchmark::Counter(1000., benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetOffsetPosition)->Arg(0)->Arg(1);

} // namespace
