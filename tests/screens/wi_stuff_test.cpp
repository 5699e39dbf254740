// The level-end statistics screen's stages tic by tic: the counters of a
// single-player, cooperative and deathmatch table with their sounds, the
// buttons that complete and leave them, the next location with its
// blinking pointer, the wait to leave and what overrides it, the music of
// the first tic, and the end through G_WorldDone and the bot manager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "resourcefiles/gamenames.h"
#include "screens/wi_background.h"
#include "screens/wi_stuff.h"
#include "sound/s_sound.h"
#include "support/music_requests.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "video/v_palette.h"
#include "video/gi.h"

// The fixture sets deathmatch and wi_autoadvance directly and reads *deathmatch to save it, so
// these cvars must be visible here.
EXTERN_CVAR(Int, deathmatch)
EXTERN_CVAR(Int, wi_autoadvance)
EXTERN_CVAR(Bool, wi_noautostartmap)

namespace
{

// Every sound the screen is expected to start; SetUp makes each playable in the harness so that
// Heard can count its starts.
const char *const ScreenSounds[] = {"intermission/tick", "intermission/nextstage", "intermission/paststats",
    "intermission/cooptotal", "intermission/pastcoopstats", "intermission/pastdmstats"};

// Saves the globals the screen reads (game info, level infos, players, network and cvars), sets a
// known single-player game in SetUp and restores them in TearDown.
class WiStuffTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		// Saving comes before any change, so TearDown puts back what the program had and not a
		// value from an earlier test.
		SavedGameInfo = gameinfo;
		SavedInfos = wadlevelinfos;
		// Cleared so that only MAP01 and MAP02 have level information; a next map such as
		// "NOWHERE" then has none.
		wadlevelinfos.Clear();
		SavedMultiplayer = multiplayer;
		SavedAction = gameaction;
		SavedDeathmatch = *deathmatch;
		SavedConsolePlayer = consoleplayer;
		SavedArbitrator = Net_Arbitrator;
		for (int i = 0; i < MAXPLAYERS; i++)
			SavedInGame[i] = playeringame[i];
		gameinfo.gametype = GAME_Yelk;
		gameinfo.flags = GI_MAPxx;
		// The counter is on, so values count up tic by tic;
		// WithoutTheCounterTheTableFillsInFivePauses turns it off.
		gameinfo.intermissioncounter = true;
		// The game's music and order 3 are what TheFirstTicStartsTheMusic expects when neither the
		// level nor its destination names any.
		gameinfo.intermissionMusic = "GAMEINTER";
		gameinfo.intermissionOrder = 3;
		multiplayer = false;
		deathmatch = 0;
		// No auto-advance, so the screen only moves on for buttons, except in the tests that set
		// it.
		wi_autoadvance = 0;
		consoleplayer = 0;
		Net_Arbitrator = 0;
		gameaction = EGameAction::Nothing;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			// Only player 0 is in the game. Commands and oldbuttons are cleared because a press is
			// a button not held on the tic before, so a button still held from an earlier test
			// would not count as a press.
			playeringame[i] = i == 0;
			players[i].cmd = {};
			players[i].oldbuttons = 0;
			players[i].Bot = nullptr;
			players[i].userinfo.Reset();
		}
		// With MAP02 known as the next map, the screen shows the next-location stage after the
		// statistics.
		Level("MAP01");
		Level("MAP02");
		Results = {};
		Results.current = "MAP01";
		Results.next = "MAP02";
		for (const char *name : ScreenSounds)
			Sound.Playable({name});
	}

	void TearDown() override
	{
		// Stage 2 is where the tests find an ended screen. The backdrop that WI_Start allocates is
		// freed, and mResults is cleared because it points into this fixture's Results, which dies
		// with the fixture.
		WI_Screen.mStage = 2;
		delete WI_Screen.mBackdrop;
		WI_Screen.mBackdrop = nullptr;
		WI_Screen.mResults = nullptr;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = SavedInGame[i];
			players[i].cmd = {};
			players[i].oldbuttons = 0;
			// The players' bot pointers are cleared before the bots themselves are destroyed.
			players[i].Bot = nullptr;
		}
		for (DBot *bot : Bots)
			bot->Destroy();
		gameinfo = SavedGameInfo;
		wadlevelinfos = SavedInfos;
		multiplayer = SavedMultiplayer;
		gameaction = SavedAction;
		deathmatch = SavedDeathmatch;
		wi_autoadvance = 0;
		consoleplayer = SavedConsolePlayer;
		Net_Arbitrator = SavedArbitrator;
	}

	static level_info_t &Level(const char *map)
	{
		// Reserve(1) appends one default entry and returns its index, so each call adds a level
		// with only its map name set.
		level_info_t &info = wadlevelinfos[wadlevelinfos.Reserve(1)];
		info.MapName = map;
		return info;
	}

	void Players(int count)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			playeringame[i] = i < count;
		// With more than one player the screen uses the network table (mNetStage); one player uses
		// the solo table (mSoloStage).
		multiplayer = count > 1;
	}

	void MakeBot(int player)
	{
		// The new bot is kept in Bots so TearDown destroys it. Setting players[player].Bot marks
		// that slot as a bot, which need not press to leave.
		auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
		Bots.push_back(bot);
		players[player].Bot = bot;
	}

	// One tic with the players' buttons as given (a press is a button
	// that was not held the tic before).
	void Tic(std::vector<int> pressing = {})
	{
		// Every player's buttons are cleared each tic. A player left out of pressing therefore
		// releases, and the same player listed on two tics in a row is holding, not pressing
		// again.
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].cmd.ucmd.buttons = 0;
		for (int p : pressing)
			players[p].cmd.ucmd.buttons = BT_USE;
		// One call is one tic of the screen.
		WI_Ticker();
	}
	// Tics until the condition holds; the tics it took, or -1 past limit.
	template<class F>
	int TicsUntil(F done, int limit = 2000)
	{
		// Counting starts at 1, so the result includes the tic that made the condition true; a
		// condition met on the tenth tic returns 10.
		for (int i = 1; i <= limit; i++)
		{
			Tic();
			if (done())
				return i;
		}
		return -1;
	}

	// Counts the starts of the named sound recorded by the harness since the last ForgetSounds.
	size_t Heard(const char *name) { return Sound.CountSounds(S_FindSound(name)); }

	static FIntermissionScreen &Screen() { return WI_Screen; }

	FSoundHarness Sound;
	wbstartstruct_t Results;
	std::vector<DBot *> Bots;
	gameinfo_t SavedGameInfo;
	TArray<level_info_t> SavedInfos;
	bool SavedMultiplayer = false;
	EGameAction SavedAction = EGameAction::Nothing;
	int SavedDeathmatch = 0, SavedConsolePlayer = 0, SavedArbitrator = 0;
	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(WiStuffTest, StartingASinglePlayerScreen)
{
	Results.pnum = 0;
	V_SetBlend(10, 20, 30, 40);
	WI_Start(&Results);
	EXPECT_EQ(Screen().mStage, 0);
	EXPECT_EQ(Screen().mSoloStage, 1);
	// The screen pauses 35 tics before the first counter.
	EXPECT_EQ(Screen().mPauseTics, 35);
	// -1 means not yet shown; the counters start from it.
	EXPECT_EQ(Screen().mShownKills[0], -1);
	EXPECT_EQ(Screen().mShownTime, -1);
	EXPECT_EQ(Screen().mShownPar, -1);
	EXPECT_EQ(Screen().mResults, &Results);
	EXPECT_EQ(Screen().mPlayerResults[3], &Results.plyr[3]);
	ASSERT_NE(Screen().mBackdrop, nullptr);
	EXPECT_EQ(gameaction, EGameAction::Nothing) << "the screen does not end at once";
}

