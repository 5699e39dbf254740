// The game ticker: respawn and removal, the deferred actions, the players'
// tic commands and consistency, and the ticker of the game state.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "core/m_random.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_screenshot.h"
#include "maploader/mapthing.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_ticcmd.h"
#include "platform/display/i_video.h"
#include "player/d_player.h"
#include "program/d_title.h"
#include "program/g_ticker.h"
#include "screens/intermission.h"
#include "screens/wi_stuff.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "swrenderer/view/r_interpolate.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

// Names a file that is no demo as the demo to play: the playback is
// refused with a message and the action ends.
void TickerNameNonDemoFile()
{
	static TempDir dir;
	dir.Write("notademo.lmp", "JUNKJUNK");
	defdemoname = dir.File("notademo").c_str();
}

class GameTickerTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		gamestate = Startup;
		gameaction = EGameAction::Nothing;
		advancedemo = false;
	}
};

TEST_F(GameTickerTest, TheDemoScreenCountsThePageDown)
{
	gamestate = DemoScreen;
	gameaction = EGameAction::Nothing;
	advancedemo = false;
	PageTics = 1;
	G_Ticker();
	EXPECT_EQ(PageTics, 0);
	EXPECT_FALSE(advancedemo);
	G_Ticker();
	EXPECT_TRUE(advancedemo);
}

TEST_F(GameTickerTest, AStartWithNothingAskedForEndsAtTheFullConsole)
{
	gamestate = Startup;
	gameaction = EGameAction::Nothing;
	G_Ticker();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(gameaction, EGameAction::FullConsole);
	G_Ticker();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

TEST_F(GameTickerTest, ANewGameWaitsForTheNextTic)
{
	gamestate = FullConsole;
	gameaction = EGameAction::NewGameNextTic;
	G_Ticker();
	EXPECT_EQ(gameaction, EGameAction::NewGame);
}

TEST_F(GameTickerTest, TheTitleSequenceShowsTheDemoScreen)
{
	gamestate = FullConsole;
	float savedtime = gameinfo.titleTime;
	gameinfo.titleTime = 8;
	D_StartTitle();
	EXPECT_TRUE(advancedemo);
	D_DoAdvanceDemo();
	EXPECT_FALSE(advancedemo);
	EXPECT_EQ(gamestate, DemoScreen);
	EXPECT_EQ(PageTics, 8 * 35);
	gameinfo.titleTime = savedtime;
}

} // namespace

// The whole tic, on least versions of the actions and the state tickers
// that record their calls.

namespace
{

class TickerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		Reset();
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].mo = nullptr;
			// Ending a demo sets the local player's information up again.
			players[i].userinfo = userinfo_t();
		}
		Reset();
		gamestate = Startup;
	}

	static void Reset()
	{
		ResetWorldStandIns();
		defdemoname = "";
		singledemo = false;
		gamestate = FullConsole;
		gameaction = EGameAction::Nothing;
		gametic = 0;
		ticdup = 1;
		paused = 0;
		netgame = multiplayer = demoplayback = demorecording = false;
		ToggleFullscreen = false;
		shotfile = savegamefile = savedescription = "";
		newdemoname = newdemomap = demoname = "";
		M_Free(demobuffer);
		demobuffer = demo_p = demobodyend = nullptr;
		maxdemosize = 0;
		memset(netcmds, 0, sizeof(netcmds));
		Net_ClearBuffers();
		memset(consistancy, 0, sizeof(consistancy));
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].cmd = {};
			players[i].oldbuttons = 0;
			players[i].inconsistent = 0;
			players[i].health = 0;
			players[i].playerstate = EPlayerState::Live;
			players[i].Bot = nullptr;
		}
		// No map is loaded here: starts a level test left behind would be
		// looked up in a level that is gone.
		for (FPlayerStart &start : playerstarts)
			start = FPlayerStart();
		AllPlayerStarts.Clear();
	}

	static void InGame(std::initializer_list<int> slots)
	{
		for (int slot : slots)
			playeringame[slot] = true;
	}

	// Stores a chat line of the player for that tic slot, and returns the
	// mark that running it prints: which commands ran, and in which order,
	// shows in what was printed.
	static std::string QueueNetCommand(int player, int slot)
	{
		if (players[player].userinfo.CountUsed() == 0)
			players[player].userinfo.Reset();
		const uint8_t command[] = {DEM_SAY, 0, 's', 'a', 'y', uint8_t('0' + player), 0};
		NetSpecs[player][slot].SetData(command, int(sizeof(command)));
		return "say" + std::to_string(player);
	}

	// The chat marks in the printed text, in order.
	static std::vector<std::string> Said(const std::string &printed)
	{
		std::vector<std::string> marks;
		for (size_t at = printed.find("say"); at != std::string::npos; at = printed.find("say", at + 1))
		{
			if (at + 3 < printed.size() && isdigit(uint8_t(printed[at + 3])))
				marks.push_back(printed.substr(at, 4));
		}
		return marks;
	}

	// The bot manager's tic starts by clearing the brains' thinking time,
	// so a time left standing shows that it did not run.
	static void MarkBotTic() { BotThinkCycles = 1; }
	static bool BotTicRan() { return BotThinkCycles == 0; }

	// The calls of the game ticker's own least versions, in order.
	static std::vector<std::string> Calls() { return StandInCalls(); }
};

