// The Completed and WorldDone actions: the level-end data, the hub work on
// the way out, the end texts, and the load of the next map.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "textures/textures.h"
#include "video/gi.h"

wbstartstruct_t wminfo;

namespace
{

bool CompletedIsEndSequence(const FString &name)
{
	return strncmp(name.GetChars(), "enDSeQ", 6) == 0;
}

FTextureID CompletedTitlePatch(const level_info_t *info)
{
	return TexMan.CheckForTexture(info->TitlePatch.GetChars(), TEXUSE_MiscPatch);
}

void CompletedFillPlayers(wbstartstruct_t &w)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		wbplayerstruct_t &p = w.plyr[i];
		p.skills = players[i].killcount;
		p.sitems = players[i].itemcount;
		p.ssecret = players[i].secretcount;
		p.stime = level.time;
		memcpy(p.frags, players[i].frags, sizeof(p.frags));
		p.fragcount = players[i].fragcount;
	}
}

void CompletedFillWminfo()
{
	level_info_t *thisinfo = level.info != nullptr ? level.info : &TheDefaultLevelInfo;
	wminfo.finished_ep = level.cluster - 1;
	wminfo.LName0 = CompletedTitlePatch(thisinfo);
	wminfo.current = level.MapName;

	if (deathmatch && (dmflags & DF_SAME_LEVEL) && !(level.flags & LEVEL_CHANGEMAPCHEAT))
	{
		wminfo.next = level.MapName;
		wminfo.LName1 = wminfo.LName0;
	}
	else
	{
		level_info_t *nextinfo = FindLevelInfo(exitmapname.GetChars(), false);
		if (nextinfo == nullptr || CompletedIsEndSequence(exitmapname))
		{
			wminfo.next = exitmapname;
			wminfo.LName1.SetInvalid();
		}
		else
		{
			wminfo.next = nextinfo->MapName;
			wminfo.LName1 = CompletedTitlePatch(nextinfo);
		}
	}
	CheckWarpTransMap(wminfo.next, true);
	exitmapname = wminfo.next;

	wminfo.next_ep = FindLevelInfo(wminfo.next.GetChars())->cluster - 1;
	wminfo.maxkills = level.total_monsters;
	wminfo.maxitems = level.total_items;
	wminfo.maxsecret = level.total_secrets;
	wminfo.maxfrags = 0;
	// A par time of seconds from MAPINFO may exceed the integer range in
	// tics; it is held at the range's end.
	wminfo.partime = int(std::clamp<int64_t>(int64_t(TICRATE) * level.partime, INT_MIN, INT_MAX));
	wminfo.sucktime = level.sucktime;
	wminfo.totaltime = level.totaltime;
	wminfo.pnum = consoleplayer;
	CompletedFillPlayers(wminfo);
}

EFinishLevelType CompletedMode(cluster_info_t *thiscluster, cluster_info_t *nextcluster)
{
	if (thiscluster != nextcluster || deathmatch)
		return (nextcluster->flags & CLUSTER_HUB) ? FINISH_NextHub : FINISH_NoHub;
	return (thiscluster->flags & CLUSTER_HUB) ? FINISH_SameHub : FINISH_NoHub;
}

// The level's state is kept for the return inside the hub, or dropped with
// every other map's when the hub is left.
void CompletedKeepOrDropState(EFinishLevelType mode)
{
	if (mode != FINISH_SameHub)
	{
		G_ClearSnapshots();
		if (mode == FINISH_NextHub)
			P_ClearACSVars(false);
		level.time = 0;
		level.maptime = 0;
		return;
	}
	if (level.flags2 & LEVEL2_FORGETSTATE)
	{
		if (level.info != nullptr)
			level.info->Snapshot.Clean();
		return;
	}
	G_SnapshotLevel();
	FBehavior::StaticLockLevelVarStrings();
}

