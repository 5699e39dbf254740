// Monster decisions on the 64 x 64-cell grid level of the play simulation
// benchmarks, one tic per iteration: every monster's state action (the
// chase, or the look of a sleeper) followed by the real thinker pass
// (DThinker::RunThinkers).
//
// The figure is per monster per tic ("ns_per_monster"). Read BM_ChaseTic
// against BM_ActorTickWalking of playsim_tick_bench (a walking actor's tick
// without decisions): the difference is the AI's own cost, about one sight
// check per chase in multiplayer (BM_CheckSightOpenRoom). BM_LookTic has
// the player behind every sleeper, the common case of a level's far
// monsters: the look turns down the player before any sight check.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "combat/p_enemy.h"
#include "combat/p_noisealert.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "core/standinlog.h"
#include "video/r_renderstyle.h"

#include "grid_world.h"

namespace
{

// The level without the stateless actors of the other benchmarks, its
// lines passable to sight, and player 0 standing in its middle.
AActor *PrepareAIWorld()
{
	FGridWorld &world = World();
	for (AActor *actor : world.actors)
		actor->Destroy();
	world.actors.clear();
	for (sector_t &sec : level.sectors)
		sec.gravity = 1;
	level.gravity = 800;
	for (line_t &line : level.lines)
	{
		if (line.backsector != nullptr)
			line.flags |= ML_TWOSIDED;
	}
	auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	pawn->radius = 16;
	pawn->Height = 56;
	pawn->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	pawn->SetOrigin(Origin + Cells * CellSize / 2, Origin + Cells * CellSize / 2, 0., false);
	pawn->flags |= MF_SOLID | MF_SHOOTABLE;
	pawn->health = 100;
	pawn->Alpha = 1;
	pawn->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	pawn->curstate = &LongState();
	pawn->tics = 1000;
	pawn->player = &players[0];
	players[0].mo = pawn;
	players[0].health = 100;
	playeringame[0] = true;
	return pawn;
}

// Monster i on a ring around the pawn, 300 to 2,000 units out.
AActor *MakeMonster(int i, AActor *pawn)
{
	const DAngle around(i * 137.5);
	const double dist = 300 + (i * 53) % 1700;
	auto *monster = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	monster->radius = 20;
	monster->Height = 56;
	monster->Gravity = 1;
	monster->Friction = 1;
	monster->Mass = 100;
	monster->MaxStepHeight = 24;
	monster->MaxDropOffHeight = 24;
	monster->Speed = 8;
	monster->health = 100;
	monster->meleerange = 44;
	monster->Alpha = 1;
	monster->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	monster->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	monster->flags |= MF_SOLID | MF_SHOOTABLE;
	monster->flags3 |= MF3_ISMONSTER;
	monster->SetOrigin(pawn->pos.X + dist * around.Cos(), pawn->pos.Y + dist * around.Sin(), 0., false);
	P_FindFloorCeiling(monster);
	monster->curstate = &LongState();
	monster->tics = 1000;
	return monster;
}

// Runs the tics: act gives each monster its state action.
template<class Act>
void RunMonsters(benchmark::State &state, Act act, bool facingaway)
{
	AActor *pawn = PrepareAIWorld();
	const int count = int(state.range(0));
	std::vector<AActor *> monsters;
	std::vector<DVector3> starts;
	for (int i = 0; i < count; i++)
	{
		AActor *monster = MakeMonster(i, pawn);
		monster->angle = monster->AngleTo(pawn) + DAngle(facingaway ? 180. : 0.);
		monsters.push_back(monster);
		starts.push_back(monster->pos);
	}
	int tic = 0;
	auto oneTic = [&] {
		// Chasers that reached the player start over, so that every tic
		// does the same work.
		if (++tic % 128 == 0)
		{
			for (size_t i = 0; i < monsters.size(); i++)
				monsters[i]->SetOrigin(starts[i], false);
		}
		for (AActor *monster : monsters)
			act(monster, pawn);
		DThinker::RunThinkers();
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	};
	for (int i = 0; i < 4; i++)
		oneTic();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		oneTic();
	const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
	state.counters["ns_per_monster"] = elapsed / (double(count) * double(state.iterations()));
	for (AActor *monster : monsters)
		monster->Destroy();
	pawn->Destroy();
	players[0].mo = nullptr;
	playeringame[0] = false;
	World().actors.clear();
	DThinker::RunThinkers();
}

void BM_ChaseTic(benchmark::State &state)
{
	RunMonsters(
	    state,
	    [](AActor *monster, AActor *pawn) {
		    monster->target = pawn;
		    A_DoChase(monster, false, nullptr, nullptr, true, false, false, 0);
	    },
	    false);
}
BENCHMARK(BM_ChaseTic)->Arg(50)->Arg(500);

void BM_LookTic(benchmark::State &state)
{
	RunMonsters(
	    state,
	    [](AActor *monster, AActor *) {
		    monster->target = nullptr;
		    A_Look(monster);
	    },
	    true);
}
BENCHMARK(BM_LookTic)->Arg(50)->Arg(500);

} // namespace

// --- Noise alerts ----------------------------------------------------------
// One noise flooding the benchmarks' grid level, cut into 32 x 32 = 1,024
// sectors of 256 units with 2,112 lines and 2,000 actors, every inner line
// open: each alert marks every sector once and wakes every actor.
//
// Read the time per alert against the sectors plus lines it walks (the
// "sectors_marked" counter plus 2,112; each inner line is seen from both of
// its sectors). "list_growth" (growth of the flood list's capacity while
// timing) must stay 0: the list is kept between alerts.

namespace
{

// The grid world leaves the sectors' line tables to the level loader: give
// each sector its lines, and mark the inner lines two-sided as a game's
// line translation does.
//
// A level of its own: the decision benchmarks above have already built the
// program's shared one with smaller sectors and destroyed its actors, which
// the collector has since freed.
FGridWorld &NoiseWorld()
{
	static std::vector<std::vector<line_t *>> tables;
	static FGridWorld world(256.);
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
