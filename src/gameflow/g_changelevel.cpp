// The exits: where the level is left for, and what happens on the way out
// before the Completed action takes over on the next tic.

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "scripting/vm/events.h"
#include "video/gi.h"

// The map or end-sequence name that the pending exit leads to, after any redirect.
FString exitmapname;
int exitstartpos;
// True while Unloading scripts and world-unloaded events run; G_ChangeLevel refuses any exit with
// a message during that window.
bool unloadingscripts;
// The CHANGELEVEL_ flags of the pending exit, including the reset flags that the destination adds.
int exitflags;

namespace
{

bool IsEndSequenceName(const char *name)
{
	return strncmp(name, "enDSeQ", 6) == 0;
}

// The destination's definition, or null for an end sequence or a map
// without one; exitmapname is set either way.
level_info_t *ChangeLevelDestination(const char *levelname)
{
	if (levelname == nullptr || *levelname == 0)
	{
		// An empty name keeps NextMap if it already names an end sequence. Otherwise it uses the
		// game's default end sequence in four hex digits, so index 3 gives "enDSeQ0003".
		if (IsEndSequenceName(level.NextMap.GetChars()))
			exitmapname = level.NextMap;
		else
			exitmapname.Format("enDSeQ%04x", unsigned(gameinfo.defaultendsequence.GetIndex()));
		return nullptr;
	}
	if (IsEndSequenceName(levelname))
	{
		exitmapname = levelname;
		return nullptr;
	}
	FString mapname = levelname;
	CheckWarpTransMap(mapname, true);
	level_info_t *info = FindLevelInfo(mapname.GetChars(), false);
	if (info == nullptr)
	{
		// An undefined map is still the destination by name, but null is returned, so no reset
		// flags apply.
		exitmapname = levelname;
		return nullptr;
	}
	if (level_info_t *redirect = info->CheckLevelRedirect())
		info = redirect;
	exitmapname = info->MapName;
	return info;
}

// Crouching ends with the level; in games that let the dead come back, a
// dead player is reborn now so that it travels with the others.
void ChangeLevelPreparePlayers()
{
	const bool rebirth = (multiplayer || (level.flags2 & LEVEL2_ALLOWRESPAWN) || sv_singleplayerrespawn) && !deathmatch;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t *player = &players[i];
		if (player->crouchfactor != 1)
		{
			player->Uncrouch();
			player->crouchoffset = 0;
		}
		if (rebirth && player->playerstate == EPlayerState::Dead)
		{
			player->cls = nullptr;
			player->playerstate = EPlayerState::Reborn;
			if (player->mo != nullptr && player->mo->special1 > 2)
				player->mo->special1 = 0;
			G_DoReborn(i, false);
		}
	}
}

} // namespace

void G_ChangeLevel(const char *levelname, int position, int flags, int nextSkill)
{
	// Guards against an Unloading script calling an exit and re-entering this function.
	if (unloadingscripts)
	{
		Printf("\034GUnloading scripts cannot exit the level again.\n");
		return;
	}
	// A second exit in the same tic is ignored unless COMPATF2_MULTIEXIT lets the later call
	// replace the destination.
	if (gameaction == EGameAction::Completed && !(i_compatflags2 & COMPATF2_MULTIEXIT))
		return;

	level_info_t *nextinfo = ChangeLevelDestination(levelname);

	if (nextSkill != -1)
		NextSkill = nextSkill;
	if (flags & CHANGELEVEL_NOINTERMISSION)
		level.flags |= LEVEL_NOINTERMISSION;

	gameaction = EGameAction::Completed;
	exitstartpos = position;

	cluster_info_t *thiscluster = FindClusterInfo(level.cluster);
	cluster_info_t *nextcluster = nextinfo != nullptr ? FindClusterInfo(nextinfo->cluster) : nullptr;
	// Reset flags apply when leaving for another cluster, or when moving within a cluster that is
	// not a hub; travel within one hub skips them.
	if (nextinfo != nullptr && !(thiscluster == nextcluster && (thiscluster->flags & CLUSTER_HUB)))
	{
		if (nextinfo->flags2 & LEVEL2_RESETINVENTORY)
			flags |= CHANGELEVEL_RESETINVENTORY;
		if (nextinfo->flags2 & LEVEL2_RESETHEALTH)
			flags |= CHANGELEVEL_RESETHEALTH;
	}
	exitflags = flags;

	bglobal.End();
	// The flag brackets the scripts and events, so any exits they request are refused with the
	// message above.
	unloadingscripts = true;
	FBehavior::StaticStartTypedScripts(SCRIPT_Unloading, nullptr, false, 0, true);
	E_WorldUnloaded();
	E_WorldUnloadedUnsafe();
	unloadingscripts = false;
	STAT_ChangeLevel(exitmapname.GetChars());

	if (thiscluster->flags & CLUSTER_HUB)
	{
		*WorldImports.Display.D_DrawIcon = "TELEICON";
		// NoWipe is set when no intermission will follow: either intermissions are disabled, or
		// the exit stays in the same hub without CLUSTER_ALLOWINTERMISSION.
		if ((level.flags & LEVEL_NOINTERMISSION) ||
		    (nextcluster == thiscluster && !(thiscluster->flags & CLUSTER_ALLOWINTERMISSION)))
			*WorldImports.Display.NoWipe = 35;
	}

	// Players are prepared last, after scripts and events have seen them in their state before the
	// exit.
	ChangeLevelPreparePlayers();
}

const char *G_GetExitMap()
{
	return level.NextMap.GetChars();
}

const char *G_GetSecretExitMap()
{
	// The secret exit falls back to the normal next map when none is set or its map data is
	// missing.
	if (level.NextSecretMap.Len() > 0 && P_CheckMapData(level.NextSecretMap.GetChars()))
		return level.NextSecretMap.GetChars();
	return level.NextMap.GetChars();
}

void G_ExitLevel(int position, bool keepFacing)
{
	level.flags3 |= LEVEL3_EXITNORMALUSED;
	G_ChangeLevel(G_GetExitMap(), position, keepFacing ? CHANGELEVEL_KEEPFACING : 0, -1);
}

void G_SecretExitLevel(int position)
{
	level.flags3 |= LEVEL3_EXITSECRETUSED;
	G_ChangeLevel(G_GetSecretExitMap(), position, 0, -1);
}
