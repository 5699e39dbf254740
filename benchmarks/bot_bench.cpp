// One tic of bot work on the open grid level of the play simulation
// benchmarks: 4 bots, 400 items and 40 monsters. A tic is what the bots cost
// the game each tic: BotTick over every item and monster (each item weighed
// by every bot, without a reachability test) and each bot's Think.
//
// Read "us_per_tic" against the 28.6 ms of a tic at 35 tics a second; the
// item evaluations of a tic ("BotWTG", 4 x 400) make most of it and grow
// with items times bots.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "core/standinlog.h"
#include "video/r_renderstyle.h"

#include "grid_world.h"

namespace
{

constexpr int BotCount = 4;
constexpr int ItemCount = 400;
constexpr int MonsterCount = 40;

AActor *Made(PClass *cls, double x, double y, uint32_t flags)
{
	auto *actor = static_cast<AActor *>(cls->CreateNew());
	actor->radius = 16;
	actor->Height = 56;
	actor->Alpha = 1;
	actor->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	actor->flags |= flags;
	actor->SetOrigin(x, y, 0., false);
	P_FindFloorCeiling(actor);
	actor->curstate = &LongState();
	actor->tics = 1000;
	return actor;
}

void BM_Bot_Tic(benchmark::State &state)
{
	FGridWorld &world = World();
	for (AActor *actor : world.actors)
		actor->Destroy();
	world.actors.clear();
	PrepareGridForSight();
	const double middle = Origin + Cells * CellSize / 2;

	std::vector<AActor *> made;
	std::vector<DBot *> bots;
	for (int i = 0; i < BotCount; i++)
	{
		AActor *pawn = Made(RUNTIME_CLASS(APlayerPawn), middle + 200 * i, middle, MF_SOLID | MF_SHOOTABLE);
		pawn->health = 100;
		pawn->player = &players[i];
		players[i].mo = static_cast<APlayerPawn *>(pawn);
		playeringame[i] = true;
		auto *bot = new DBot();
		bot->player = &players[i];
		bot->skill.aiming = 50;
		bot->skill.reaction = 50;
		bot->skill.isp = 50;
		players[i].Bot = bot;
		bots.push_back(bot);
		made.push_back(pawn);
	}
	bglobal.BotCount = BotCount;
	std::vector<AActor *> ticked;
	for (int i = 0; i < ItemCount; i++)
	{
		const DAngle around(i * 137.5);
		const double dist = 100 + (i * 37) % 3000;
		AActor *item = Made(RUNTIME_CLASS(AInventory), middle + dist * around.Cos(), middle + dist * around.Sin(), MF_SPECIAL);
		made.push_back(item);
		ticked.push_back(item);
	}
	for (int i = 0; i < MonsterCount; i++)
	{
		const DAngle around(i * 97.3);
		const double dist = 400 + (i * 71) % 2500;
		AActor *monster = Made(RUNTIME_CLASS(AActor), middle + dist * around.Cos(), middle + dist * around.Sin(),
		    MF_SOLID | MF_SHOOTABLE);
		monster->flags3 |= MF3_ISMONSTER;
		monster->health = 100;
		made.push_back(monster);
		ticked.push_back(monster);
	}

	auto oneTic = [&] {
		for (AActor *actor : ticked)
			bglobal.BotTick(actor);
		for (DBot *bot : bots)
			bot->Think();
		gametic++;
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	};
	for (int i = 0; i < 4; i++)
		oneTic();
	BotWTG = 0;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		oneTic();
	const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
	state.counters["us_per_tic"] = elapsed / double(state.iterations());
	state.counters["BotWTG"] = double(BotWTG) / double(state.iterations());

	for (int i = 0; i < BotCount; i++)
	{
		players[i].Bot = nullptr;
		players[i].mo = nullptr;
		playeringame[i] = false;
	}
	for (DBot *bot : bots)
		bot->Destroy();
	for (AActor *actor : made)
		actor->Destroy();
	bglobal.BotCount = 0;
	bglobal.ItemScanStart = nullptr;
	bglobal.Body1 = nullptr;
	bglobal.Body2 = nullptr;
	gametic = 0;
}

BENCHMARK(BM_Bot_Tic)->Unit(benchmark::kMicrosecond);

} // namespace
