// New games: the requests, the reset of the player slots, and the
// preparation of the game before its first level loads, on generated maps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "combat/a_lightning.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_statistics.h"
#include "gameflow/newgame_testing.h"
#include "network/b_bot.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "program/g_ticker.h"
#include "statusbar/calvur_sbar.h"
#include "statusbar/sbarinfo_bar.h"
#include "support/hud_harness.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"

namespace
{

class NewGameFlowTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadMap(TwoRoomMap());
	}
};

TEST_F(NewGameFlowTest, NewInitResetsTheSlotsKeepingWhoThePlayersAre)
{
	FBaseCVar *name = new FStringCVar("newgame_test_name", "Ann", 0);
	players[3].userinfo.Insert(FName("Name"), name);
	players[3].cheats = CHEAT_CHASECAM | 0x1;
	players[3].fragcount = 7;
	playeringame[3] = true;
	players[5].cheats = 0x4;
	// The right to change settings is the session's, kept by the new game.
	players[3].settings_controller = true;
	multiplayernext = true;
	consoleplayer = 2;
	NextSkill = 3;
	BackupSaveName = "before.qvs";
	FRefreshProbe refresh;

	G_NewInit();

	EXPECT_EQ(players[3].userinfo.CheckKey(FName("Name")) != nullptr ? *players[3].userinfo.CheckKey(FName("Name")) : nullptr, name);
	EXPECT_EQ(players[3].cheats, CHEAT_CHASECAM);
	EXPECT_EQ(players[3].fragcount, 0);
	EXPECT_EQ(players[5].cheats, 0);
	EXPECT_TRUE(players[3].settings_controller);
	EXPECT_FALSE(players[5].settings_controller);
	players[3].settings_controller = false;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		EXPECT_FALSE(playeringame[i]) << i;
		EXPECT_EQ(players[i].playerstate, EPlayerState::Dead) << i;
	}
	EXPECT_TRUE(multiplayer);
	EXPECT_FALSE(multiplayernext);
	EXPECT_FALSE(netgame);
	EXPECT_EQ(consoleplayer, 0);
	EXPECT_EQ(NextSkill, -1);
	EXPECT_EQ(BackupSaveName, "");
	EXPECT_TRUE(refresh.Asked());
	// No demo was playing, so no slot's user information was set up again:
	// player 3 keeps its copy (above), player 0 gets none.
	EXPECT_EQ(players[0].userinfo.CountUsed(), 0u);

	players[3].userinfo.Clear();
	delete name;
}

TEST_F(NewGameFlowTest, NewInitAfterADemoSetsTheUserInformationUpAgain)
{
	demoplayback = true;
	G_NewInit();
	EXPECT_FALSE(demoplayback);
	// Every slot has its copies again, the local player's from the local
	// settings.
	for (int i = 0; i < MAXPLAYERS; i++)
		EXPECT_NE(players[i].userinfo.CheckKey(NAME_Name), nullptr) << i;
	EXPECT_STREQ(players[0].userinfo.GetName(), FindCVar("name")->GetGenericRep(CVT_String).AsText);
	for (player_t &player : players)
		player.userinfo = userinfo_t();
}

TEST_F(NewGameFlowTest, NewInitDestroysTheTravellers)
{
	P_SetupLevel("MAP01", 0);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	pawn->UnlinkFromWorld(nullptr);
	pawn->ChangeStatNum(STAT_TRAVELLING);
	DThinker *other = new DThinker(STAT_TRAVELLING);
	DThinker *kept = new DThinker(STAT_STATIC);
	G_NewInit();
	EXPECT_TRUE(pawn->ObjFlags & ObjDestroyed);
	EXPECT_EQ(pawn->flags & (MF_NOSECTOR | MF_NOBLOCKMAP), MF_NOSECTOR | MF_NOBLOCKMAP);
	EXPECT_TRUE(other->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(kept->ObjFlags & ObjDestroyed);
	kept->Destroy();
}

TEST_F(NewGameFlowTest, TheMenusRequestStartsTheEpisodeAtItsSkill)
{
	AllEpisodes.Clear();
	AllEpisodes.Push(FEpisode{"One", "MAP05", "", 'o', false});
	AllEpisodes.Push(FEpisode{"Two", "MAP01", "", 't', false});
	FGameStartup startup;
	startup.Episode = 1;
	startup.Skill = 3;
	finishstate = FINISH_SameHub;
	G_DeferedInitNew(&startup);
	EXPECT_EQ(pendingmap, "MAP01");
	EXPECT_EQ(pendingskill, 3);
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);
	EXPECT_EQ(finishstate, FINISH_NoHub);
}

