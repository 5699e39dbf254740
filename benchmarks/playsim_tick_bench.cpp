// The actor tick on the 64 x 64-cell grid level of the blockmap benchmarks,
// through the real thinker pass (DThinker::RunThinkers, the collector's
// steps included), with 1,000 and 10,000 actors (walkers also 4,000 and
// 8,000).
//
// Each figure is per actor per tic ("ns_per_actor", and "cpu_ns_per_actor" in
// processor time), with "actors_per_tic_budget": how many such actors fit in
// one 28.571 ms tic. "neighbours_per_check" is what the position check's
// actor walk meets around an actor: the real work that crowding adds.
// Read BM_ActorTickResting against the thinker benchmarks' BM_RunThinkers
// (an empty tick: the floor of the pass), and a walking actor against
// BM_TryMoveOpen of the move benchmarks (one step per tic) plus the resting
// cost. "arena_growth" (bytes of link nodes handed out while timing) must
// stay 0.
//
// Walkers and missiles go back and forth by turns, and fallers are lifted
// again once they landed, so that every tic does the same work; those few
// writes per actor are part of the figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "actors/states.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_map.h"
#include "playsim/p_secnodes.h"
#include "core/standinlog.h"

#include "grid_world.h"

namespace
{

enum class Kind
{
	Resting,
	Walking,
	Falling,
	Missile,
	Bouncer,
};

// The level of the blockmap benchmarks without its stateless actors, at
// ordinary gravity.
void PrepareWorld()
{
	FGridWorld &world = World();
	for (AActor *actor : world.actors)
		actor->Destroy();
	world.actors.clear();
	for (sector_t &sec : level.sectors)
		sec.gravity = 1;
	level.gravity = 800;
}

// TickWhere actor i stands: up to three per cell, apart enough that moving 8
// units either way meets nothing.
DVector2 Place(int i)
{
	static const double offsets[3][2] = {{32, 32}, {96, 64}, {32, 96}};
	const int cell = i % (Cells * Cells), slot = i / (Cells * Cells) % 3;
	return DVector2(Origin + (cell % Cells) * CellSize + offsets[slot][0],
	    Origin + (cell / Cells) * CellSize + offsets[slot][1]);
}

AActor *Make(int i, Kind kind)
{
	auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	actor->radius = 12;
	actor->Height = 56;
	actor->Gravity = 1;
	actor->Friction = 1;
	actor->Mass = 100;
	actor->MaxStepHeight = 24;
	actor->MaxDropOffHeight = 24;
	actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	const DVector2 at = Place(i);
	actor->SetOrigin(at.X, at.Y, 0., false);
	P_FindFloorCeiling(actor);
	actor->curstate = &LongState();
	actor->tics = 1000 - i % 1000;
	switch (kind)
	{
	case Kind::Resting:
		actor->flags |= MF_SOLID | MF_SHOOTABLE;
		actor->flags3 |= MF3_ISMONSTER;
		break;
	case Kind::Walking:
		actor->flags |= MF_SOLID | MF_SHOOTABLE;
		actor->flags3 |= MF3_ISMONSTER;
		actor->Speed = 8;
		break;
	case Kind::Falling:
		actor->flags |= MF_SOLID;
		actor->pos.Z = 8 + i % 40;
		break;
	case Kind::Missile:
		actor->flags |= MF_MISSILE | MF_NOGRAVITY;
		actor->radius = 6;
		actor->Height = 8;
		actor->pos.Z = 20;
		actor->Damage = 5;
		break;
	case Kind::Bouncer:
		actor->bounceflags = BOUNCE_MBFBOUNCER;
		actor->radius = 6;
		actor->Height = 8;
		actor->pos.Z = 8 + i % 40;
		break;
	}
	return actor;
}

struct FScene
{
	std::vector<AActor *> actors;
	std::vector<Kind> kinds;
	int turn = 0;

