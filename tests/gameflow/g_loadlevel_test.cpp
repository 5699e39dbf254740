// Level loads: the level record filled from the map definition, the title
// on the console, the players' states, the map built, and what comes after
// it, on generated maps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "combat/a_lightning.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/newgame_testing.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"

namespace
{

class LoadLevelTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadFirstRoom();
		level.MapName = "MAP01";
		gamestate = InLevel;
	}

	static level_info_t &Info() { return wadlevelinfos[0]; }
};

TEST_F(LoadLevelTest, TheConsoleShowsTheMapAndItsTitle)
{
	FPrintCapture capture;
	G_DoLoadLevel(0, false);
	const std::string bar = "\x1d" + std::string(31, '\x1e') + "\x1f";
	EXPECT_NE(capture.Text().find("\n" + bar + "\n\n\034+map01 - First Room\n\n"), std::string::npos)
	    << capture.Text();
}

TEST_F(LoadLevelTest, ANextSkillIsForcedIntoTheSkillListAndUsedOnce)
{
	AllSkills.Clear();
	AllSkills.Resize(5);
	struct
	{
		int next, skill;
	} cases[] = {{9, 4}, {2, 2}, {0, 0}};
	for (auto c : cases)
	{
		InStartup([] { gameskill = 1; });
		NextSkill = c.next;
		G_DoLoadLevel(0, false);
		EXPECT_EQ(gameskill, c.skill) << c.next;
		EXPECT_EQ(NextSkill, -1);
	}
	NextSkill = -1;
	InStartup([] { gameskill = 3; });
	G_DoLoadLevel(0, false);
	EXPECT_EQ(gameskill, 3);
}

TEST_F(LoadLevelTest, PositionMinusOneReusesTheLastStart)
{
	G_DoLoadLevel(0, false);
	EXPECT_EQ(laststartpos, 0);
	laststartpos = 3;
	// Start 3 does not exist on the map: the player takes the map's start.
	G_DoLoadLevel(-1, false);
	EXPECT_EQ(laststartpos, 3);
	G_DoLoadLevel(1, false);
	EXPECT_EQ(laststartpos, 1);
}

TEST_F(LoadLevelTest, TheLevelForcesTeamPlay)
{
	InStartup([] { teamplay = false; });
	// In a level the server setting changes when its command runs.
	Net_ResetLocalStream();
	Info().flags2 = LEVEL2_FORCETEAMPLAYON;
	G_DoLoadLevel(0, false);
	RunLocalNetCommands();
	EXPECT_TRUE(teamplay);
	Info().flags2 = LEVEL2_FORCETEAMPLAYOFF;
	G_DoLoadLevel(0, false);
	RunLocalNetCommands();
	EXPECT_FALSE(teamplay);
	InStartup([] { teamplay = true; });
	Info().flags2 = 0;
	G_DoLoadLevel(0, false);
	EXPECT_TRUE(teamplay);
}

TEST_F(LoadLevelTest, ALoadInALevelWipesAndEntersTheLevel)
{
	wipegamestate = InLevel;
	gamestate = FullConsole;
	G_DoLoadLevel(0, false);
	EXPECT_EQ(wipegamestate, -1);
	EXPECT_EQ(gamestate, InLevel);

	wipegamestate = FullConsole;
	gamestate = TitleLevel;
	G_DoLoadLevel(0, false);
	EXPECT_EQ(wipegamestate, FullConsole);
	EXPECT_EQ(gamestate, TitleLevel);
}

struct LoadLevelFragCase
{
	const char *name;
	int deathmatch;
	bool always;
	int dmflags2;
	EPlayerState before, after;
	int fragcount;
};

const LoadLevelFragCase LoadLevelFragCases[] = {
    {"cooperative keeps the count", 0, false, 0, EPlayerState::Live, EPlayerState::Live, 5},
    {"a dead player enters", 0, false, 0, EPlayerState::Dead, EPlayerState::Enter, 5},
    // In deathmatch every slot enters and is spawned at a deathmatch start,
    // which makes it live.
    {"deathmatch clears and enters", 1, false, 0, EPlayerState::Live, EPlayerState::Live, 0},
    {"always applied flags clear", 0, true, 0, EPlayerState::Live, EPlayerState::Live, 0},
    {"kept frags stay", 1, false, DF2_KEEP_FRAGS, EPlayerState::Live, EPlayerState::Live, 5},
};

