// Hub snapshots: a level left inside its hub is written into its map
// definition, and read back over the freshly loaded map when it is entered
// again.

#include "acs/p_acs.h"
#include "console/c_cvars.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"

EXTERN_CVAR(Bool, save_formatted)

int SaveVersion = SAVEVER;

namespace
{

// A pawn of the restored level survives when an in-game player owns it, or
// is the other body of an in-game player who is morphed.
bool SnapshotPawnIsOwned(const APlayerPawn *pawn)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i] || players[i].mo == nullptr)
			continue;
		if (players[i].mo == pawn)
			return true;
		if (players[i].morphTics != 0 && players[i].mo->alternative == pawn)
			return true;
	}
	return false;
}

void SnapshotDestroyUnownedPawns()
{
	TArray<APlayerPawn *> unowned;
	FThinkerIterator it(RUNTIME_CLASS(APlayerPawn));
	while (DThinker *thinker = it.Next())
	{
		auto *pawn = static_cast<APlayerPawn *>(thinker);
		if (!SnapshotPawnIsOwned(pawn))
			unowned.Push(pawn);
	}
	for (APlayerPawn *pawn : unowned)
		pawn->Destroy();
}

} // namespace

void G_SnapshotLevel()
{
	level_info_t *info = level.info;
	if (info == nullptr)
		return;
	info->Snapshot.Clean();
	if (!info->isValid())
		return;
	FSerializer arc;
	if (!arc.OpenWriter(save_formatted))
		return;
	SaveVersion = SAVEVER;
	G_SerializeLevel(arc, false);
	info->Snapshot = arc.GetCompressedOutput();
}

void G_UnSnapshotLevel(bool hubload)
{
	level_info_t *info = level.info;
	if (info == nullptr || info->Snapshot.Payload == nullptr)
		return;
	if (info->isValid())
	{
		FSerializer arc;
		if (!arc.OpenReader(&info->Snapshot))
			I_Error("Failed to load savegame");
		G_SerializeLevel(arc, hubload);
		arc.Close();
		level.restoredFromSnapshot = true;
		SnapshotDestroyUnownedPawns();
	}
	info->Snapshot.Clean();
	if (hubload)
		FBehavior::StaticUnlockLevelVarStrings();
}