TEST_F(NewGameFlowTest, ANewGameStartsThePendingMapWithTheConsolePlayer)
{
	AllSkills.Clear();
	AllSkills.Resize(3);
	pendingmap = "MAP01";
	pendingskill = 2;
	gameaction = EGameAction::NewGame;
	gamestate = FullConsole;
	Net_ResetLocalStream();
	G_DoNewGame();
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	// The first level is loaded with the new skill: it is set at once on
	// every machine, not sent as a server change.
	EXPECT_EQ(gameskill, 2);
	EXPECT_EQ(Net_LocalStream().Size(), 0u);
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(level.MapName, "MAP01");
	EXPECT_TRUE(playeringame[0]);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos.X, 192);
	EXPECT_TRUE(usergame);
	EXPECT_TRUE(viewactive);
}

// Started from a level the new skill waits, latched, for the new game, which
// applies it before its first level loads; from the full console it is set
// at once. Either way no machine sends it as a server change.
TEST_F(NewGameFlowTest, TheFirstLevelOfANewGameHasItsSkill)
{
	AllSkills.Clear();
	AllSkills.Resize(4);
	for (EGameState from : {FullConsole, InLevel, DemoScreen})
	{
		SCOPED_TRACE(int(from));
		UCVarValue old;
		old.AsInt = 1;
		gameskill.ForceSet(old, CVT_Int);
		gamestate = from;
		pendingmap = "MAP01";
		pendingskill = 3;
		Net_ResetLocalStream();
		G_DoNewGame();
		EXPECT_EQ(*gameskill, 3);
		EXPECT_EQ(Net_LocalStream().Size(), 0u);
	}
}

TEST_F(NewGameFlowTest, APendingSkillOfMinusOneKeepsTheSkill)
{
	AllSkills.Clear();
	AllSkills.Resize(3);
	gameskill = 1;
	pendingmap = "MAP01";
	pendingskill = -1;
	RunLocalNetCommands();
	G_DoNewGame();
	RunLocalNetCommands();
	EXPECT_EQ(gameskill, 1);
}

TEST_F(NewGameFlowTest, InitNewRunsItsStepsInOrder)
{
	playeringame[0] = true;
	paused = 1;
	gameinfo.gametype = GAME_Yelk;
	level.info = &TheDefaultLevelInfo;
	SBarInfo standard;
	SBarInfoScript[1] = &standard;
	LevelRecords.Resize(1);
	// The scripts' globals of the game before.
	ACS_GlobalVars[3] = 9;
	ACS_GlobalArrays[2][40] = 1;
	ACS_WorldVars[5] = 2;
	GlobalACSStrings.AddString("old game");
	DBot *brain = new DBot();
	brain->ChangeStatNum(STAT_TRAVELLING);
	G_InitNew("MAP01", false);
	SBarInfoScript[1] = nullptr;
	EXPECT_EQ(ACS_GlobalVars[3], 0);
	EXPECT_EQ(ACS_GlobalArrays[2].CountUsed(), 0u);
	EXPECT_EQ(ACS_WorldVars[5], 0);
	EXPECT_EQ(GlobalACSStrings.Count(), 0u);
	// The statistics start afresh with the new game.
	EXPECT_EQ(LevelRecords.Size(), 0u);
	const std::vector<std::string> expected = {
	    "S_ResumeSound(false)",
	    "FCajunMaster::Init()",
	    "AM_LevelInit()",
	    "P_DoDeferedScripts()",
	};
	EXPECT_EQ(Only({"S_ResumeSound", "CreateCustomStatusBar", "FCajunMaster::Init", "AM_LevelInit",
	              "P_DoDeferedScripts"}),
	    expected);
	// The travelling brain arrived with the players.
	FThinkerIterator brains(RUNTIME_CLASS(DBot), STAT_BOT);
	DThinker *arrived = brains.Next();
	EXPECT_EQ(arrived, brain);
	if (arrived == brain)
		brain->Destroy();
	// A level without lightning starts none.
	FThinkerIterator lightning(RUNTIME_CLASS(DLightningThinker), STAT_LIGHTNING);
	EXPECT_EQ(lightning.Next(), nullptr);
	EXPECT_EQ(paused, 0);
	ASSERT_NE(StatusBar, nullptr);
	EXPECT_TRUE(StatusBar->IsKindOf(RUNTIME_CLASS(DSBarInfoWrapper)));
	EXPECT_EQ(StatusBar->ShownPlayer, &players[0]);
	// The bar outlives the script here: it goes before the script does.
	ST_Clear();
}

