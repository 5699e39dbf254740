// The path traverser, the line opening and the position check, on the
// 64 x 64-cell grid level of the blockmap benchmarks with a line every 32
// units (sectors of 32 x 32, sixteen to a blockmap cell) and 2,000 actors.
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

#include "console/c_cvars.h"
#include "core/m_bbox.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_traverse.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

// The side of the level's sectors: a line every 32 units.
constexpr double LineSpacing = 32.;

FGridWorld &CollisionWorld()
{
	return World(LineSpacing);
}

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
	CollisionWorld();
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

// Autoaim along BM_PathTraverse's segment: one traversal plus the pitch
// work of every intercept. A player aims with smart aim 1; 5 friends stand
// in the line of fire and 20 monsters beside it, so that no monster ends
// the aim early and the whole segment is walked, the nearest friend being
// the fallback. Read it against BM_PathTraverse: it should stay within a
// small factor of it.
void BM_AimLineAttack(benchmark::State &state)
{
	FGridWorld &world = CollisionWorld();
	// The aim passes only lines marked two-sided, as a map's lines are.
	for (line_t &ld : level.lines)
	{
		if (ld.backsector != nullptr)
			ld.flags |= ML_TWOSIDED;
	}
	auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	pawn->radius = 16;
	pawn->Height = 56;
	pawn->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	pawn->SetOrigin(TraceX, TraceY, 0., false);
	pawn->player = &players[0];
	players[0].mo = pawn;
	const DAngle angle = DAngle::FromRadians(0.2);
	std::vector<AActor *> placed;
	for (int i = 0; i < 25; i++)
	{
		const bool isfriend = i < 5;
		const double along = 100. + i * 36.;
		const double aside = isfriend ? 0. : 60.;
		AActor *actor = world.Spawn(TraceX + along * angle.Cos() - aside * angle.Sin(),
		    TraceY + along * angle.Sin() + aside * angle.Cos(), 20.);
		actor->flags |= MF_SHOOTABLE | (isfriend ? MF_FRIENDLY : 0u);
		actor->flags3 |= MF3_ISMONSTER;
		placed.push_back(actor);
	}
	pawn->flags |= MF_FRIENDLY;
	FIntCVar *smartaim = static_cast<FIntCVar *>(FindCVar("sv_smartaim", nullptr));
	*smartaim = 1;
	FTranslatedLineTarget t;
	P_AimLineAttack(pawn, angle, 1024., &t);
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(P_AimLineAttack(pawn, angle, 1024., &t));
	}
	state.counters["cells"] = CellsCrossed();
	*smartaim = 0;
	for (AActor *actor : placed)
	{
		world.actors.pop_back();
		actor->Destroy();
	}
	players[0].mo = nullptr;
	pawn->player = nullptr;
	pawn->Destroy();
	for (line_t &ld : level.lines)
		ld.flags &= ~ML_TWOSIDED;
}
BENCHMARK(BM_AimLineAttack);

void BM_LineOpening(benchmark::State &state)
{
	CollisionWorld();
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

// The position check: one actor walk and one line walk over the same box
// plus one opening per crossed line. Read BM_CheckPositionOpen and
// BM_CheckPositionCrowded against the blockmap benchmarks' BM_BlockThingsBox
// + BM_BlockLinesBox + "crossed" x BM_LineOpening; "lines" is what the line
// walk visits. "checks_per_10pct_tic" is
// how many checks fit in a tenth of a 35 Hz tic (2,857,000 ns); 2,000
// walking monsters make about 4,000 checks a tic.

constexpr double CheckRadius = 16.;

// The lines and actors the check's walks meet at the spot, and the lines
// its box crosses (those that get an opening).
void CountNear(double x, double y, int &lines, int &crossed, int &actors)
{
	lines = crossed = actors = 0;
	const FBoundingBox box(x, y, CheckRadius);
	FPortalGroupArray groups;
	FMultiBlockLinesIterator lit(groups, x, y, 0, 56, CheckRadius, nullptr);
	FMultiBlockLinesIterator::CheckResult lres;
	while (lit.Next(&lres))
	{
		lines++;
		if (P_BoxCrossesLine(box, lres.line))
			crossed++;
	}
	FPortalGroupArray thinggroups;
	FMultiBlockThingsIterator tit(thinggroups, x, y, 0, 56, CheckRadius, false, nullptr);
	FMultiBlockThingsIterator::CheckResult tres;
	while (tit.Next(&tres))
		actors++;
}

// The first spot of the kind whose walks meet no actor: the centre of a
// sector, where the box is the sector itself (its edges lie on the four
// lines around it), or the corner of four blockmap cells, where the box
// spans the four cells and crosses the four lines meeting there.
DVector2 EmptySpot(bool corner)
{
	for (int row = 2; row < Cells - 2; row++)
	{
		for (int column = 2; column < Cells - 2; column++)
		{
			double x, y;
			if (corner)
			{
				x = bmaporgx + column * CellSize;
				y = bmaporgy + row * CellSize;
			}
			else
			{
				x = Origin + column * CellSize + LineSpacing / 2;
				y = Origin + row * CellSize + LineSpacing / 2;
			}
			int lines = 0, crossed = 0, actors = 0;
			CountNear(x, y, lines, crossed, actors);
			if (actors == 0)
				return DVector2(x, y);
		}
	}
	return DVector2(0, 0);
}

void CheckPosition(benchmark::State &state, const DVector2 &spot)
{
	// The mover stands far from the spot; only its box is tested there.
	static AActor *mover = CollisionWorld().Spawn(Origin + 7000, Origin + 7000, CheckRadius);
	mover->flags |= MF_SOLID;
	mover->MaxStepHeight = 24;
	FCheckPosition tm;
	// The first check may grow the lists; the timed ones must not.
	P_CheckPosition(mover, spot, tm);
	int lines = 0, crossed = 0, actors = 0;
	CountNear(spot.X, spot.Y, lines, crossed, actors);
	[[maybe_unused]] const size_t allocs = MallocCount;
	bool fits = true;
	for (auto _ : state)
	{
		fits &= P_CheckPosition(mover, spot, tm);
		benchmark::DoNotOptimize(tm.floorz);
	}
#ifndef __SANITIZE_ADDRESS__
	state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["lines"] = lines;
	state.counters["crossed"] = crossed;
	state.counters["actors"] = actors;
	state.counters["fits"] = fits ? 1 : 0;
	state.counters["checks_per_10pct_tic"] =
	    benchmark::Counter(2857000e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// A radius-16 box on one sector of one blockmap cell: the walks meet the
// cell's lines and no actor.
void BM_CheckPositionOpen(benchmark::State &state)
{
	CollisionWorld();
	CheckPosition(state, EmptySpot(false));
}
BENCHMARK(BM_CheckPositionOpen);

// A box on a cell corner, over four blockmap cells and the lines meeting
// there, with ten solid actors in those cells that stand just out of its
// reach.
void BM_CheckPositionCrowded(benchmark::State &state)
{
	CollisionWorld();
	static const DVector2 spot = [] {
		const DVector2 corner = EmptySpot(true);
		for (int i = 0; i < 10; i++)
		{
			const double angle = i * 0.6283185307179586;
			AActor *actor = CollisionWorld().Spawn(corner.X + 45 * std::cos(angle), corner.Y + 45 * std::sin(angle), 8);
			actor->flags |= MF_SOLID;
		}
		return corner;
	}();
	CheckPosition(state, spot);
}
BENCHMARK(BM_CheckPositionCrowded);

} // namespace