class LoadLevelFragTest : public LoadLevelTest, public ::testing::WithParamInterface<LoadLevelFragCase>
{
};

TEST_P(LoadLevelFragTest, FragsAndStatesForTheNewLevel)
{
	const LoadLevelFragCase &c = GetParam();
	InStartup([&c] {
		deathmatch = c.deathmatch;
		alwaysapplydmflags = c.always;
		dmflags2 = c.dmflags2;
	});
	// Slot 2 is in the game without a start on the map: outside deathmatch
	// it keeps the state the load gives it.
	if (c.deathmatch)
		LoadDeathmatchRoom();
	playeringame[2] = true;
	players[2].playerstate = c.before;
	players[2].fragcount = 5;
	players[2].frags[4] = 3;
	players[6].fragcount = 5;
	G_DoLoadLevel(0, false);
	EXPECT_EQ(players[2].playerstate, c.after);
	EXPECT_EQ(players[2].fragcount, c.fragcount);
	EXPECT_EQ(players[2].frags[4], 0);
	// A slot out of the game is left alone.
	EXPECT_EQ(players[6].fragcount, 5);
	playeringame[2] = false;
	players[6].fragcount = 0;
}

INSTANTIATE_TEST_SUITE_P(Frags, LoadLevelFragTest, ::testing::ValuesIn(LoadLevelFragCases),
    [](const ::testing::TestParamInfo<LoadLevelFragCase> &info) {
	    std::string name = info.param.name;
	    for (char &c : name)
		    if (!isalnum(static_cast<unsigned char>(c)))
			    c = '_';
	    return name;
    });

TEST_F(LoadLevelTest, TheExitFlagsSetAndClearTheirBits)
{
	exitflags = CHANGELEVEL_NOMONSTERS;
	G_DoLoadLevel(0, false);
	EXPECT_TRUE(level.flags2 & LEVEL2_NOMONSTERS);
	EXPECT_FALSE(level.flags2 & LEVEL2_SPAWNWITHWEAPONRAISED);
	exitflags = CHANGELEVEL_PRERAISEWEAPON;
	level.maptime = 40;
	G_DoLoadLevel(0, false);
	EXPECT_FALSE(level.flags2 & LEVEL2_NOMONSTERS);
	EXPECT_TRUE(level.flags2 & LEVEL2_SPAWNWITHWEAPONRAISED);
	EXPECT_EQ(level.maptime, 0);
}

// The lightning thinkers of the level, noted in the call log.
void LoadLevelNoteLightning()
{
	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(DLightningThinker), STAT_LIGHTNING);
	while (it.Next() != nullptr)
		count++;
	StandInLog.Record("Lightning", count);
}

TEST_F(LoadLevelTest, TheLoadRunsItsStepsInOrder)
{
	Info().flags = LEVEL_STARTLIGHTNING;
	InStartup([] { deathmatch = 1; });
	LoadDeathmatchRoom();
	// The lightning is noted after the automap's set-up and before the
	// bots'.
	static void (*automap)();
	static void (*bots)();
	automap = WorldImports.LevelLoad.AM_LevelInit;
	bots = WorldImports.LevelLoad.BotInit;
	WorldImports.LevelLoad.AM_LevelInit = [] {
		CallLevelLoadHook(automap);
		LoadLevelNoteLightning();
	};
	WorldImports.LevelLoad.BotInit = [] {
		LoadLevelNoteLightning();
		CallLevelLoadHook(bots);
	};
	// A travelling bot's brain is back among the bots once the players
	// have arrived.
	DBot *brain = new DBot();
	brain->ChangeStatNum(STAT_TRAVELLING);
	G_DoLoadLevel(0, false);
	WorldImports.LevelLoad.AM_LevelInit = automap;
	WorldImports.LevelLoad.BotInit = bots;
	const std::vector<std::string> expected = {
	    "AM_LevelInit()",
	    "Lightning(0)",
	    "Lightning(1)",
	    "FCajunMaster::Init()",
	    "P_DoDeferedScripts()",
	};
	EXPECT_EQ(Only({"AM_LevelInit", "Lightning", "FCajunMaster::Init", "P_DoDeferedScripts"}), expected);
	FThinkerIterator brains(RUNTIME_CLASS(DBot), STAT_BOT);
	DThinker *arrived = brains.Next();
	EXPECT_EQ(arrived, brain);
	if (arrived == brain)
		brain->Destroy();
}