TEST_F(WiStuffTest, SinglePlayerKillsCountUpWithTicks)
{
	Results.plyr[0].skills = 10;
	Results.maxkills = 10;
	WI_Start(&Results);
	// The first pause: 35 tics of nothing shown.
	for (int i = 0; i < 35; i++)
		Tic();
	// After 35 tics the pause is over and the kills stage begins, with nothing shown yet.
	EXPECT_EQ(Screen().mSoloStage, 2);
	EXPECT_EQ(Screen().mShownKills[0], -1);
	// Forgetting the sounds here makes the counts below cover only the kills stage.
	Sound.ForgetSounds();
	std::vector<int> shown;
	std::vector<int> tickAt;
	for (int i = 0; i < 6; i++)
	{
		const size_t before = Heard("intermission/tick");
		Tic();
		shown.push_back(Screen().mShownKills[0]);
		if (Heard("intermission/tick") > before)
			tickAt.push_back(Screen().mTicCount);
	}
	// Kills go up 2 a tic from -1, giving 1, 3, 5, 7 and 9; the next step, 11, is clamped to the
	// 10 kills.
	EXPECT_EQ(shown, (std::vector<int>{1, 3, 5, 7, 9, 10}));
	// The screen's own count of tics, not the stage's, times the tick.
	for (int tic : tickAt)
		EXPECT_EQ(tic % 4, 0) << tic;
	// The tick plays only when mTicCount is a multiple of 4, so of tics 36 to 41 only 36 and 40
	// play it.
	EXPECT_EQ(tickAt.size(), 2u); // tics 36 to 41 hold 36 and 40
	// Reaching the final value plays nextstage once and moves on to stage 3.
	EXPECT_EQ(Heard("intermission/nextstage"), 1u);
	EXPECT_EQ(Screen().mSoloStage, 3);
	for (const FSoundStart &s : Sound.Sounds())
	{
		// Every sound of the screen uses channel 34 at full volume with no attenuation.
		EXPECT_EQ(s.Channel, 34);
		EXPECT_EQ(s.Volume, 1.f);
		EXPECT_EQ(s.Attenuation, 0.f);
	}
}