TEST_F(NewGameFlowTest, AMissingMapIsARecoverableError)
{
	const int seed = int(rngseed);
	LevelRecords.Resize(1);
	EXPECT_EQ(ErrorOf([] { G_InitNew("NOSUCH", false); }), "Could not find map NOSUCH\n");
	// Nothing of the new game happened after the check.
	EXPECT_EQ(int(rngseed), seed);
	EXPECT_EQ(LevelRecords.Size(), 1u);
	LevelRecords.Clear();
}

TEST_F(NewGameFlowTest, ANewGameClearsTheHubStateUnlessASavegameIsRestored)
{
	wadlevelinfos.Clear();
	level_info_t info;
	info.MapName = "MAP01";
	info.flags = LEVEL_VISITED | LEVEL_NOINTERMISSION;
	wadlevelinfos.Push(info);
	// The waiting script actions of a map not entered here: entering MAP01
	// runs its own.
	level_info_t other;
	other.MapName = "MAP02";
	other.flags = LEVEL_VISITED;
	other.deferred.Push(acsdefered_t());
	wadlevelinfos.Push(other);

	HubInfos.Resize(2);
	LevelRecords.Resize(1);
	savegamerestore = true;
	ACS_GlobalVars[3] = 9;
	G_InitNew("MAP01", false);
	EXPECT_EQ(wadlevelinfos[0].flags, LEVEL_VISITED | LEVEL_NOINTERMISSION);
	EXPECT_EQ(wadlevelinfos[1].deferred.Size(), 1u);
	EXPECT_EQ(ACS_GlobalVars[3], 9);
	ACS_GlobalVars[3] = 0;
	// The statistics are the savegame's to restore.
	EXPECT_EQ(LevelRecords.Size(), 1u);
	LevelRecords.Clear();
	EXPECT_EQ(HubInfos.Size(), 2u);
	savegamerestore = false;

	HeardLog().Clear();
	G_InitNew("MAP01", false);
	EXPECT_EQ(wadlevelinfos[0].flags, uint32_t(LEVEL_NOINTERMISSION));
	EXPECT_EQ(wadlevelinfos[1].flags, 0u);
	EXPECT_EQ(wadlevelinfos[1].deferred.Size(), 0u);
	EXPECT_EQ(HubInfos.Size(), 0u);
}

int NewGameCountThinkers(int statnum)
{
	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(DThinker), statnum);
	while (it.Next() != nullptr)
		count++;
	return count;
}

TEST_F(NewGameFlowTest, OnlyTheStaticThinkersGo)
{
	new DThinker(STAT_STATIC);
	DThinker *nextlist = new DThinker(STAT_STATIC + 1);
	ASSERT_EQ(NewGameCountThinkers(STAT_STATIC), 1);
	// A level load clears every list but the travellers', so the game
	// stops at its map check, after the thinkers went.
	EXPECT_NE(ErrorOf([] { G_InitNew("NOSUCH", false); }), "");
	EXPECT_EQ(NewGameCountThinkers(STAT_STATIC), 0);
	EXPECT_EQ(NewGameCountThinkers(STAT_STATIC + 1), 1);
	nextlist->Destroy();
}

TEST_F(NewGameFlowTest, TheNewGameResetsTimeStatesAndTheView)
{
	level.time = level.maptime = level.totaltime = 50;
	demoplayback = true;
	automapactive = true;
	viewactive = false;
	gamestate = FullConsole;
	G_InitNew("MAP01", false);
	EXPECT_EQ(level.time, 0);
	EXPECT_EQ(level.totaltime, 0);
	EXPECT_EQ(level.maptime, 0);
	EXPECT_FALSE(demoplayback);
	EXPECT_FALSE(automapactive);
	EXPECT_TRUE(viewactive);
	EXPECT_TRUE(usergame);
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(LevelRecords.Size(), 0u);
}

