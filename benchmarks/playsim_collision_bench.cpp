// The path traverser and the line opening, on the 64 x 64-cell grid level
// of the blockmap benchmarks (a line every 128 units, 2,000 actors).
//
// A traversal is a cell walk that collects every line and actor of the
// cells it crosses, then Next calls that each scan the collected entries
// for the smallest fraction. Read BM_PathTraverse against "cells" times the
// single-cell line and actor walks of the blockmap benchmarks plus, for the
// scans, about intercepts^2 / 2 compares at BM_ArrayWalkReference's cost per
// item. BM_PathTraverseCompat differs only by the actors counted by centre
// and the diagonal box test. "allocs" (heap allocations while timing, in
// builds without sanitizers) must stay 0: the intercept store keeps its
// capacity.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "maploader/r_defs.h"
#include "platform/d_dmflags.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_traverse.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

// 1,024 units at a shallow angle from inside cell (10, 20).
constexpr double TraceX = Origin + 10.3 * CellSize, TraceY = Origin + 20.7 * CellSize;
const double TraceDX = 1024. * std::cos(0.2), TraceDY = 1024. * std::sin(0.2);

// The cells of the walk: each step moves one column or one row.
double CellsCrossed()
{
	auto cell = [](double v) { return std::floor((v - Origin) / CellSize); };
	return 1 + std::abs(cell(TraceX + TraceDX) - cell(TraceX)) + std::abs(cell(TraceY + TraceDY) - cell(TraceY));
}

void Traverse(benchmark::State &state, int flags)
{
	World();
	// The first traversal may grow the store; the timed ones must not.
	{
		FPathTraverse warm(TraceX, TraceY, TraceDX, TraceDY, flags | TRAVERSE_DELTA);
		while (warm.Next() != nullptr)
		{
		}
	}
	int64_t intercepts = 0, traces = 0;
	[[maybe_unused]] const size_t allocs = MallocCount;
	for (auto _ : state)
	{
		FPathTraverse trav(TraceX, TraceY, TraceDX, TraceDY, flags | TRAVERSE_DELTA);
		while (intercept_t *in = trav.Next())
		{
			benchmark::DoNotOptimize(in);
			intercepts++;
		}
		traces++;
	}
#ifndef __SANITIZE_ADDRESS__
	state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["cells"] = CellsCrossed();
	state.counters["intercepts"] = traces > 0 ? double(intercepts) / double(traces) : 0.;
}

void BM_PathTraverse(benchmark::State &state)
{
	Traverse(state, TRAVERSE_LINES | TRAVERSE_THINGS);
}
BENCHMARK(BM_PathTraverse);

void BM_PathTraverseCompat(benchmark::State &state)
{
	const int saved = i_compatflags;
	i_compatflags |= COMPATF_HITSCAN;
	Traverse(state, TRAVERSE_LINES | TRAVERSE_THINGS | TRAVERSE_COMPAT);
	i_compatflags = saved;
}
BENCHMARK(BM_PathTraverseCompat);

void BM_LineOpening(benchmark::State &state)
{
	World();
	// A line between two cells well inside the grid.
	const line_t *line = nullptr;
	for (const line_t &ld : level.lines)
	{
		if (ld.backsector != nullptr && ld.v1->x > Origin + 20 * CellSize && ld.v1->y > Origin + 20 * CellSize)
		{
			line = &ld;
			break;
		}
	}
	const DVector2 at((line->v1->x + line->v2->x) / 2, (line->v1->y + line->v2->y) / 2);
	FLineOpening open;
	for (auto _ : state)
	{
		P_LineOpening(open, nullptr, line, at, &at);
		benchmark::DoNotOptimize(open.range);
	}
}
BENCHMARK(BM_LineOpening);

} // namespace
