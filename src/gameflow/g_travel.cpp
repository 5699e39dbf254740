// Players travelling between levels: their pawns and items wait in the
// travelling list while the next level loads, then take the place of the
// pawns the level setup spawned for them.

#include "actors/info.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "network/b_bot.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_map.h"
#include "playsim/p_spawnmapthing.h"

namespace
{

// The status list of player pawns in the world.
constexpr int TravelPlayerStat = 33;

FVirtualSlot TravelledSlot = {"Travelled"};

void TravelOutOfWorld(AActor *pawn)
{
	pawn->UnlinkFromWorld(nullptr);
	// The pawn leaves the hash but keeps its number for the next level.
	const int tid = pawn->tid;
	pawn->RemoveFromHash();
	pawn->tid = tid;
	pawn->ChangeStatNum(STAT_TRAVELLING);
}

TArray<APlayerPawn *> TravellingPawns()
{
	TArray<APlayerPawn *> pawns;
	FThinkerIterator it(RUNTIME_CLASS(APlayerPawn), STAT_TRAVELLING);
	while (DThinker *thinker = it.Next())
		pawns.Push(static_cast<APlayerPawn *>(thinker));
	return pawns;
}

// The pawn takes the temporary pawn's place at the start.
void TravelTakePlace(APlayerPawn *pawn, const AActor *temp)
{
	if (!(exitflags & CHANGELEVEL_KEEPFACING))
	{
		pawn->pitch = temp->pitch;
		pawn->angle = temp->angle;
		pawn->roll = temp->roll;
	}
	pawn->pos = temp->pos;
	pawn->Vel = temp->Vel;
	pawn->Sector = temp->Sector;
	pawn->floorz = temp->floorz;
	pawn->ceilingz = temp->ceilingz;
	pawn->dropoffz = temp->dropoffz;
	pawn->floorsector = temp->floorsector;
	pawn->floorpic = temp->floorpic;
	pawn->floorterrain = temp->floorterrain;
	pawn->ceilingsector = temp->ceilingsector;
	pawn->ceilingpic = temp->ceilingpic;
	pawn->Floorclip = temp->Floorclip;
	pawn->waterlevel = temp->waterlevel;
}

void TravelBringItems(APlayerPawn *pawn)
{
	for (AInventory *item = pawn->Inv; item != nullptr && !(item->ObjFlags & ObjDestroyed); item = item->Inv)
	{
		item->ChangeStatNum(STAT_INVENTORY);
		item->LinkToWorld(nullptr);
		P_FindFloorCeiling(item, FLOORCEIL_SPAWNPOS);
		if (VMFunction *func = FindScriptOverride(item, RUNTIME_CLASS(AInventory), TravelledSlot))
			CallOverride(func, item);
	}
}

void TravelArrive(APlayerPawn *pawn)
{
	pawn->ChangeStatNum(TravelPlayerStat);
	player_t *player = pawn->player;
	if (player == nullptr)
	{
		// A pawn without a player has nobody to travel for.
		pawn->Destroy();
		return;
	}
	const int pnum = int(player - players);
	APlayerPawn *setup = player->mo;
	if (setup == pawn)
		setup = nullptr;

	FPlayerStart *start = G_PickPlayerStart(pnum, 0);
	if (start == nullptr)
	{
		if (setup == nullptr)
		{
			DThinker::DestroyThinkersInList(STAT_TRAVELLING);
			I_Error("No player %d start to travel to!\n", pnum + 1);
		}
		Printf("\034GNo player %d start to travel to!\n", pnum + 1);
		// The pawn's sector is still the old level's: take the setup
		// pawn's along with its place.
		pawn->pos = setup->pos;
		pawn->Sector = setup->Sector;
	}

	// The temporary pawn's spawn strips the player's current pawn of its
	// items: that must never be the travelling pawn.
	player->mo = setup;
	AActor *temp = start != nullptr ? P_SpawnPlayer(start, pnum, SPF_TEMPPLAYER) : nullptr;
	if (temp != nullptr)
		TravelTakePlace(pawn, temp);
	else
		P_FindFloorCeiling(pawn);

	pawn->target = nullptr;
	pawn->lastenemy = nullptr;
	player->mo = pawn;
	player->camera = pawn;
	player->viewheight = pawn->ViewHeight;
	pawn->flags2 &= ~MF2_BLASTED;

	if (setup != nullptr)
	{
		DObject::StaticPointerSubstitution(setup, pawn);
		setup->Destroy();
	}
	if (temp != nullptr)
		temp->Destroy();
	// The temporary pawn's spawn may have pointed the player elsewhere.
	player->mo = pawn;
	player->camera = pawn;

	pawn->LinkToWorld(nullptr);
	pawn->Prev = pawn->pos;
	pawn->PrevAngles = DRotator(pawn->pitch, pawn->angle, pawn->roll);
	pawn->PrevPortalGroup = pawn->Sector != nullptr ? pawn->Sector->PortalGroup : 0;
	pawn->AddToHash();
	pawn->SetState(pawn->SpawnState);
	player->SendPitchLimits();

	TravelBringItems(pawn);

	if (ib_compatflags & BCOMPATF_RESETPLAYERSPEED)
		pawn->Speed = GetDefaultByType(pawn->GetClass())->Speed;
}

} // namespace

void G_StartTravel()
{
	if (deathmatch)
		return;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		player.camera = nullptr;
		APlayerPawn *pawn = player.mo;
		if (pawn == nullptr || player.health <= 0)
			continue;
		TravelOutOfWorld(pawn);
		for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
		{
			item->ChangeStatNum(STAT_TRAVELLING);
			item->UnlinkFromWorld(nullptr);
		}
	}
	bglobal.StartTravel();
}

void G_FinishTravel()
{
	for (APlayerPawn *pawn : TravellingPawns())
	{
		if (!(pawn->ObjFlags & ObjDestroyed))
			TravelArrive(pawn);
	}
	bglobal.FinishTravel();
	DThinker::DestroyThinkersInList(STAT_TRAVELLING);
}
