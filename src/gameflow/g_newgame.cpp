// Starting a new game: the requests, the reset of the player slots and the
// preparation of the game-wide state before the first level loads.

#include <new>
#include <utility>

#include "actors/worldimports.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_setup.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "scripting/vm/events.h"
#include "video/gi.h"
#include "video/v_video.h"

bool savegamerestore;
FString pendingmap;
int pendingskill = -1;
int NextSkill = -1;

namespace
{

FRandom pr_classchoice("RandomPlayerClassChoice");

// Travelling pawns are linked into no sector or block, so they are marked
// that way before they go; then the rest of the travelling list follows.
void NewGameDestroyTravellers()
{
	FThinkerIterator it(RUNTIME_CLASS(APlayerPawn), STAT_TRAVELLING);
	while (DThinker *thinker = it.Next())
	{
		AActor *pawn = static_cast<AActor *>(thinker);
		pawn->flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
		pawn->Destroy();
	}
	DThinker::DestroyThinkersInList(STAT_TRAVELLING);
}

// A slot starts afresh but keeps who the player is and the chase camera.
void NewGameResetSlot(int i)
{
	player_t &player = players[i];
	userinfo_t userinfo = std::move(player.userinfo);
	const int chasecam = player.cheats & CHEAT_CHASECAM;
	// Who may change the game's settings belongs to the session, not to a
	// game: losing it here would leave a single player unable to add bots.
	const bool controller = player.settings_controller;
	player.~player_t();
	new (&player) player_t;
	player.userinfo = std::move(userinfo);
	player.cheats |= chasecam;
	player.settings_controller = controller;
	player.playerstate = EPlayerState::Dead;
	playeringame[i] = false;
}

// The class of every slot for a new game: the user's choice, or a random
// one for a random choice and for a slot not in the game.
void NewGameChooseClasses()
{
	const int classes = int(PlayerClasses.Size());
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		SinglePlayerClass[i] = players[i].userinfo.GetPlayerClassNum();
		if (SinglePlayerClass[i] < 0 || !playeringame[i])
			SinglePlayerClass[i] = classes > 0 ? pr_classchoice() % classes : 0;
		players[i].cls = nullptr;
		players[i].CurrentPlayerClass = uint8_t(SinglePlayerClass[i]);
	}
}

// The game-wide state of a new game, unless a savegame brings its own.
void NewGameResetWorld(const char *mapname)
{
	// Each new single-player game gets the next seed unless the user fixed
	// one; network games agree on theirs at set-up and demos bring the one
	// they were recorded with.
	if (!netgame && !demorecording && !demoplayback)
		rngseed = use_staticrng ? uint32_t(staticrngseed) : rngseed + 1;
	FRandom::StaticClearRandom();
	CallLevelLoadHook(WorldImports.LevelLoad.P_ClearACSVars, true);
	level.time = level.maptime = level.totaltime = 0;

	if (!multiplayer || !deathmatch)
		NewGameChooseClasses();
	for (player_t &player : players)
		player.playerstate = EPlayerState::Enter;
	STAT_StartNewGame(mapname);
}

} // namespace

void G_DeferedInitNew(const char *mapname, int newskill)
{
	pendingmap = mapname;
	pendingskill = newskill;
	CheckWarpTransMap(pendingmap, true);
	gameaction = EGameAction::NewGameNextTic;
}

void G_DeferedInitNew(FGameStartup *gs)
{
	if (gs->PlayerClass != nullptr)
	{
		// The user-information variable of the class choice.
		if (FBaseCVar *playerclass = FindCVar("playerclass"))
		{
			UCVarValue value;
			value.AsText = gs->PlayerClass;
			playerclass->SetGenericRep(value, CVT_String);
		}
	}
	pendingmap = AllEpisodes[unsigned(gs->Episode)].StartMap;
	pendingskill = gs->Skill;
	CheckWarpTransMap(pendingmap, true);
	gameaction = EGameAction::NewGameNextTic;
	finishstate = FINISH_NoHub;
}

void G_DoNewGame()
{
	G_NewInit();
	playeringame[consoleplayer] = true;
	// Every machine starts the new game in the same tic and sets the skill
	// itself. In a game the setting is latched until the new game applies
	// it; outside one the set rules would send it as a server change, which
	// would arrive after the first level had loaded with the old skill.
	if (pendingskill != -1)
	{
		if (gamestate == FullConsole || gamestate == Startup)
		{
			UCVarValue value;
			value.AsInt = pendingskill;
			gameskill.ForceSet(value, CVT_Int);
		}
		else
			gameskill = pendingskill;
	}
	G_InitNew(pendingmap.GetChars(), false);
	gameaction = EGameAction::Nothing;
}

void G_NewInit()
{
	NewGameDestroyTravellers();
	G_ClearSnapshots();
	CallLevelLoadHook(WorldImports.LevelLoad.ST_SetNeedRefresh);

	netgame = false;
	multiplayer = multiplayernext;
	multiplayernext = false;
	if (demoplayback)
	{
		C_RestoreCVars();
		demoplayback = false;
		CallLevelLoadHook(WorldImports.LevelLoad.D_SetupUserInfo);
	}
	for (int i = 0; i < MAXPLAYERS; i++)
		NewGameResetSlot(i);
	BackupSaveName = "";
	consoleplayer = 0;
	NextSkill = -1;
	paused = 0;
}

void G_InitNew(const char *mapname, bool bTitleLevel)
{
	// The name may be the level's own, which the load below overwrites.
	const FString map = mapname;

	if (level.info != nullptr)
		E_WorldUnloadedUnsafe();

	if (!savegamerestore)
	{
		G_ClearHubInfo();
		G_ClearSnapshots();
		P_RemoveDefereds();
		for (level_info_t &info : wadlevelinfos)
			info.flags &= ~LEVEL_VISITED;
	}

	UnlatchCVars();
	G_VerifySkill();
	UnlatchCVars();
	DThinker::DestroyThinkersInList(STAT_STATIC);

	if (paused)
	{
		paused = 0;
		CallLevelLoadHook(WorldImports.LevelLoad.S_ResumeSound, false);
	}

	CallLevelLoadHook(WorldImports.LevelLoad.ReplaceStatusBar, bTitleLevel);
	if (WorldImports.LevelLoad.setsizeneeded != nullptr)
		*WorldImports.LevelLoad.setsizeneeded = true;

	const int customtype =
	    WorldImports.LevelLoad.CustomStatusBarGameType != nullptr ? WorldImports.LevelLoad.CustomStatusBarGameType() : -1;
	if (gameinfo.gametype == GAME_Calvur || customtype == GAME_Calvur)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				players[i].SetLogText("Find help");
		}
	}

	if (!P_CheckMapData(map.GetChars()))
		I_Error("Could not find map %s\n", map.GetChars());

	if (!savegamerestore)
		NewGameResetWorld(map.GetChars());

	paused = 0;
	demoplayback = false;
	if (WorldImports.LevelLoad.automapactive != nullptr)
		*WorldImports.LevelLoad.automapactive = false;
	viewactive = true;
	usergame = !bTitleLevel;
	V_SetBorderNeedRefresh();

	if (!deathmatch)
		CallLevelLoadHook(WorldImports.LevelLoad.BotInit);

	level.MapName = map;
	if (bTitleLevel)
		gamestate = TitleLevel;
	else if (gamestate != Startup)
		gamestate = InLevel;

	G_DoLoadLevel(0, false);
}