TEST_F(NewGameFlowTest, ATitleLevelIsNoUserGameWithAPlainBar)
{
	G_InitNew("MAP01", true);
	EXPECT_EQ(gamestate, TitleLevel);
	EXPECT_FALSE(usergame);
	ASSERT_NE(StatusBar, nullptr);
	EXPECT_EQ(StatusBar->BarHeight, 0);
	EXPECT_EQ(StatusBar->BaseWidth, 320);
	EXPECT_EQ(StatusBar->BaseHeight, 200);
	EXPECT_EQ(dynamic_cast<DCalvurStatusBar *>(StatusBar), nullptr);
	EXPECT_EQ(dynamic_cast<DSBarInfoWrapper *>(StatusBar), nullptr);
}

TEST_F(NewGameFlowTest, TheBotsAreResetHereOutsideDeathmatchAndAtTheLoadInIt)
{
	InStartup([] { deathmatch = 0; });
	G_InitNew("MAP01", false);
	// Outside deathmatch only the new game resets them, before the map.
	std::vector<std::string> calls = Only({"FCajunMaster::Init", "AM_LevelInit"});
	EXPECT_EQ(calls, (std::vector<std::string>{"FCajunMaster::Init()", "AM_LevelInit()"}));

	HeardLog().Clear();
	InStartup([] { deathmatch = 1; });
	LoadDeathmatchRoom();
	G_InitNew("MAP01", false);
	calls = Only({"FCajunMaster::Init", "AM_LevelInit"});
	EXPECT_EQ(calls, (std::vector<std::string>{"AM_LevelInit()", "FCajunMaster::Init()"}));
}

struct NewGameBarCase
{
	const char *name;
	int gametype;
	int customtype; // -1: no custom script
	bool calvur;         // the Calvur game's own bar
	int slot;            // the script slot the SBARINFO bar draws, -1 for none
	bool findhelp;
};

const NewGameBarCase NewGameBarCases[] = {
    {"Yelk without a script", GAME_Yelk, -1, false, 1, false},
    {"Quon without a script", GAME_Quon, -1, false, 1, false},
    {"Calvur without a script", GAME_Calvur, -1, true, -1, true},
    {"no game without a script", 0, -1, false, -1, false},
    {"a Calvur script", GAME_Yelk, GAME_Calvur, true, -1, true},
    {"a script for a game", 0, GAME_Valtrin, false, 1, false},
    {"a script for no game", GAME_Yelk, 0, false, 0, false},
};

class NewGameBarTest : public NewGameFlowTest, public ::testing::WithParamInterface<NewGameBarCase>
{
};

TEST_P(NewGameBarTest, TheGameAndTheScriptChooseTheBar)
{
	const NewGameBarCase &c = GetParam();
	gameinfo.gametype = c.gametype;
	SBarInfo custom, standard;
	custom.GameType = c.customtype;
	SBarInfoScript[0] = c.customtype >= 0 ? &custom : nullptr;
	SBarInfoScript[1] = &standard;
	playeringame[0] = playeringame[2] = true;
	players[2].LogText = "";
	G_InitNew("MAP01", false);
	ASSERT_NE(StatusBar, nullptr);
	EXPECT_EQ(dynamic_cast<DCalvurStatusBar *>(StatusBar) != nullptr, c.calvur);
	EXPECT_EQ(StatusBar->ShownPlayer, &players[consoleplayer]);
	auto *sbarinfo = dynamic_cast<DSBarInfoWrapper *>(StatusBar);
	if (c.slot < 0)
	{
		EXPECT_EQ(sbarinfo, nullptr);
	}
	else
	{
		ASSERT_NE(sbarinfo, nullptr);
		ASSERT_NE(sbarinfo->Bar, nullptr);
		EXPECT_EQ(sbarinfo->Bar->Script, c.slot == 0 ? &custom : &standard);
	}
	EXPECT_EQ(players[2].LogText, c.findhelp ? "Find help" : "");
	// A slot not in the game gets no log.
	EXPECT_EQ(players[4].LogText, "");
	ST_Clear();
	SBarInfoScript[0] = SBarInfoScript[1] = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Bars, NewGameBarTest, ::testing::ValuesIn(NewGameBarCases),
    [](const ::testing::TestParamInfo<NewGameBarCase> &info) {
	    std::string name = info.param.name;
	    for (char &c : name)
		    if (!isalnum(static_cast<unsigned char>(c)))
			    c = '_';
	    return name;
    });

