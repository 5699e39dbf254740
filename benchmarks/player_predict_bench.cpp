// The player's tic and the prediction of the console player, on the grid
// level of the play simulation's benchmarks with 500 other actors and the
// player's body on the corner of four sectors.
//
// BM_PlayerThinkWalking is one P_PlayerThink and the body's own tick of a
// walking player, per tic. BM_PredictUnpredict is one frame of a network
// game: a prediction over 1, 4 or 12 unconfirmed tics and its restore; it
// should cost about that many walking tics plus a fixed restore. A restore
// that grows with the actors of the sector would show a list walk.
// "arena_growth" (bytes of link nodes handed out while timing) must stay 0:
// the saved lists are reused from frame to frame.

#include <benchmark/benchmark.h>

#include <chrono>

#include "actors/states.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/d_net.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "player/p_predict.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_map.h"
#include "playsim/p_secnodes.h"
#include "core/standinlog.h"

#include "grid_world.h"

namespace
{

constexpr int PredictOtherActors = 500;

// The corner shared by four sectors near the middle of the level.
DVector2 PredictCorner()
{
	return DVector2(Origin + 32 * CellSize, Origin + 32 * CellSize);
}

APlayerPawn *PredictBody()
{
	FGridWorld &world = World();
	while (world.actors.size() > size_t(PredictOtherActors))
	{
		world.actors.back()->Destroy();
		world.actors.pop_back();
	}
	for (sector_t &sec : level.sectors)
		sec.gravity = 1;
	level.gravity = 800;

	auto *body = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	body->radius = 16;
	body->Height = body->FullHeight = 56;
	body->ViewHeight = 41;
	body->Speed = 1;
	body->ForwardMove1 = body->ForwardMove2 = 1;
	body->SideMove1 = body->SideMove2 = 1;
	body->Gravity = 1;
	body->Friction = 1;
	body->Mass = 100;
	body->MaxStepHeight = 24;
	body->MaxDropOffHeight = 24;
	body->health = 100;
	body->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	body->flags |= MF_SOLID | MF_PICKUP;
	const DVector2 at = PredictCorner();
	body->SetOrigin(at.X, at.Y, 0., false);
	P_FindFloorCeiling(body);
	body->curstate = &LongState();
	body->tics = 1000;

	player_t &player = players[0];
	playeringame[0] = true;
	consoleplayer = 0;
	player.mo = body;
	body->player = &player;
	player.playerstate = EPlayerState::Live;
	player.crouchfactor = 1;
	player.viewheight = 41;
	player.health = 100;
	player.MinPitch = -90;
	player.MaxPitch = 90;
	return body;
}

void PredictPutBack(APlayerPawn *body)
{
	body->Vel = DVector3(0, 0, 0);
	players[0].Vel = DVector2(0, 0);
	const DVector2 at = PredictCorner();
	body->SetOrigin(at.X, at.Y, 0., false);
}

void PredictEnd(APlayerPawn *body)
{
	players[0].mo = nullptr;
	body->player = nullptr;
	playeringame[0] = false;
	body->Destroy();
	DThinker::RunThinkers();
}

size_t PredictPoolBytes(const AActor *body)
{
	size_t blocks = 0, secnodes = 0;
	for (FBlockNode *node = FBlockNode::FreeBlocks; node != nullptr; node = node->nextblock)
		blocks++;
	for (msecnode_t *node = headsecnode; node != nullptr; node = node->ownernext)
		secnodes++;
	for (FBlockNode *node = body->BlockLinks; node != nullptr; node = node->nextblock)
		blocks++;
	for (msecnode_t *list : {body->touchingSectors, body->touchingSectorPortals, body->renderSectors})
		for (msecnode_t *node = list; node != nullptr; node = node->thingnext)
			secnodes++;
	return blocks * sizeof(FBlockNode) + secnodes * sizeof(msecnode_t);
}

void BM_PlayerThinkWalking(benchmark::State &state)
{
	APlayerPawn *body = PredictBody();
	ticcmd_t walk{};
	walk.ucmd.forwardmove = 6400;
	int tic = 0;
	for (auto _ : state)
	{
		// Back to the corner every 16 tics, so that every tic walks alike.
		if ((++tic & 15) == 0)
			PredictPutBack(body);
		players[0].cmd = walk;
		P_PlayerThink(&players[0]);
		body->Tick();
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	}
	PredictEnd(body);
}
BENCHMARK(BM_PlayerThinkWalking);

void BM_PredictUnpredict(benchmark::State &state)
{
	APlayerPawn *body = PredictBody();
	const bool savedNetgame = netgame;
	netgame = true;
	ticdup = 1;
	gametic = 100;
	maketic = gametic + int(state.range(0));
	for (int i = gametic; i < maketic; i++)
	{
		localcmds[i % LOCALCMDTICS] = ticcmd_t{};
		localcmds[i % LOCALCMDTICS].ucmd.forwardmove = 6400;
		localcmds[i % LOCALCMDTICS].ucmd.sidemove = 2048;
	}
	// One untimed frame sizes the saved lists.
	P_PredictPlayer(&players[0]);
	P_UnPredictPlayer();
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Calls.Clear();
#endif
	const size_t before = PredictPoolBytes(body);
	for (auto _ : state)
	{
		P_PredictPlayer(&players[0]);
		P_UnPredictPlayer();
#ifdef THYRREL_TEST_HOOKS
		StandInLog.Calls.Clear();
#endif
	}
	state.counters["arena_growth"] = double(PredictPoolBytes(body)) - double(before);
	netgame = savedNetgame;
	maketic = gametic = 0;
	PredictEnd(body);
}
BENCHMARK(BM_PredictUnpredict)->Arg(1)->Arg(4)->Arg(12);

} // namespace