TEST_F(WiStuffTest, WithoutTheCounterTheTableFillsInFivePauses)
{
	gameinfo.intermissioncounter = false;
	Results.plyr[0].skills = 4;
	Results.plyr[0].stime = 3500;
	Results.partime = 0;
	WI_Start(&Results);
	// Five 35-tic pauses, plus one tic for each of the four values, which appear whole with a
	// nextstage each and no tick.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mSoloStage == 10; }), 5 * 35 + 4);
	EXPECT_EQ(Screen().mShownKills[0], 4);
	// 3500 tics show as 98 seconds, by the conversion checked in the next test.
	EXPECT_EQ(Screen().mShownTime, 98);
	EXPECT_EQ(Screen().mShownPar, 0) << "a par of 0 is still shown";
	EXPECT_EQ(Heard("intermission/nextstage"), 4u);
	EXPECT_EQ(Heard("intermission/tick"), 0u);
}

TEST_F(WiStuffTest, TimesAddThreeATicAndConvertToSeconds)
{
	const struct
	{
		int tics, seconds;
	} conversions[] = {{0, 0}, {35, 0}, {36, 1}, {3500, 98}, {350000, 9800}, {0x7fffffff, 60129542}};
	for (const auto &c : conversions)
	{
		SCOPED_TRACE(c.tics);
		Results.plyr[0].stime = c.tics;
		Results.totaltime = c.tics;
		Results.partime = 35 * 7;
		WI_Start(&Results);
		// A button on the first tic shows the final values at once.
		Tic({0}); // a button shows the final values
		EXPECT_EQ(Screen().mShownTime, c.seconds);
		EXPECT_EQ(Screen().mShownTotalTime, c.seconds);
		EXPECT_EQ(Screen().mShownPar, 7);
		// Releasing the button makes the press in the next round a new one.
		Tic();
	}

	Results.plyr[0].stime = 35 * 40; // 39 seconds
	Results.totaltime = 35 * 40;
	Results.partime = 35 * 5;
	WI_Start(&Results);
	// Once the time stage is reached, both times count up 3 a tic from -1: first 2, then 5.
	ASSERT_GT(TicsUntil([] { return WI_Screen.mSoloStage == 8; }), 0);
	Tic();
	EXPECT_EQ(Screen().mShownTime, 2);
	EXPECT_EQ(Screen().mShownPar, 2);
	Tic();
	EXPECT_EQ(Screen().mShownTime, 5);
	EXPECT_EQ(Screen().mShownPar, 5);
	// From 5, eleven steps of 3 reach 38 and the twelfth is clamped to 39. The par of 5 is already
	// reached and stays.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mSoloStage == 9; }), 12);
	EXPECT_EQ(Screen().mShownTime, 39);
	EXPECT_EQ(Screen().mShownTotalTime, 39);
}

