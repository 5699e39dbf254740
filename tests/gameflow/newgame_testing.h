#pragma once
// The fixture of the new-game and level-load tests: the level-setup
// fixture's generated maps and recording stand-ins, with the game flow's
// switches saved and restored around each test. The least versions of the
// later subsystems (status bar, automap, bots, scripts, hubs) record their
// calls in one log, read as a list in call order.

#include <set>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "actors/worldimports.h"
#include "core/standinlog.h"
#include "maploader/levelsetup_testing.h"
#include "program/d_display.h"
#include "statusbar/sbar.h"
#include "support/sound_harness.h"
#include "video/gi.h"
#include "video/v_colormaps.h"

EXTERN_CVAR(Float, sv_gravity)
EXTERN_CVAR(Float, sv_aircontrol)

class NewGameTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		SavedSkills = AllSkills;
		SavedLevels = wadlevelinfos;
		SavedEpisodes = AllEpisodes;
		SavedGameType = gameinfo.gametype;
		// The level's fade table replaces the first fake colormap's; the
		// tests run without the loaded colormaps.
		AddedColormap = fakecmaps.Size() == 0;
		if (AddedColormap)
			fakecmaps.Resize(1);
		ResetFlow();
		// The bot manager's reset is noted in the log beside the stand-ins,
		// so that its place among the level's steps shows.
		SavedBotInit = WorldImports.LevelLoad.BotInit;
		RealBotInit = SavedBotInit;
		WorldImports.LevelLoad.BotInit = [] {
			StandInLog.Record("FCajunMaster::Init");
			CallLevelLoadHook(RealBotInit);
		};
		HeardLog().Clear();
	}

	void TearDown() override
	{
		WorldImports.LevelLoad.BotInit = SavedBotInit;
		ST_Clear();
		SBarInfoScript[0] = SBarInfoScript[1] = nullptr;
		ResetFlow();
		AllSkills = SavedSkills;
		wadlevelinfos = SavedLevels;
		AllEpisodes = SavedEpisodes;
		gameinfo.gametype = SavedGameType;
		if (AddedColormap)
			fakecmaps.Clear();
		LevelSetupTest::TearDown();
		// As the program starts: server settings are written at once.
		gamestate = Startup;
	}

	// The two-room map as MAP01, "First Room", the only map defined.
	void LoadFirstRoom()
	{
		LoadMap(TwoRoomMap());
		wadlevelinfos.Clear();
		level_info_t info;
		info.MapName = "MAP01";
		info.LevelName = "First Room";
		wadlevelinfos.Push(info);
	}

	static inline void (*RealBotInit)() = nullptr;
	void (*SavedBotInit)() = nullptr;

	static void ResetFlow()
	{
		gamestate = Startup;
		gameaction = EGameAction::Nothing;
		netgame = multiplayer = multiplayernext = false;
		demoplayback = demorecording = false;
		savegamerestore = false;
		deathmatch = 0;
		teamplay = false;
		dmflags = 0;
		dmflags2 = 0;
		alwaysapplydmflags = false;
		disableautosave = 0;
		sv_gravity = 800.f;
		sv_aircontrol = 0.00390625f;
		paused = 0;
		NextSkill = -1;
		laststartpos = 0;
		exitflags = 0;
		finishstate = FINISH_NoHub;
		wipegamestate = DemoScreen;
		pendingmap = "";
		pendingskill = -1;
		consoleplayer = 0;
		gameskill = 0;
		level.MapName = "";
		level.restoredFromSnapshot = false;
		StatusBar = nullptr;
		gamestate = FullConsole;
	}

	// The first room with two deathmatch starts in the left room, for games
	// in deathmatch.
	void LoadDeathmatchRoom()
	{
		MapDesc map = TwoRoomMap();
		for (int16_t y : {32, 96})
		{
			MapThing start;
			start.x = 64;
			start.y = y;
			start.type = 11;
			map.things.push_back(start);
		}
		LoadMap(map);
		EdNum(11, nullptr, 9);
	}

	// Sets server settings as start-up does: in a game they would travel
	// as net commands to the next tic.
	template<class F>
	static void InStartup(F set)
	{
		const int saved = gamestate;
		gamestate = Startup;
		set();
		gamestate = saved;
	}

	// Only the calls of these services, in order.
	static std::vector<std::string> Only(const std::set<std::string> &services) { return CallsOf(services); }

	// Runs the call; the recoverable error's text, or "".
	template<class F>
	static std::string ErrorOf(F call)
	{
		try
		{
			call();
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	TArray<FSkillInfo> SavedSkills;
	TArray<level_info_t> SavedLevels;
	TArray<FEpisode> SavedEpisodes;
	int32_t SavedGameType = 0;
	bool AddedColormap = false;
};