TEST_F(TickerTest, ATicRunsItsStepsInOrder)
{
	InGame({0, 1, 2});
	multiplayer = true;
	players[0].userinfo.Reset();
	players[0].playerstate = EPlayerState::Gone;
	players[2].playerstate = EPlayerState::Enter;
	// The entering player's old body goes into the corpse queue; the map
	// has no start to put a new one on.
	AActor *body = MakePlayer(2, static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "body");
	const int slot = bodyqueslot;
	gamestate = Intermission;
	gameaction = EGameAction::LoadGamePlayDemo;
	TickerNameNonDemoFile();
	QueueNetCommand(0, 0);
	const std::string second = QueueNetCommand(1, 0);
	const std::string third = QueueNetCommand(2, 0);
	MarkBotTic();
	FPrintCapture printed;
	const int screenTics = WI_Screen.mTicCount;
	G_Ticker();
	EXPECT_TRUE(BotTicRan());
	// The slot that left is not fed.
	EXPECT_EQ(Said(printed.Text()), (std::vector<std::string>{second, third}));
	const std::vector<std::string> expected = {
	    // The player who left: the pawn's scripts stop, the disconnect
	    // scripts start and run at once.
	    ExpectCall("FBehavior::StaticStopMyScripts", nullptr),
	    ExpectCall("FBehavior::StaticStartTypedScripts", 14, nullptr, true, 0, true),
	    // The load finds no savegame and ends; the demo that follows is
	    // refused, as the file is none.
	};
	EXPECT_EQ(Calls(), expected);
	// Then the level-end screen's ticker.
	EXPECT_EQ(WI_Screen.mTicCount, screenTics + 1);
	EXPECT_FALSE(playeringame[0]);
	EXPECT_EQ(bodyqueslot, slot + 1);
	EXPECT_EQ(bodyque[slot % BODYQUESIZE].Get(), body);
	EXPECT_EQ(body->player, nullptr);
	bodyque[slot % BODYQUESIZE] = nullptr;
	bodyqueslot = slot;
	body->Destroy();
	players[0].userinfo = userinfo_t();
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

struct TickerActionCase
{
	const char *name;
	EGameAction pending;
	void (*arrange)();
	std::vector<std::string> calls;
	EGameAction after;
};

void TickerNoArrangement() {}

const TickerActionCase TickerActionCases[] = {
    {"new game next tic", EGameAction::NewGameNextTic, TickerNoArrangement, {}, EGameAction::NewGame},
    {"a level end outside a level", EGameAction::Completed, TickerNoArrangement, {}, EGameAction::Nothing},
    // The loads find no savegame ("savename" is empty): each ends the action.
    {"load then play the demo", EGameAction::LoadGamePlayDemo, TickerNameNonDemoFile, {}, EGameAction::Nothing},
    {"every load", EGameAction::LoadGameHideConsole, TickerNoArrangement, {}, EGameAction::Nothing},
    {"the autoload", EGameAction::AutoLoadGame, TickerNoArrangement, {}, EGameAction::Nothing},
    {"a demo", EGameAction::PlayDemo, TickerNameNonDemoFile, {}, EGameAction::Nothing},
    {"the automap key", EGameAction::ToggleMap, TickerNoArrangement, {"AM_ToggleMap()"}, EGameAction::Nothing},
    {"a save", EGameAction::SaveGame,
        [] {
	        savegamefile = "slot3.qvs";
	        savedescription = "before the door";
        },
        // Outside a level the save writes nothing.
        {}, EGameAction::Nothing},
    {"an autosave", EGameAction::AutoSave, TickerNoArrangement, {}, EGameAction::Nothing},
    {"a slideshow outside a level", EGameAction::Slideshow, TickerNoArrangement, {}, EGameAction::Nothing},
    {"a value past the last action", EGameAction(18), TickerNoArrangement, {}, EGameAction::Nothing},
    {"a negative value", EGameAction(-3), TickerNoArrangement, {}, EGameAction::Nothing},
};

class TickerActionTest : public TickerTest, public ::testing::WithParamInterface<TickerActionCase>
{
};

TEST_P(TickerActionTest, TheActionRunsItsWork)
{
	const TickerActionCase &c = GetParam();
	gamestate = FullConsole;
	gameaction = c.pending;
	c.arrange();
	MarkBotTic();
	G_Ticker();
	// The bot tic runs every tic, whatever the action.
	EXPECT_TRUE(BotTicRan());
	EXPECT_EQ(Calls(), c.calls);
	EXPECT_EQ(gameaction, c.after);
	if (c.pending == EGameAction::SaveGame)
	{
		EXPECT_EQ(savegamefile, "");
		EXPECT_EQ(savedescription, "");
	}
}

INSTANTIATE_TEST_SUITE_P(Actions, TickerActionTest, ::testing::ValuesIn(TickerActionCases),
    [](const ::testing::TestParamInfo<TickerActionCase> &info) {
	    std::string name = info.param.name;
	    for (char &c : name)
	    {
		    if (!isalnum(static_cast<unsigned char>(c)))
			    c = '_';
	    }
	    return name;
    });

TEST_F(TickerTest, AScreenshotTakesThePendingNameAndEmptiesIt)
{
	G_ScreenShot("shot7");
	EXPECT_EQ(gameaction, EGameAction::Screenshot);
	// Without a screen the shot is refused, which shows it was taken.
	FPrintCapture capture;
	G_Ticker();
	EXPECT_EQ(capture.Text(), "Could not create screenshot.\n");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(shotfile, "");
}

TEST_F(TickerTest, AScreenshotWaitsForTheActionPendingBeforeIt)
{
	// A slideshow outside a level is dropped by the ticker: it stands for
	// any action a command asked for in the tic before the key.
	gameaction = EGameAction::Slideshow;
	G_ScreenShot("shot8");
	EXPECT_EQ(gameaction, EGameAction::Slideshow);
	FPrintCapture capture;
	G_Ticker();
	EXPECT_EQ(capture.Text(), "Could not create screenshot.\n");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(shotfile, "");
	EXPECT_FALSE(G_ResumeDeferredScreenShot());
}

TEST_F(TickerTest, ARecordingStartsANewGameIntoItsOwnBuffer)
{
	gameaction = EGameAction::RecordDemo;
	newdemoname = "demos\\run";
	newdemomap = "MAP02";
	pendingmap = "NOSUCH";
	// The new game it starts finds no map here.
	try
	{
		G_Ticker();
		ADD_FAILURE() << "the new game found its map";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Could not find map NOSUCH\n");
	}
	gameaction = EGameAction::Nothing;
	EXPECT_EQ(demoname, "demos/run.lmp");
	EXPECT_TRUE(demorecording);
	EXPECT_FALSE(usergame);
	EXPECT_EQ(maxdemosize, 0x20000u);
	EXPECT_NE(demobuffer, nullptr);
	// The recording takes every fed tic: an unchanged command is one byte.
	const uint8_t *before = demo_p;
	InGame({0});
	G_Ticker();
	ASSERT_EQ(demo_p, before + 1);
	EXPECT_EQ(*before, DEM_EMPTYUSERCMD);
}

// A floor that moved since the last tic: the play tic's first step takes
// its height as the start of the tic, which shows that the play tic ran.
struct TickerPlayTicProbe
{
	sector_t Sector;
	DSectorPlaneInterpolation *Floor;

	TickerPlayTicProbe()
	{
		Sector.floorplane.set(0., 0., 1., 0.);
		Floor = static_cast<DSectorPlaneInterpolation *>(Sector.SetInterpolation(SLOT_FloorHeight, false));
		Sector.floorplane.D = -8.;
	}
	~TickerPlayTicProbe() { interpolator.ClearInterpolations(); }
	bool Ran() const { return Floor->oldheight == -8.; }
};

TEST_F(TickerTest, ASlideshowInALevelStartsTheMapsSequence)
{
	level_info_t info;
	info.SlideShow = "Slides";
	level_info_t *saved = level.info;
	level.info = &info;
	gamestate = InLevel;
	// The play tic holds while paused; only the ticker's own calls remain,
	// and the play tic's first step.
	auto *slides = new FIntermissionDescriptor;
	slides->mActionList.Push(new FIntermissionAction);
	SetIntermissionDescriptor(FName("Slides"), slides);
	paused = 1;
	gameaction = EGameAction::Slideshow;
	TickerPlayTicProbe probe;
	G_Ticker();
	level.info = saved;
	// The sequence returns to the level (state 2); the same tic ticks the
	// finale in place of the level.
	DIntermissionController *running = DIntermissionController::CurrentIntermission;
	ASSERT_NE(running, nullptr);
	EXPECT_EQ(running->mDescriptor, slides);
	EXPECT_EQ(running->mEndState, 2);
	ASSERT_NE(running->mCurrentScreen, nullptr);
	EXPECT_EQ(running->mCurrentScreen->mTicsElapsed, 1);
	EXPECT_EQ(gamestate, Finale);
	// Starting it silenced the level's sounds.
	const std::vector<std::string> expected = {ExpectCall("SN_StopAllSequences")};
	EXPECT_EQ(Calls(), expected);
	EXPECT_FALSE(probe.Ran());
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	F_EndFinale();
	DeinitIntermissions();
}

struct TickerStateCase
{
	int state;
	bool playTic;
	std::vector<std::string> tickers;
};

TEST_F(TickerTest, EachStateRunsItsOwnTicker)
{
	const TickerStateCase cases[] = {
	    // The play tic's first step shows it ran.
	    {InLevel, true, {"AM_Ticker()"}},
	    {TitleLevel, true, {}},
	    {Intermission, false, {}},
	    {Finale, false, {}},
	    {FullConsole, false, {}},
	    {HideConsole, false, {}},
	    {8, false, {}},
	};
	paused = 1;
	// The finale's ticker shows in the running page's count of tics.
	FIntermissionDescriptor page;
	page.mActionList.Push(new FIntermissionAction);
	for (const TickerStateCase &c : cases)
	{
		SCOPED_TRACE(c.state);
		DIntermissionScreen *screen = nullptr;
		if (c.state == Finale)
		{
			F_StartIntermission(&page, false, 0);
			screen = DIntermissionController::CurrentIntermission->mCurrentScreen;
		}
		HeardLog().Clear();
		gamestate = c.state;
		TickerPlayTicProbe probe;
		MarkBotTic();
		const int screenTics = WI_Screen.mTicCount;
		G_Ticker();
		EXPECT_TRUE(BotTicRan());
		// The level-end screen's ticker shows in its count of tics.
		EXPECT_EQ(WI_Screen.mTicCount - screenTics, c.state == Intermission ? 1 : 0);
		EXPECT_EQ(probe.Ran(), c.playTic);
		if (screen != nullptr)
		{
			EXPECT_EQ(screen->mTicsElapsed, 1);
		}
		EXPECT_EQ(Calls(), c.tickers);
		EXPECT_EQ(gamestate, c.state);
		if (screen != nullptr)
			F_EndFinale();
	}
}

class TickerCountingPage : public FTexture
{
public:
	int Unloads = 0;
	void Unload() override { Unloads++; }
	const uint8_t *GetColumn(unsigned int, const Span **) override { return nullptr; }
	const uint8_t *GetPixels() override { return nullptr; }
};

TEST_F(TickerTest, LeavingTheTitlePagesUnloadsThePage)
{
	TickerCountingPage page;
	FTexture *saved = Page;
	Page = &page;
	gamestate = DemoScreen;
	gameaction = EGameAction::FullConsole;
	G_Ticker();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(page.Unloads, 1);
	EXPECT_EQ(Page, nullptr);

	// A tic that stays in the demo screen keeps the page.
	Page = &page;
	gamestate = DemoScreen;
	PageTics = 100;
	G_Ticker();
	EXPECT_EQ(page.Unloads, 1);
	EXPECT_EQ(Page, &page);
	Page = saved;
}

TEST_F(TickerTest, LeavingAFinaleEndsIt)
{
	auto *finale = static_cast<DIntermissionController *>(RUNTIME_CLASS(DIntermissionController)->CreateNew());
	DIntermissionController::CurrentIntermission = finale;
	gamestate = Finale;
	gameaction = EGameAction::FullConsole;
	G_Ticker();
	EXPECT_EQ(DIntermissionController::CurrentIntermission, nullptr);
	EXPECT_TRUE(finale->ObjFlags & ObjDestroyed);
}

TEST_F(TickerTest, AFailingActionLeavesTheTicAtOnce)
{
	gamestate = Intermission;
	gameaction = EGameAction::LoadGamePlayDemo;
	// A demo file that is not there.
	defdemoname = "no/such/demo";
	EXPECT_THROW(G_Ticker(), CRecoverableError);
	EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(TickerTest, CommandsAreCopiedEveryTicAndNetCommandsRunOnNetworkTics)
{
	InGame({0, 1});
	ticdup = 2;
	for (int tic : {3, 4})
	{
		SCOPED_TRACE(tic);
		HeardLog().Clear();
		gametic = tic;
		const int buf = tic / 2;
		players[1].cmd.ucmd.buttons = 0x20;
		netcmds[1][buf].ucmd = {0x5, 10, 20, 30, 40, 50, 60};
		netcmds[1][buf].consistancy = 0x1234;
		const std::string first = QueueNetCommand(0, buf);
		const std::string second = QueueNetCommand(1, buf);
		MarkBotTic();
		FPrintCapture printed;
		G_Ticker();
		EXPECT_TRUE(BotTicRan());
		EXPECT_EQ(players[1].oldbuttons, 0x20u);
		EXPECT_EQ(players[1].cmd.ucmd.buttons, 0x5u);
		EXPECT_EQ(players[1].cmd.ucmd.upmove, 60);
		EXPECT_EQ(players[1].cmd.consistancy, 0x1234);
		std::vector<std::string> expected;
		if (tic % 2 == 0)
		{
			expected.push_back(first);
			expected.push_back(second);
		}
		EXPECT_EQ(Said(printed.Text()), expected);
		EXPECT_EQ(Calls(), std::vector<std::string>{});
	}
}

TEST_F(TickerTest, TheConsistencyValueFoldsThePawnWithTheSeeds)
{
	netgame = true;
	InGame({0});
	auto *pawnclass = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
	AActor *pawn = MakePlayer(0, pawnclass, "pawn");
	players[0].health = 100;
	const uint32_t seeds = FRandom::StaticSumSeeds();
	G_Ticker();
	EXPECT_EQ(uint16_t(consistancy[0][0]), uint16_t((seeds ^ 100) & 0xFFFF));

	pawn->angle = DAngle(90.);
	pawn->pos = {1.5, 0, 0};
	G_Ticker();
	EXPECT_EQ(uint16_t(consistancy[0][0]), uint16_t(((seeds + 0x40000000u + 385) ^ 100) & 0xFFFF));

	players[0].mo = nullptr;
	G_Ticker();
	EXPECT_EQ(uint16_t(consistancy[0][0]), uint16_t(seeds & 0xFFFF));
	pawn->Destroy();
}

TEST_F(TickerTest, AMismatchAfterTheFirstBufferIsMarked)
{
	netgame = true;
	InGame({0});
	ticdup = 1;
	// Within the first 36 tics nothing is compared.
	gametic = 36;
	consistancy[0][0] = 7;
	netcmds[0][0].consistancy = 8;
	G_Ticker();
	EXPECT_EQ(players[0].inconsistent, 0);

	gametic = 37;
	consistancy[0][1] = 7;
	netcmds[0][1].consistancy = 8;
	G_Ticker();
	EXPECT_EQ(players[0].inconsistent, 1);

	// A playing demo is never compared.
	players[0].inconsistent = 0;
	gametic = 38;
	consistancy[0][2] = 7;
	netcmds[0][2].consistancy = 8;
	demoplayback = true;
	uint8_t body[] = {DEM_EMPTYUSERCMD};
	demo_p = body;
	demobodyend = body + sizeof(body);
	G_Ticker();
	EXPECT_EQ(players[0].inconsistent, 0);
	EXPECT_EQ(consistancy[0][2], 7);
	demo_p = demobodyend = nullptr;
}

TEST_F(TickerTest, ABotsSlotIsNotComparedUntilTheBotIsGone)
{
	netgame = true;
	InGame({0});
	auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	players[0].Bot = bot;
	consistancy[0][0] = 7;
	G_Ticker();
	EXPECT_EQ(consistancy[0][0], 7);
	bot->Destroy();
	G_Ticker();
	EXPECT_NE(consistancy[0][0], 7);
	EXPECT_EQ(players[0].Bot, nullptr);
}

TEST_F(TickerTest, TheTurboWarningIsForMultiplayerOnly)
{
	float savedturbo = turbo;
	turbo = 200.f;
	InGame({0, 1});
	FBaseCVar *names[2];
	for (int i = 0; i < 2; i++)
	{
		names[i] = C_CreateCVar(nullptr, CVT_String, 0);
		names[i]->ForceSet(FBaseCVar::FromString(i == 0 ? "Steady" : "Speedy", CVT_String), CVT_String);
		players[i].userinfo.Insert(FName("name"), names[i]);
	}
	// Tic 288 is slot 1's turn: (288 >> 5) & 7 is 1.
	gametic = 288;
	netcmds[0][288 % 36].ucmd.forwardmove = 13000;
	netcmds[1][288 % 36].ucmd.forwardmove = 13000;
	{
		FPrintCapture capture;
		G_Ticker();
		EXPECT_EQ(capture.Text(), "");
	}
	multiplayer = true;
	{
		FPrintCapture capture;
		G_Ticker();
		EXPECT_EQ(capture.Text(), "Speedy is turbo!\n");
	}
	// Not at a multiple of 32.
	gametic = 289;
	netcmds[1][289 % 36].ucmd.forwardmove = 13000;
	{
		FPrintCapture capture;
		G_Ticker();
		EXPECT_EQ(capture.Text(), "");
	}
	for (int i = 0; i < 2; i++)
	{
		players[i].userinfo.Remove(FName("name"));
		delete names[i];
	}
	turbo = savedturbo;
}

struct TickerDemoCase
{
	const char *name;
	std::vector<uint8_t> body;
	std::vector<std::string> said; // the chat marks its net commands print
	int16_t forwardmove;  // of the tic read
	bool slot3ingame;
	bool playing;        // playback goes on
};

TEST_F(TickerTest, ADemoTicIsReadFromTheBody)
{
	const TickerDemoCase cases[] = {
	    {"a packed command", {DEM_USERCMD, 0x08, 0x01, 0x00}, {}, 256, true, true},
	    {"the same command", {DEM_EMPTYUSERCMD, DEM_USERCMD, 0x08, 0x01, 0x00}, {}, 5, true, true},
	    {"a player leaves", {DEM_DROPPLAYER, 3, DEM_EMPTYUSERCMD}, {}, 5, false, true},
	    {"no such player", {DEM_DROPPLAYER, 9, DEM_EMPTYUSERCMD}, {}, 5, true, true},
	    {"a net command", {DEM_SAY, 0, 's', 'a', 'y', '0', 0, DEM_EMPTYUSERCMD}, {"say0"}, 5, true, true},
	    // A file cut inside a command ends playback as its end does.
	    {"a net command cut off", {DEM_ADDBOT, 4, 'b', 0, 0, 0}, {}, 5, true, false},
	    {"a command string cut off", {DEM_ADDBOT, 4, 'b'}, {}, 5, true, false},
	    {"a packed command cut off", {DEM_USERCMD, 0x08, 0x01}, {}, 5, true, false},
	    {"packed buttons cut off", {DEM_USERCMD, 0x01, 0x80, 0x80}, {}, 5, true, false},
	    {"all packed buttons", {DEM_USERCMD, 0x09, 0x80, 0x80, 0x80, 0x01, 0x00, 0x07}, {}, 7, true, true},
	    // Nothing after the stop is read: ending playback frees the body.
	    {"a stop", {DEM_STOP, DEM_USERCMD, 0x08, 0x01, 0x00}, {}, 5, true, false},
	    {"the body's end", {}, {}, 5, true, false},
	    {"a leaving player cut off", {DEM_DROPPLAYER}, {}, 5, true, false},
	};
	for (const TickerDemoCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		ticcmd_t cmd = {};
		cmd.ucmd.forwardmove = 5;
		playeringame[3] = true;
		demoplayback = true;
		std::vector<uint8_t> body = c.body;
		demo_p = body.data();
		demobodyend = body.data() + body.size();
		HeardLog().Clear();
		players[0].userinfo.Reset();
		FPrintCapture printed;
		G_ReadDemoTiccmd(&cmd, 0);
		EXPECT_EQ(cmd.ucmd.forwardmove, c.forwardmove);
		// The end of a playback keeps only player 0 in the game.
		EXPECT_EQ(playeringame[3], c.slot3ingame && c.playing);
		EXPECT_EQ(demoplayback, c.playing);
		EXPECT_EQ(Said(printed.Text()), c.said);
		EXPECT_EQ(Calls(), std::vector<std::string>{});
		demo_p = demobodyend = nullptr;
	}
	playeringame[3] = false;
}

TEST_F(TickerTest, APlayingDemoFeedsThePlayerInPlaceOfTheNetwork)
{
	InGame({0});
	demoplayback = true;
	netcmds[0][0].ucmd.forwardmove = 99;
	players[0].cmd.ucmd.forwardmove = 5;
	uint8_t body[] = {DEM_USERCMD, 0x08, 0x00, 0x40};
	demo_p = body;
	demobodyend = body + sizeof(body);
	G_Ticker();
	EXPECT_EQ(players[0].cmd.ucmd.forwardmove, 0x40);
	demo_p = demobodyend = nullptr;
}

TEST_F(TickerTest, ToggleFullscreenIsAskedOnceAsACommand)
{
	const bool saved = fullscreen;
	ToggleFullscreen = true;
	G_Ticker();
	EXPECT_FALSE(ToggleFullscreen);
	EXPECT_EQ(bool(fullscreen), !saved);
	G_Ticker();
	EXPECT_EQ(bool(fullscreen), !saved);
	fullscreen = saved;
}

// The values at program start: every flag false, every string empty, the
// skills -1 and precaching on. Ends the process, with status 1 and the
// names of what does not hold when anything does not.
[[noreturn]] void TickerGlobalsCheck()
{
	const struct
	{
		const char *name;
		bool holds;
	} checks[] = {
	    {"gamestate", gamestate == Startup},
	    {"gameaction", gameaction == EGameAction::Nothing},
	    {"NextSkill", NextSkill == -1},
	    {"pendingskill", pendingskill == -1},
	    {"precache", precache},
	    {"consoleplayer", consoleplayer == 0},
	    {"paused", paused == 0},
	    {"bodyqueslot", bodyqueslot == 0},
	    {"flags", !netgame && !multiplayer && !multiplayernext && !usergame && !insave && !savegamerestore &&
	                  !pauseext && !viewactive && !demoplayback && !demorecording && !ToggleFullscreen && !sendpause &&
	                  !sendsave && !sendturn180 && !SendLand && !singledemo && !timingdemo && !noblit && !nodrawers},
	    {"items", SendItemUse == nullptr && SendItemDrop == nullptr},
	    {"strings", pendingmap.IsEmpty() && shotfile.IsEmpty() && BackupSaveName.IsEmpty() && savegamefile.IsEmpty() &&
	                    savedescription.IsEmpty() && savename.IsEmpty() && demoname.IsEmpty() &&
	                    newdemoname.IsEmpty() && newdemomap.IsEmpty()},
	};
	bool all = true;
	for (const auto &check : checks)
	{
		if (!check.holds)
		{
			fprintf(stderr, "%s\n", check.name);
			all = false;
		}
	}
	_exit(all ? 0 : 1);
}

// Seen from a fresh run of this program that runs nothing but the check.
TEST(TickerGlobalsTest, TheGameFlowGlobalsStartEmpty)
{
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(TickerGlobalsCheck(), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style);
	static_assert(sizeof(consistancy) == sizeof(int16_t) * 8 * 36);
	static_assert(sizeof(bodyque) / sizeof(bodyque[0]) == 32);
}

} // namespace