TEST_F(WiStuffTest, ButtonsCompleteThenLeaveThroughTheNextLocation)
{
	Results.plyr[0].skills = 50;
	WI_Start(&Results);
	Tic();
	// There is no kill total, so the press completes every counter at once: stage 10, with all 50
	// kills shown.
	Tic({0});
	EXPECT_EQ(Screen().mSoloStage, 10);
	EXPECT_EQ(Screen().mShownKills[0], 50);
	EXPECT_EQ(Heard("intermission/nextstage"), 1u);
	// Holding the button is no new press.
	Tic({0});
	EXPECT_EQ(Screen().mStage, 0);
	Tic();
	// A release and a new press leave the statistics for the next location, with a 140-tic
	// countdown.
	Tic({0});
	EXPECT_EQ(Heard("intermission/paststats"), 1u);
	EXPECT_EQ(Screen().mStage, 1);
	EXPECT_EQ(Screen().mCountdown, 140);

	// The pointer blinks with the countdown.
	std::string blink;
	for (int i = 0; i < 40; i++)
	{
		Tic();
		blink += Screen().mPointerOn ? '1' : '0';
	}
	// Countdown 139 to 100: mod 32 below 20 is on.
	std::string expected;
	for (int c = 139; c >= 100; c--)
		expected += (c % 32) < 20 ? '1' : '0';
	EXPECT_EQ(blink, expected);

	// A button cuts it short; then 10 tics to leave.
	Tic({0});
	EXPECT_EQ(Screen().mStage, -1);
	EXPECT_EQ(Screen().mCountdown, 10);
	// After the 10-tic countdown the screen ends through G_WorldDone: gameaction becomes WorldDone
	// and the backdrop is freed.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mStage == 2; }), 10);
	EXPECT_EQ(gameaction, EGameAction::WorldDone);
	EXPECT_EQ(Screen().mBackdrop, nullptr);
}

TEST_F(WiStuffTest, WithoutNextLevelInformationTheScreenLeavesAfterTheStatistics)
{
	// "NOWHERE" has no level information, so the second press skips the next-location stage and
	// ends the screen at once.
	Results.next = "NOWHERE";
	WI_Start(&Results);
	Tic({0});
	Tic();
	Tic({0});
	EXPECT_EQ(Screen().mStage, 2);
	EXPECT_EQ(gameaction, EGameAction::WorldDone);
}

TEST_F(WiStuffTest, WaitingToLeaveAndWhatOverridesIt)
{
	const struct
	{
		const char *name;
		bool playerWaits;
		int autoadvance;
		bool leaves;
	} cases[] = {
	    {"nobody waits", false, 0, true},
	    {"a player's user information waits", true, 0, false},
	    {"auto-advance overrides the wait", true, 10, true},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameaction = EGameAction::Nothing;
		wi_autoadvance = c.autoadvance;
		(*players[0].userinfo.CheckKey(NAME_Wi_NoAutostartMap))->ForceSet(UCVarValue{c.playerWaits}, CVT_Bool);
		// The round before may have ended with the button held, so it is released here to make the
		// next press count.
		players[0].oldbuttons = 0;
		WI_Start(&Results);
		Tic({0});
		Tic();
		Tic({0});
		ASSERT_EQ(Screen().mStage, 1);
		// The next-location countdown ends, then the 400-tic limit gives the wait a chance to hold
		// the screen at stage -1.
		ASSERT_GT(TicsUntil([] { return WI_Screen.mStage == -1; }), 0);
		const int left = TicsUntil([] { return WI_Screen.mStage == 2; }, 400);
		EXPECT_EQ(left > 0, c.leaves) << left;
		if (c.autoadvance > 0)
		{
			// With auto-advance, the wait ends at 350 tics and the 10-tic countdown follows, which
			// gives 360.
			EXPECT_EQ(Screen().mTicCount, 360) << "counts down once 350 tics have passed";
		}
		// A button always leaves.
		if (!c.leaves)
		{
			Tic({0});
			EXPECT_EQ(Screen().mStage, 2);
		}
		EXPECT_EQ(gameaction, EGameAction::WorldDone);
	}
	(*players[0].userinfo.CheckKey(NAME_Wi_NoAutostartMap))->ForceSet(UCVarValue{false}, CVT_Bool);
}