// The sequence name that an "enDSeQ" name carries: the whole hexadecimal
// number after the prefix. A number that names no name (a hand-written
// next map) is no sequence.
FName WorldDoneEndSequence(const FString &name)
{
	const unsigned long index = strtoul(name.GetChars() + 6, nullptr, 16);
	if (index >= unsigned(FName::NameData.NumNames))
		return NAME_None;
	FName seq = FName(int(index));
	if (seq == FName("Inter_Calvur"))
	{
		AActor *pawn = players[0].mo;
		const bool good = pawn != nullptr &&
		                  (pawn->FindInventory(FName("QuestItem25")) != nullptr ||
		                      pawn->FindInventory(FName("QuestItem28")) != nullptr);
		seq = good ? FName("Inter_Calvur_Good") : FName("Inter_Calvur_Sad");
	}
	return seq;
}

void WorldDoneExitTextFinale(const FExitText &ext, bool ending, FName seq)
{
	const bool music = (ext.Defined & 0x02) != 0;
	const bool backdrop = (ext.Defined & 0x04) != 0;
	WorldImports.Intermission.F_StartFinale(music ? ext.Music.GetChars() : gameinfo.finaleMusic.GetChars(),
	    music ? ext.Order : gameinfo.finaleOrder, -1, 0,
	    backdrop ? ext.Backdrop.GetChars() : gameinfo.finaleFlat.GetChars(), ext.Text.GetChars(), 0,
	    ext.Defined & 0x10, ext.Defined & 0x08, ending, seq);
}

void WorldDoneExitClusterFinale(const cluster_info_t *cluster, bool ending, FName seq)
{
	WorldImports.Intermission.F_StartFinale(cluster->Music.GetChars(), cluster->musicorder, cluster->CDTrack,
	    cluster->CDId, cluster->Backdrop.GetChars(), cluster->ExitText.GetChars(),
	    cluster->flags & CLUSTER_EXITTEXTINLUMP, cluster->flags & CLUSTER_FINALEPIC, cluster->flags & CLUSTER_LOOKUPEXITTEXT, ending, seq);
}

// The end state of a sequence after which the game is over.
constexpr int EndSequenceEndsGame = 0;

// An end of the game without a text before it still ends the game: the
// sequence itself runs. Left alone, the pending WorldDone would load the
// sequence's name as the next map.
void WorldDoneStartEndSequence()
{
	WorldImports.Intermission.F_StartIntermission(WorldDoneEndSequence(exitmapname), EndSequenceEndsGame);
}

void WorldDoneEndOfGame(level_info_t *info, cluster_info_t *thiscluster)
{
	const FName seq = WorldDoneEndSequence(exitmapname);
	FExitText *ext = info->ExitTexts.CheckKey((level.flags3 & LEVEL3_EXITSECRETUSED) ? FName("Secret") : FName("Normal"));
	if (ext != nullptr && (ext->Defined & 0x01))
		WorldDoneExitTextFinale(*ext, true, seq);
	else if (!(level.flags3 & LEVEL3_NOCLUSTERTEXT))
		WorldDoneExitClusterFinale(thiscluster, true, seq);
	else
		WorldDoneStartEndSequence();
}

void WorldDoneToNextMap(level_info_t *info, cluster_info_t *thiscluster)
{
	FExitText *ext = nullptr;
	if (level.flags3 & LEVEL3_EXITSECRETUSED)
		ext = info->ExitTexts.CheckKey(FName("Secret"));
	else if (level.flags3 & LEVEL3_EXITNORMALUSED)
		ext = info->ExitTexts.CheckKey(FName("Normal"));
	if (ext == nullptr)
		ext = info->ExitTexts.CheckKey(FName(exitmapname.GetChars()));
	if (ext != nullptr)
	{
		if (ext->Defined & 0x01)
			WorldDoneExitTextFinale(*ext, false, NAME_None);
		return;
	}

	const level_info_t *nextinfo = FindLevelInfo(exitmapname.GetChars());
	if (nextinfo->cluster == level.cluster || (level.flags3 & LEVEL3_NOCLUSTERTEXT))
		return;
	cluster_info_t *nextcluster = FindClusterInfo(nextinfo->cluster);
	if (nextcluster->EnterText.Len() > 0)
	{
		WorldImports.Intermission.F_StartFinale(nextcluster->Music.GetChars(), nextcluster->musicorder,
		    nextcluster->CDTrack, nextcluster->CDId, nextcluster->Backdrop.GetChars(), nextcluster->EnterText.GetChars(),
		    nextcluster->flags & CLUSTER_ENTERTEXTINLUMP, nextcluster->flags & CLUSTER_FINALEPIC,
		    nextcluster->flags & CLUSTER_LOOKUPENTERTEXT, false, NAME_None);
	}
	else if (thiscluster->ExitText.Len() > 0)
	{
		WorldDoneExitClusterFinale(thiscluster, false, NAME_None);
	}
}

} // namespace