	// Keeps the work of every tic alike.
	void Renew()
	{
		const double dir = (turn++ & 1) ? -1 : 1;
		for (size_t i = 0; i < actors.size(); i++)
		{
			AActor *actor = actors[i];
			switch (kinds[i])
			{
			case Kind::Walking:
				actor->Vel.X = 8 * dir;
				break;
			case Kind::Missile:
				actor->Vel.X = 10 * dir;
				break;
			case Kind::Falling:
			case Kind::Bouncer:
				if (actor->pos.Z <= actor->floorz)
					actor->pos.Z = actor->floorz + 32;
				break;
			case Kind::Resting:
				break;
			}
		}
	}
};

// Link nodes of both pools handed out: the free lists and what the actors
// hold.
size_t PoolBytes(const std::vector<AActor *> &actors)
{
	size_t blocks = 0, secnodes = 0;
	for (FBlockNode *node = FBlockNode::FreeBlocks; node != nullptr; node = node->nextblock)
		blocks++;
	for (msecnode_t *node = headsecnode; node != nullptr; node = node->ownernext)
		secnodes++;
	for (AActor *actor : actors)
	{
		for (FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
			blocks++;
		for (msecnode_t *list : {actor->touchingSectors, actor->touchingSectorPortals, actor->renderSectors})
			for (msecnode_t *node = list; node != nullptr; node = node->thingnext)
				secnodes++;
	}
	return blocks * sizeof(FBlockNode) + secnodes * sizeof(msecnode_t);
}

double ThreadCpuNs()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// How many actors, on average, the position check's actor walk meets around
// an actor where it stands (itself included): what grows with crowding and
// is real work, against what the walk costs beyond it.
double NeighboursPerCheck(const std::vector<AActor *> &actors)
{
	size_t met = 0;
	for (AActor *actor : actors)
	{
		FPortalGroupArray groups;
		FMultiBlockThingsIterator it(groups, actor);
		FMultiBlockThingsIterator::CheckResult result;
		while (it.Next(&result))
			met++;
	}
	return actors.empty() ? 0. : double(met) / double(actors.size());
}

// Runs the thinker pass over the scene; kindof chooses each actor's kind.
template<class KindOf>
void RunScene(benchmark::State &state, KindOf kindof)
{
	PrepareWorld();
	const int count = int(state.range(0));
	FScene scene;
	for (int i = 0; i < count; i++)
	{
		scene.kinds.push_back(kindof(i));
		scene.actors.push_back(Make(i, scene.kinds.back()));
	}
	// A few untimed tics let the lists reach their steady size.
	for (int i = 0; i < 4; i++)
	{
		scene.Renew();
		DThinker::RunThinkers();
	}
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Calls.Clear();
#endif
	const size_t before = PoolBytes(scene.actors);
	const auto start = std::chrono::steady_clock::now();
	const double cpustart = ThreadCpuNs();
	for (auto _ : state)
	{
		scene.Renew();
		DThinker::RunThinkers();
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	}
	const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
	const double cpuelapsed = ThreadCpuNs() - cpustart;
	state.counters["arena_growth"] = double(PoolBytes(scene.actors)) - double(before);
	const double peractor = elapsed / (double(count) * double(state.iterations()));
	state.counters["ns_per_actor"] = peractor;
	state.counters["actors_per_tic_budget"] = 28.571e6 / peractor;
	// On a loaded machine the wall time holds other programs' turns.
	state.counters["cpu_ns_per_actor"] = cpuelapsed / (double(count) * double(state.iterations()));
	state.counters["neighbours_per_check"] = NeighboursPerCheck(scene.actors);
	for (AActor *actor : scene.actors)
		actor->Destroy();
	DThinker::RunThinkers();
}

void BM_ActorTickResting(benchmark::State &state)
{
	RunScene(state, [](int) { return Kind::Resting; });
}
BENCHMARK(BM_ActorTickResting)->Arg(1000)->Arg(10000);

void BM_ActorTickWalking(benchmark::State &state)
{
	RunScene(state, [](int) { return Kind::Walking; });
}
// 1,000 to 8,000 on the same level: one walker a cell up to 4,096, then two
// in some cells; per walker the cost should stay flat.
BENCHMARK(BM_ActorTickWalking)->Arg(1000)->Arg(4000)->Arg(8000)->Arg(10000);

void BM_ActorTickFalling(benchmark::State &state)
{
	RunScene(state, [](int) { return Kind::Falling; });
}
BENCHMARK(BM_ActorTickFalling)->Arg(1000)->Arg(10000);

// 60 % resting, 25 % walking, 10 % missiles, 5 % bouncers.
void BM_ActorTickMixed(benchmark::State &state)
{
	RunScene(state, [](int i) {
		const int k = i % 20;
		return k < 12 ? Kind::Resting : k < 17 ? Kind::Walking : k < 19 ? Kind::Missile : Kind::Bouncer;
	});
}
BENCHMARK(BM_ActorTickMixed)->Arg(1000)->Arg(10000);

} // namespace