TEST_F(NewGameFlowTest, EachSlotGetsItsClassUnlessInAMultiplayerDeathmatch)
{
	PClassActor *second = Shown("NewGameSecond", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
	const TArray<FPlayerClass> saved = PlayerClasses;
	PlayerClasses.Push({second});
	for (player_t &player : players)
	{
		player.cls = second;
		player.CurrentPlayerClass = 7;
	}
	G_InitNew("MAP01", false);
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		// Without a class setting each slot's choice is random, from the
		// list.
		EXPECT_LT(SinglePlayerClass[i], int(PlayerClasses.Size())) << i;
		EXPECT_EQ(players[i].CurrentPlayerClass, SinglePlayerClass[i]) << i;
		EXPECT_EQ(players[i].playerstate, i == 0 ? EPlayerState::Live : EPlayerState::Enter) << i;
		if (i != 0)
		{
			EXPECT_EQ(players[i].cls, nullptr) << i;
		}
	}

	multiplayer = true;
	InStartup([] { deathmatch = 1; });
	LoadDeathmatchRoom();
	players[3].cls = second;
	players[3].CurrentPlayerClass = 7;
	G_InitNew("MAP01", false);
	EXPECT_EQ(players[3].cls, second);
	EXPECT_EQ(players[3].CurrentPlayerClass, 7);
	PlayerClasses = saved;
}

TEST_F(NewGameFlowTest, TheTickersActionsStartTheGameAndReloadTheLevel)
{
	pendingmap = "MAP01";
	gameaction = EGameAction::NewGameNextTic;
	G_Ticker();
	EXPECT_EQ(gameaction, EGameAction::NewGame);
	EXPECT_EQ(gamestate, FullConsole);
	G_Ticker();
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(gamestate, InLevel);
	EXPECT_EQ(level.MapName, "MAP01");
	ASSERT_NE(players[0].mo, nullptr);

	// The level restart loads at the start position used last. The map has
	// no start for position 2, so the player's first tic stops the game.
	laststartpos = 2;
	HeardLog().Clear();
	gameaction = EGameAction::LoadLevel;
	try
	{
		G_Ticker();
		ADD_FAILURE() << "the player's tic ran without a body";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "No player 1 start\n");
	}
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(laststartpos, 2);
	EXPECT_EQ(Only({"AM_LevelInit"}).size(), 1u);
}

// The seed of each new game: the next one, or the one the user fixed; a
// network game and a demo keep theirs, and a restored savegame brings its
// own random state.
TEST_F(NewGameFlowTest, NewGameSeeds)
{
	use_staticrng = false;
	rngseed = 100;
	G_InitNew("MAP01", false);
	EXPECT_EQ(rngseed, 101u);
	G_InitNew("MAP01", false);
	EXPECT_EQ(rngseed, 102u);

	C_DoCommand("rngseed set 42");
	G_InitNew("MAP01", false);
	EXPECT_EQ(rngseed, 42u);
	FRandom check("SpawnActor");
	check.GenRand32();
	G_InitNew("MAP01", false);
	EXPECT_EQ(rngseed, 42u);
	FRandom expected("SpawnActor");
	expected.Init(42);
	EXPECT_EQ(check.GenRand32(), expected.GenRand32());
	C_DoCommand("rngseed clear");

	// Network games and demos keep the seed they were given, but still
	// start every sequence again from it.
	for (bool *flag : {&netgame, &demoplayback, &demorecording})
	{
		*flag = true;
		rngseed = 500;
		FRandom drawn("NewGameSeedProbe");
		drawn.GenRand32();
		G_InitNew("MAP01", false);
		EXPECT_EQ(rngseed, 500u);
		FRandom restarted("NewGameSeedProbe");
		restarted.Init(500);
		EXPECT_EQ(drawn.GenRand32(), restarted.GenRand32());
		*flag = false;
	}

	// A restored savegame brings its own state: the sequences go on.
	savegamerestore = true;
	rngseed = 600;
	FRandom drawn("NewGameSeedProbe"), twin("NewGameSeedProbe");
	drawn.Init(600);
	twin.Init(600);
	drawn.GenRand32();
	twin.GenRand32();
	G_InitNew("MAP01", false);
	EXPECT_EQ(rngseed, 600u);
	EXPECT_EQ(drawn.GenRand32(), twin.GenRand32());
	savegamerestore = false;
}

} // namespace