void G_DoCompleted()
{
	gameaction = EGameAction::Nothing;
	if (gamestate == DemoScreen || gamestate == FullConsole || gamestate == Startup)
		return;
	if (gamestate == TitleLevel)
	{
		level.MapName = exitmapname;
		G_DoLoadLevel(exitstartpos, false);
		exitstartpos = 0;
		viewactive = true;
		return;
	}

	if (!(level.flags & LEVEL_CHANGEMAPCHEAT))
		FindLevelInfo(level.MapName.GetChars())->flags |= LEVEL_VISITED;
	if (*WorldImports.Automap.automapactive)
		WorldImports.Automap.AM_Stop();

	CompletedFillWminfo();

	cluster_info_t *thiscluster = FindClusterInfo(level.cluster);
	cluster_info_t *nextcluster = FindClusterInfo(FindLevelInfo(wminfo.next.GetChars())->cluster);
	const EFinishLevelType mode = CompletedMode(thiscluster, nextcluster);

	G_LeavingHub(mode, thiscluster, &wminfo);
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			G_PlayerFinishLevel(i, mode, exitflags);
	}
	CompletedKeepOrDropState(mode);

	if (!deathmatch && ((level.flags & LEVEL_NOINTERMISSION) ||
	                       (nextcluster == thiscluster && (thiscluster->flags & (CLUSTER_HUB | CLUSTER_ALLOWINTERMISSION)) == CLUSTER_HUB)))
	{
		G_WorldDone();
		return;
	}
	gamestate = Intermission;
	finishstate = mode;
	viewactive = false;
	*WorldImports.Automap.automapactive = false;
	WorldImports.Intermission.WI_Start(&wminfo);
}

void G_WorldDone()
{
	gameaction = EGameAction::WorldDone;
	if (level.flags & LEVEL_CHANGEMAPCHEAT)
	{
		// A cheat's level shows no text, but its end of the game is one.
		if (CompletedIsEndSequence(exitmapname))
			WorldDoneStartEndSequence();
		return;
	}
	level_info_t *info = level.info != nullptr ? level.info : &TheDefaultLevelInfo;
	cluster_info_t *thiscluster = FindClusterInfo(level.cluster);
	if (CompletedIsEndSequence(exitmapname))
	{
		WorldDoneEndOfGame(info, thiscluster);
		return;
	}
	if (deathmatch)
		return;
	WorldDoneToNextMap(info, thiscluster);
}

void G_DoWorldDone()
{
	// An end sequence is no map. Its sequence starts before this action
	// could run; one that started nothing still ends the game, on the
	// title loop.
	if (CompletedIsEndSequence(exitmapname))
	{
		WorldImports.Title.D_StartTitle();
		return;
	}
	gamestate = InLevel;
	if (wminfo.next.Len() == 0)
		Printf("No next map specified.\n");
	else
		level.MapName = exitmapname;
	if (!deathmatch)
		G_StartTravel();
	G_DoLoadLevel(exitstartpos, true);
	exitstartpos = 0;
	gameaction = EGameAction::Nothing;
	viewactive = true;
}
