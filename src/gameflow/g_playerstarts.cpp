// Choosing where players enter the level: their own, random cooperative and
// deathmatch starts, and whether a start is free.

#include <algorithm>
#include <cmath>

#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_spawnmapthing.h"
#include "scripting/vm/vm.h"

namespace
{

FRandom pr_pspawn("PlayerSpawn");
FRandom pr_dmspawn("DMSpawn");

// Random deathmatch starts are tried this often before one is taken
// blocked or not.
constexpr int StartsDeathmatchTries = 20;

// A start chosen by a random byte that has a type and is free; after the
// last failed try, with lastanyway, the start tried last, else null.
FPlayerStart *StartsTryDeathmatch(int playernum, bool lastanyway)
{
	const unsigned count = deathmatchstarts.Size();
	FPlayerStart *spot = nullptr;
	for (int i = 0; i < StartsDeathmatchTries; i++)
	{
		spot = &deathmatchstarts[unsigned(pr_dmspawn()) % count];
		if (spot->type != 0 && G_CheckSpot(playernum, spot))
			return spot;
	}
	return lastanyway ? spot : nullptr;
}

// The deathmatch start farthest from every living pawn; null when every
// start has a pawn standing right on it.
FPlayerStart *StartsFarthestDeathmatch()
{
	constexpr double cap = 2147483647.;
	FPlayerStart *best = nullptr;
	double bestdistance = 0;
	for (FPlayerStart &spot : deathmatchstarts)
	{
		double nearest = cap;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			AActor *pawn = players[i].mo;
			if (!playeringame[i] || pawn == nullptr || pawn->health <= 0)
				continue;
			const double distance = std::hypot(pawn->pos.X - spot.pos.X, pawn->pos.Y - spot.pos.Y);
			nearest = std::min(nearest, distance);
		}
		if (nearest > bestdistance)
		{
			bestdistance = nearest;
			best = &spot;
		}
	}
	return best;
}

} // namespace

bool G_CheckSpot(int playernum, FPlayerStart *start)
{
	if (start->type == 0)
		return false;

	const double x = start->pos.X, y = start->pos.Y;
	const double offset = (level.flags & LEVEL_USEPLAYERSTARTZ) ? start->pos.Z : 0.;
	const double floor = P_PointInSubsector(x, y)->sector->floorplane.ZatPoint(x, y);

	AActor *pawn = players[playernum].mo;
	if (pawn != nullptr)
	{
		// The corpse stands in for the new body: where it fits, so does that.
		const double oldz = pawn->pos.Z;
		pawn->pos.Z = floor + offset;
		pawn->flags |= MF_SOLID;
		const bool free = P_CheckPosition(pawn, DVector2(x, y));
		pawn->flags &= ~MF_SOLID;
		pawn->pos.Z = oldz;
		return free;
	}

	// Without a body to try, only the players placed before this one are
	// known to be in the way.
	for (int i = 0; i < playernum; i++)
	{
		AActor *other = players[i].mo;
		if (other != nullptr && other->pos.X == x && other->pos.Y == y)
			return false;
	}
	return true;
}

FPlayerStart *G_PickPlayerStart(int playernum, int flags)
{
	const unsigned count = AllPlayerStarts.Size();
	if (count == 0)
		return nullptr;

	FPlayerStart *own = &playerstarts[playernum];
	if (!(level.flags2 & LEVEL2_RANDOMPLAYERSTARTS) && !(flags & PPS_FORCERANDOM) && own->type != 0)
		return own;

	if (flags & PPS_NOBLOCKINGCHECK)
		return &AllPlayerStarts[pr_pspawn.GenRand32() % count];

	TArray<FPlayerStart *> good;
	for (FPlayerStart &spot : AllPlayerStarts)
	{
		if (spot.type != 0 && G_CheckSpot(playernum, &spot))
			good.Push(&spot);
	}
	if (good.Size() > 0)
		return good[pr_pspawn.GenRand32() % good.Size()];
	return &AllPlayerStarts[pr_pspawn.GenRand32() % count];
}

void G_DeathMatchSpawnPlayer(int playernum)
{
	if (deathmatchstarts.Size() == 0)
		I_Error("No deathmatch starts");

	FPlayerStart *spot;
	if ((dmflags & DF_SPAWN_FARTHEST) && players[playernum].mo != nullptr)
		spot = StartsFarthestDeathmatch();
	else
		spot = StartsTryDeathmatch(playernum, true);

	if (spot == nullptr)
	{
		spot = G_PickPlayerStart(playernum, PPS_FORCERANDOM);
		if (spot == nullptr || spot->type == 0 || !G_CheckSpot(playernum, spot))
		{
			spot = StartsTryDeathmatch(playernum, false);
			if (spot == nullptr)
				spot = playerstarts[0].type != 0 ? &playerstarts[0] : &deathmatchstarts[0];
		}
	}

	AActor *pawn = P_SpawnPlayer(spot, playernum, 0);
	if (pawn != nullptr)
		P_PlayerStartStomp(pawn, false);
}

//==========================================================================
//
// Script natives of Object
//
//==========================================================================

namespace
{

int StartsReturn(VMReturn *rets, int numrets, const DVector3 &pos, int angle)
{
	if (numrets > 0)
		rets[0].SetVector(pos);
	if (numrets > 1)
		rets[1].SetInt(angle);
	return numrets < 2 ? numrets : 2;
}

// G_PickPlayerStart(int pnum, int flags = 0): the start's position and
// angle, or a zero vector and 0 without one.
int Object_G_PickPlayerStart(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const int playernum = VMReadInt(params, defaults, numparams, 0);
	const int flags = VMReadInt(params, defaults, numparams, 1);
	if (playernum < 0 || playernum >= MAXPLAYERS)
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "player number %d", playernum);
	FPlayerStart *start = G_PickPlayerStart(playernum, flags);
	if (start == nullptr)
		return StartsReturn(rets, numrets, DVector3(0, 0, 0), 0);
	return StartsReturn(rets, numrets, start->pos, start->angle);
}

// G_PickDeathmatchStart(): a start picked by a random byte, or a zero
// vector and 0x7FFFFFFF when the map has none.
int Object_G_PickDeathmatchStart(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	const unsigned count = deathmatchstarts.Size();
	if (count == 0)
		return StartsReturn(rets, numrets, DVector3(0, 0, 0), 0x7FFFFFFF);
	const FPlayerStart &start = deathmatchstarts[unsigned(pr_dmspawn()) % count];
	return StartsReturn(rets, numrets, start.pos, start.angle);
}

VMNativeFunction *Object_G_PickPlayerStart_VMPtr;
VMNativeFunction *Object_G_PickDeathmatchStart_VMPtr;
const AFuncDesc Object_G_PickPlayerStart_Desc = {"DObject", "G_PickPlayerStart", Object_G_PickPlayerStart,
    &Object_G_PickPlayerStart_VMPtr};
const AFuncDesc Object_G_PickDeathmatchStart_Desc = {"DObject", "G_PickDeathmatchStart",
    Object_G_PickDeathmatchStart, &Object_G_PickDeathmatchStart_VMPtr};

} // namespace

AREG_RECORD(Object_G_PickPlayerStart_Desc);
AREG_RECORD(Object_G_PickDeathmatchStart_Desc);