TEST_F(WiStuffTest, CooperativeCountersAndReadiness)
{
	Players(3);
	// Player 2 is a bot and has 0 kills.
	MakeBot(2);
	Results.plyr[0].skills = 4;
	Results.plyr[1].skills = 3;
	Results.plyr[2].skills = 0;
	Results.plyr[0].sitems = 2;
	Results.plyr[1].ssecret = 1;
	WI_Start(&Results);
	EXPECT_EQ(Screen().mShowFrags, 0);
	EXPECT_EQ(Screen().mNetStage, 1);
	for (int i = 0; i < 35; i++)
		Tic();
	ASSERT_EQ(Screen().mNetStage, 2);
	// +2 a tic; 4 lands exactly on tic 2 and still runs, so the stage ends
	// on tic 3.
	Tic();
	EXPECT_EQ(Screen().mShownKills[0], 2);
	EXPECT_EQ(Screen().mShownKills[1], 2);
	// For the bot, -1 + 2 = 1 is clamped to its 0 kills.
	EXPECT_EQ(Screen().mShownKills[2], 0);
	Tic();
	EXPECT_EQ(Screen().mShownKills[0], 4);
	EXPECT_EQ(Screen().mShownKills[1], 3);
	EXPECT_EQ(Screen().mNetStage, 2);
	Tic();
	EXPECT_EQ(Screen().mNetStage, 3);
	EXPECT_EQ(Heard("intermission/nextstage"), 1u);
	// Without frags the secrets jump past the frag count and its pause.
	ASSERT_GT(TicsUntil([] { return WI_Screen.mNetStage == 6; }), 0);
	ASSERT_GT(TicsUntil([] { return WI_Screen.mNetStage != 6; }), 0);
	EXPECT_EQ(Screen().mNetStage, 9);
	// Without frags there is no frag stage, so cooptotal never plays.
	EXPECT_EQ(Heard("intermission/cooptotal"), 0u);

	// One button completes, the next leaves only when every human pressed.
	WI_Start(&Results);
	Tic({0});
	EXPECT_EQ(Screen().mNetStage, 10);
	EXPECT_EQ(Screen().mShownKills[0], 4);
	Tic();
	Tic({0});
	EXPECT_EQ(Screen().mStage, 0) << "player 1 has not pressed";
	Tic({1});
	EXPECT_EQ(Screen().mStage, 1) << "the bot need not press";
	EXPECT_EQ(Heard("intermission/pastcoopstats"), 1u);
}

TEST_F(WiStuffTest, CooperativeFragsCountOnePerTic)
{
	Players(2);
	Results.plyr[0].frags[1] = 3;
	Results.plyr[0].frags[0] = 1; // a suicide
	WI_Start(&Results);
	EXPECT_EQ(Screen().mShowFrags, 1);
	// Player 0's frags are 3 on player 1 less 1 suicide, which gives 2. Any frags turn on the frag
	// column.
	EXPECT_EQ(Screen().FragSum(0), 2);
	ASSERT_GT(TicsUntil([] { return WI_Screen.mNetStage == 8; }), 0);
	Tic();
	EXPECT_EQ(Screen().mShownFrags[0], 1);
	// One frag a tic; the second tic reaches the sum of 2, plays cooptotal and moves on to stage
	// 9.
	Tic();
	EXPECT_EQ(Screen().mShownFrags[0], 2);
	EXPECT_EQ(Screen().mNetStage, 9);
	EXPECT_EQ(Heard("intermission/cooptotal"), 1u);
}

TEST_F(WiStuffTest, AutoAdvanceCompletesAndMovesOnInOneTic)
{
	Players(2);
	wi_autoadvance = 10;
	Results.plyr[0].skills = 5000;
	WI_Start(&Results);
	// The wait ends at 350 tics. On tic 351 all 5000 kills appear and the screen passes to the
	// next location in that same tic, with one pastcoopstats.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mStage != 0; }), 351);
	EXPECT_EQ(Screen().mShownKills[0], 5000);
	EXPECT_EQ(Heard("intermission/pastcoopstats"), 1u);
}