TEST_F(LoadLevelTest, ASavegameLoadsTheSnapshotAsNoHubVisit)
{
	// A hub visit hands the level's strings back and keeps the game's
	// running time; a savegame does neither.
	struct Case
	{
		bool restore;
		bool unlocked;
		int totaltime;
	};
	const Case cases[] = {{true, false, 5}, {false, true, 900}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.restore);
		G_DoLoadLevel(0, false);
		level.totaltime = 5;
		G_SnapshotLevel();
		ASSERT_NE(Info().Snapshot.Payload, nullptr);
		// A string the level locked when it was stored.
		const int held = GlobalACSStrings.AddString("held by the stored level");
		GlobalACSStrings.LockString(held);
		const ACSStringPool::PoolEntry &entry = GlobalACSStrings.Entry(uint32_t(held) & 0xFFFFF);
		savegamerestore = c.restore;
		level.totaltime = 900;
		G_DoLoadLevel(0, false);
		savegamerestore = false;
		EXPECT_TRUE(level.restoredFromSnapshot);
		EXPECT_EQ(Info().Snapshot.Payload, nullptr);
		EXPECT_EQ(level.totaltime, c.totaltime);
		EXPECT_EQ(entry.Locks.Size(), c.unlocked ? 0u : 1u);
		GlobalACSStrings.Clear();
	}
}

TEST_F(LoadLevelTest, TheLoadResetsTheActionAndTheInput)
{
	gameaction = EGameAction::LoadLevel;
	mousex = mousey = 5;
	SendLand = sendturn180 = sendsave = sendpause = true;
	LocalViewAngle = LocalViewPitch = 9;
	paused = 1;
	gametic = 77;
	G_DoLoadLevel(0, false);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(mousex, 0);
	EXPECT_EQ(mousey, 0);
	EXPECT_FALSE(SendLand || sendturn180 || sendsave || sendpause);
	EXPECT_EQ(LocalViewAngle, 0);
	EXPECT_EQ(LocalViewPitch, 0);
	EXPECT_EQ(paused, 0);
	EXPECT_EQ(level.starttime, 77);
	gametic = 0;
}

TEST_F(LoadLevelTest, EveryPlayerLooksThroughItsOwnPawn)
{
	G_DoLoadLevel(0, false);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].camera, players[0].mo);
}

// The autosave thinker, or null.
DThinker *LoadLevelFindAutosaver()
{
	FThinkerIterator it(PClass::FindClass("Autosaver"), STAT_DEFAULT);
	return it.Next();
}

TEST_F(LoadLevelTest, AnAutosaverAsksOnceThenGoes)
{
	ASSERT_NE(PClass::FindClass("Autosaver"), nullptr);
	struct
	{
		bool autosave, restore;
		int disabled;
		bool made;
	} cases[] = {{true, false, 0, true}, {false, false, 0, false}, {true, true, 0, false}, {true, false, 1, false}};
	for (auto c : cases)
	{
		savegamerestore = c.restore;
		disableautosave = c.disabled;
		G_DoLoadLevel(0, c.autosave);
		savegamerestore = false;
		Net_ClearBuffers();
		DThinker *saver = LoadLevelFindAutosaver();
		EXPECT_EQ(saver != nullptr, c.made) << c.autosave << c.restore << c.disabled;
		if (saver == nullptr)
			continue;
		saver->Tick();
		EXPECT_EQ(Net_LocalStream().Size(), 1u);
		EXPECT_EQ(Net_LocalStream().Size() > 0 ? Net_LocalStream()[0] : 0, 41);
		// It is gone after its first tic, so no later tic writes again.
		EXPECT_TRUE(saver->ObjFlags & ObjDestroyed);
	}
	Net_ClearBuffers();
}

} // namespace
