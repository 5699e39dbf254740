// Moving an actor on the 64 x 64-cell grid level of the blockmap
// benchmarks (a line every 128 units, 2,000 actors).
//
// A move is one position check plus one relink: read BM_TryMoveOpen against
// the collision benchmarks' BM_CheckPositionOpen + the blockmap benchmarks'
// BM_RelinkSameCells. BM_TryMoveCrossSpecial adds the crossed line's
// activation, here the recording stand-in with its log cleared each time.
// BM_SlideAlongWall is one slide: three corner traces, the move to the wall
// and the move along it. "arena_growth" (bytes of link nodes handed out
// while timing) must stay 0: every relink reuses the nodes of the last.
// BM_ChangeSectorLift is one plane step of a lift carrying 20 actors: read
// it against 20 x BM_CheckPositionOpen, as every actor is refitted by one
// position check.

#include <benchmark/benchmark.h>

#include <cmath>

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_changesector.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"
#include "playsim/p_secnodes.h"
#include "core/standinlog.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

// Every link node either pool has handed out: the free lists and what the
// actor holds. The other actors hold theirs throughout.
size_t MovePoolBytes(AActor *actor)
{
	size_t blocks = 0, secnodes = 0;
	for (FBlockNode *node = FBlockNode::FreeBlocks; node != nullptr; node = node->nextblock)
		blocks++;
	for (FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
		blocks++;
	for (msecnode_t *node = headsecnode; node != nullptr; node = node->ownernext)
		secnodes++;
	for (msecnode_t *list : {actor->touchingSectors, actor->touchingSectorPortals, actor->renderSectors})
		for (msecnode_t *node = list; node != nullptr; node = node->thingnext)
			secnodes++;
	return blocks * sizeof(FBlockNode) + secnodes * sizeof(msecnode_t);
}

// A radius-20 walker whose box, at x and x + step, meets no other actor.
AActor *Walker(double y, double x0, double step)
{
	FGridWorld &world = World();
	AActor *mover = world.Spawn(Origin + 7000, Origin + 7000, 20.);
	mover->flags |= MF_SOLID;
	mover->MaxStepHeight = 24;
	mover->MaxDropOffHeight = 24;
	mover->Friction = 1;
	for (int row = 2; row < Cells - 2; row++)
	{
		for (int column = 2; column < Cells - 2; column++)
		{
			const double x = Origin + column * CellSize + x0, at = Origin + row * CellSize + y;
			if (P_CheckPosition(mover, DVector2(x, at)) && P_CheckPosition(mover, DVector2(x + step, at)))
			{
				mover->SetOrigin(x, at, 0., false);
				P_FindFloorCeiling(mover);
				return mover;
			}
		}
	}
	return mover;
}

void Remove(AActor *mover)
{
	mover->Destroy();
	World().actors.pop_back();
}

void StepBackAndForth(benchmark::State &state, AActor *mover, double step, bool clearlog)
{
	FCheckPosition tm;
	// The first moves may grow the lists; the timed ones must not.
	P_TryMove(mover, mover->pos.XY() + DVector2(step, 0), 0, nullptr, tm);
	P_TryMove(mover, mover->pos.XY() - DVector2(step, 0), 0, nullptr, tm);
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Calls.Clear();
#endif
	const size_t before = MovePoolBytes(mover);
	[[maybe_unused]] const size_t allocs = MallocCount;
	bool moved = true;
	for (auto _ : state)
	{
		moved &= P_TryMove(mover, mover->pos.XY() + DVector2(step, 0), 0, nullptr, tm);
		step = -step;
#ifdef THYRREL_TEST_HOOKS
		if (clearlog)
			StandInLog.Calls.Clear();
#endif
	}
#ifndef __SANITIZE_ADDRESS__
	if (!clearlog)
		state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["arena_growth"] = double(MovePoolBytes(mover) - before);
	state.counters["moved"] = moved ? 1 : 0;
}

// One 8-unit step inside a cell and back, a move per iteration.
void BM_TryMoveOpen(benchmark::State &state)
{
	AActor *mover = Walker(CellSize / 2, CellSize / 2 - 4, 8.);
	StepBackAndForth(state, mover, 8., false);
	Remove(mover);
}
BENCHMARK(BM_TryMoveOpen);

// The same step across the two-sided line between two cells, which has a
// special: every move crosses it and activates it.
void BM_TryMoveCrossSpecial(benchmark::State &state)
{
	AActor *mover = Walker(CellSize / 2, -4., 8.);
	line_t *crossed = nullptr;
	for (line_t &line : level.lines)
	{
		if (line.v1->x == line.v2->x && line.v1->x == mover->pos.X + 4 &&
		    std::min(line.v1->y, line.v2->y) < mover->pos.Y && std::max(line.v1->y, line.v2->y) > mover->pos.Y)
			crossed = &line;
	}
	if (crossed == nullptr)
	{
		state.SkipWithError("no line to cross");
		Remove(mover);
		return;
	}
	crossed->special = 80;
	StepBackAndForth(state, mover, 8., true);
	crossed->special = 0;
	Remove(mover);
}
BENCHMARK(BM_TryMoveCrossSpecial);

// A player's body running diagonally into a blocking line, sliding along
// it up and down by turns.
void BM_SlideAlongWall(benchmark::State &state)
{
	AActor *body = Walker(CellSize / 2, 22., 0.);
	body->radius = 16;
	line_t *wall = nullptr;
	for (line_t &line : level.lines)
	{
		if (line.v1->x == line.v2->x && line.v1->x == body->pos.X - 22 &&
		    std::min(line.v1->y, line.v2->y) < body->pos.Y && std::max(line.v1->y, line.v2->y) > body->pos.Y)
			wall = &line;
	}
	if (wall == nullptr)
	{
		state.SkipWithError("no wall");
		Remove(body);
		return;
	}
	wall->flags |= ML_BLOCKING;
	players[0].mo = nullptr;
	body->player = &players[0];
	double dy = 8;
	P_SlideMove(body, DVector2(-8, dy), 1);
	const size_t before = MovePoolBytes(body);
	for (auto _ : state)
	{
		dy = -dy;
		P_SlideMove(body, DVector2(-8, dy), 1);
		benchmark::DoNotOptimize(body->Vel);
	}
	state.counters["arena_growth"] = double(MovePoolBytes(body) - before);
	state.counters["along_wall"] = std::fabs(body->Vel.Y) > 0 && body->Vel.X == 0 ? 1 : 0;
	wall->flags &= ~ML_BLOCKING;
	body->player = nullptr;
	Remove(body);
}
BENCHMARK(BM_SlideAlongWall);

// A lift sector with 20 monsters standing on it, raised and lowered by one
// unit per call without crushing.
void BM_ChangeSectorLift(benchmark::State &state)
{
	std::vector<AActor *> riders;
	sector_t *lift = LiftWithRiders(World(), riders);
	if (lift == nullptr)
	{
		state.SkipWithError("no empty sector");
		return;
	}
	// The first steps may grow the lists; the timed ones must not.
	double dz = 1;
	for (int i = 0; i < 2; i++, dz = -dz)
	{
		lift->floorplane.D -= dz;
		P_ChangeSector(lift, 0, dz, sector_t::floor, false);
	}
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Calls.Clear();
#endif
	size_t before = 0;
	for (AActor *rider : riders)
		before += MovePoolBytes(rider);
	bool blocked = false;
	for (auto _ : state)
	{
		lift->floorplane.D -= dz;
		blocked |= P_ChangeSector(lift, 0, dz, sector_t::floor, false);
		dz = -dz;
		// The 3D floor and portal checks still record their calls.
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	}
	size_t after = 0;
	for (AActor *rider : riders)
		after += MovePoolBytes(rider);
	state.counters["arena_growth"] = double(after) - double(before);
	state.counters["carried"] = !blocked && riders[0]->pos.Z == lift->floorplane.ZatPoint(riders[0]->pos.X, riders[0]->pos.Y) ? 1 : 0;
	lift->floorplane.set(0, 0, 1, 0);
	for (size_t i = 0; i < riders.size(); i++)
		Remove(riders[riders.size() - 1 - i]);
}
BENCHMARK(BM_ChangeSectorLift);

} // namespace