TEST_F(WiStuffTest, DeathmatchFragsThenDeathsAndTheBotsGo)
{
	Players(2);
	deathmatch = 1;
	Results.plyr[0].frags[1] = 3;
	Results.plyr[0].fragcount = 3;
	Results.plyr[1].frags[0] = 1;
	Results.plyr[1].frags[1] = 1;
	Results.plyr[1].fragcount = 0;
	WI_Start(&Results);
	// A player's deaths are their column of frags over all players. Player 0 has plyr[0].frags[0]
	// 0 + plyr[1].frags[0] 1 = 1, and player 1 has 3 + 1 = 4.
	EXPECT_EQ(Screen().mPlayerDeaths[0], 1);
	EXPECT_EQ(Screen().mPlayerDeaths[1], 4);
	// Total frags add the fragcounts (3 + 0); total deaths add the deaths (1 + 4).
	EXPECT_EQ(Screen().mTotalFrags, 3);
	EXPECT_EQ(Screen().mTotalDeaths, 5);
	EXPECT_EQ(Screen().mPauseTics, 35);
	ASSERT_GT(TicsUntil([] { return WI_Screen.mNetStage == 2; }), 0);
	Tic();
	EXPECT_EQ(Screen().mShownFrags[0], 2);
	Tic();
	// Reaching player 0's fragcount of 3 ends the frag stage.
	EXPECT_EQ(Screen().mShownFrags[0], 3);
	EXPECT_EQ(Screen().mNetStage, 3);
	ASSERT_GT(TicsUntil([] { return WI_Screen.mNetStage == 4; }), 0);
	// Deaths take 3 tics to reach player 1's 4.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mNetStage == 5; }), 3);
	EXPECT_EQ(Screen().mShownDeaths[1], 4);

	WI_Start(&Results);
	Tic({0});
	// A button completes the deathmatch table at stage 6, with every death shown.
	EXPECT_EQ(Screen().mNetStage, 6);
	EXPECT_EQ(Screen().mShownDeaths[1], 4);
	Tic();
	// Both human players press together, which leaves the statistics.
	Tic({0, 1});
	EXPECT_EQ(Heard("intermission/pastdmstats"), 1u);
	ASSERT_EQ(Screen().mStage, 1);
	bglobal.BotCount = 2;
	bglobal.WantedBots = 3;
	consoleplayer = 1; // not the arbitrator: the wanted list goes too
	Tic();
	Tic({0});
	// Ending the screen clears the bot count and, because player 1 is not the arbitrator
	// (Net_Arbitrator is 0), the wanted bots as well.
	EXPECT_EQ(TicsUntil([] { return WI_Screen.mStage == 2; }), 10);
	EXPECT_EQ(bglobal.BotCount, 0);
	EXPECT_EQ(bglobal.WantedBots, 0);
	EXPECT_EQ(gameaction, EGameAction::WorldDone);
	// The bot manager's counts are not saved by the fixture, so they are zeroed here.
	bglobal.BotCount = bglobal.WantedBots = 0;
}

TEST_F(WiStuffTest, TheFirstTicStartsTheMusic)
{
	const struct
	{
		bool perDestination, own;
		const char *music;
		int order;
	} cases[] = {
	    {true, true, "TODEST", 2},
	    {false, true, "OWNINTER", 5},
	    {false, false, "GAMEINTER", 3},
	};
	FMusicRequests requests({"TODEST", "OWNINTER", "GAMEINTER"});
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.music);
		// MAP01 is Results.current, the level being left.
		level_info_t *info = FindLevelInfo("MAP01", false);
		info->MapInterMusic.Clear();
		if (c.perDestination)
			info->MapInterMusic[FName("MAP02")] = {"TODEST", 2};
		info->InterMusic = c.own ? "OWNINTER" : "";
		info->InterMusicOrder = 5;
		WI_Start(&Results);
		// The music is stopped and any pending request taken, so that only the change made by the
		// first tic is seen.
		S_StopMusic(true);
		requests.TakeChange();
		Tic();
		EXPECT_TRUE(requests.TakeChange());
		EXPECT_EQ(requests.Name(), c.music);
		EXPECT_EQ(requests.Order(), c.order);
		EXPECT_TRUE(requests.Looping());
		Tic();
		EXPECT_FALSE(requests.TakeChange()) << "only the first tic";
	}
}

} // namespace
