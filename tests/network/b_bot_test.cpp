// What the bots notice of the world each tic, and the observer mode of the
// bot manager's tic.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "core/standinlog.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "combat/p_sight.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/print_capture.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"

namespace
{

// Fixture for the bots' per-tic noticing. Player slot 1 gets a pawn and a DBot brain, and a
// monster class is prepared whose defaults mark it a monster, so every spawned copy starts as a
// monster.
class BotTickTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// One open room, wide enough for the noticing distance.
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 1024;
		// The room spans -300 to 724 on each axis. The farthest case puts a monster at -250 + 763
		// = 513, so every case stays inside the room.
		desc.originx = desc.originy = -300;
		LoadLevel(desc);
		playeringame[1] = true;
		Pawn = PlayerBody(-250, -136, 1);
		Brain = new DBot();
		Brain->player = &players[1];
		players[1].Bot = Brain;
		Monster = Class("BotTickMonster");
		Defaults(Monster)->flags3 |= MF3_ISMONSTER;
		Defaults(Monster)->health = 50;
	}

	void TearDown() override
	{
		players[1].Bot = nullptr;
		// Guarded because the removal test below has already destroyed the brain.
		if (!(Brain->ObjFlags & ObjDestroyed))
			Brain->Destroy();
		playeringame[1] = false;
		playeringame[2] = false;
		TickTest::TearDown();
	}

	AActor *Pawn = nullptr;
	DBot *Brain = nullptr;
	PClassActor *Monster = nullptr;
};

TEST_F(BotTickTest, ANearVisibleMonsterBecomesTheEnemy)
{
	struct Case
	{
		double distance;
		bool enemy;
	};
	const Case cases[] = {
	    {100, true},
	    {762.9, true},
	    {762.939453125, false}, // the bound itself is too far
	    {763, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.distance);
		// Cleared each round so an enemy from the previous case cannot satisfy the check.
		Brain->enemy = nullptr;
		AActor *mo = Spawn(Monster, Pawn->pos.X + c.distance, Pawn->pos.Y);
		// A normal style at full alpha keeps the sight check from rolling for invisibility, so the
		// result depends on distance alone.
		mo->RenderStyle = FRenderStyle(STYLE_Normal);
		mo->Alpha = 1;
		bglobal.BotTick(mo);
		EXPECT_EQ(Brain->enemy == mo, c.enemy);
		// BotTick must reset the Thinking flag after the bots look, or later random draws would
		// stay on the bots' stream.
		EXPECT_FALSE(bglobal.Thinking) << "cleared once the bots have looked";
		mo->Destroy();
	}
}

TEST_F(BotTickTest, AnInvisibleMonsterIsRolledForOnTheBotsOwnStream)
{
	// The sight check draws from the bots' stream while they look, so the
	// play simulation's own stream is left alone.
	AActor *mo = Spawn(Monster, Pawn->pos.X + 100, Pawn->pos.Y);
	mo->RenderStyle = FRenderStyle(STYLE_Normal);
	mo->Alpha = 1;
	// Forces the sight check to roll for invisibility, which is the draw being counted.
	mo->renderflags |= RF_INVISIBLE;
	FRandom *bots = FRandom::StaticFindRNG("BotCheckSight");
	FRandom *play = FRandom::StaticFindRNG("CheckSight");
	ASSERT_NE(bots, nullptr);
	ASSERT_NE(play, nullptr);
	FStreamTwin botTwin(*bots, 3);
	FStreamTwin playTwin(*play, 3);
	bglobal.BotTick(mo);
	// Skipping one twin byte lines the twin up with the single roll BotTick should have used. The
	// bots' next draw then matches the twin's second byte, while the play stream's next draw must
	// match its twin's first byte.
	botTwin.Byte();
	EXPECT_EQ((*bots)(), botTwin.Byte()) << "one roll on the bots' stream";
	EXPECT_EQ((*play)(), playTwin.Byte()) << "none on the play's";
}

TEST_F(BotTickTest, AnotherPlayersBodyIsAnEnemyAtAnyDistance)
{
	// In a cooperative game the players are one side.
	deathmatch = 1;
	// A body of player 2 far beyond the noticing distance.
	playeringame[2] = true;
	// The body stands at x 700, which is 950 units from the pawn and well past the 762.9 limit
	// that applies to monsters.
	AActor *other = PlayerBody(700, -136, 2);
	other->flags3 |= MF3_ISMONSTER;
	other->health = 100;
	bglobal.BotTick(other);
	EXPECT_EQ(Brain->enemy, other);

	// With an enemy already, a far player body is not taken.
	AActor *third = Spawn(Monster, 700, -136);
	// A monster-class actor is given player 2's slot. Because the brain already has an enemy, this
	// far player is not taken.
	third->player = &players[2];
	Brain->enemy = other;
	bglobal.BotTick(third);
	EXPECT_EQ(Brain->enemy, other);
	third->player = nullptr;
	// Restores the shared game state so later tests start cooperative with slot 2 unused.
	players[2].mo = nullptr;
	deathmatch = 0;
}

TEST_F(BotTickTest, ItemsAreWeighedAndCounted)
{
	AActor *item = Spawn(Class("BotTickItem"), 0, -136);
	item->flags |= MF_SPECIAL;
	HeardLog().Clear();
	// The snapshots let the test check that weighing one item adds exactly one to BotWTG and that
	// the cycle counter never goes down.
	const int counted = BotWTG;
	const double spent = BotSupportCycles;
	bglobal.BotTick(item);
	EXPECT_EQ(BotWTG, counted + 1);
	EXPECT_GE(BotSupportCycles, spent);
	EXPECT_EQ(Brain->dest, item) << "a plain item is wanted";
	EXPECT_EQ(Brain->roam, 140);

	// A slot whose brain is gone sees nothing.
	players[1].Bot = nullptr;
	bglobal.BotTick(item);
	EXPECT_EQ(BotWTG, counted + 1);
	players[1].Bot = Brain;
}

TEST_F(BotTickTest, AWarningMissileIsDodgedOnlyWithinTheBrainsView)
{
	// The pawn looks east; the view for missiles is 90 degrees wide.
	struct Case
	{
		double x, y;
		bool warns;
		bool dodged;
	};
	// The pawn stands at (-250, -136). For (-100, 50), dx is 150 and dy is 186, so atan(186/150)
	// is about 51 degrees, outside the 45-degree half view. For (-100, -80), dy is 56, which gives
	// about 20 degrees, so it is dodged.
	const Case cases[] = {
	    {0, -136, true, true},      // straight ahead
	    {-400, -136, true, false},  // behind
	    {-100, 50, true, false},    // 51 degrees to the left
	    {-100, -80, true, true},    // 20 degrees to the left
	    {0, -136, false, false},    // ahead, but warns nobody
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.x);
		Brain->missile = nullptr;
		AActor *missile = Spawn(Class("BotTickMissile"), c.x, c.y);
		missile->RenderStyle = FRenderStyle(STYLE_Normal);
		missile->Alpha = 1;
		missile->flags |= MF_MISSILE;
		if (c.warns)
			missile->flags3 |= MF3_WARNBOT;
		bglobal.BotTick(missile);
		EXPECT_EQ(Brain->missile == missile, c.dodged);
		// A missile is never taken as an enemy, whether or not it is dodged.
		EXPECT_EQ(Brain->enemy, nullptr);
		missile->Destroy();
	}

	// The bot's own missile is never dodged.
	Brain->missile = nullptr;
	AActor *own = Spawn(Class("BotTickMissile"), 0, -136);
	own->flags |= MF_MISSILE;
	own->flags3 |= MF3_WARNBOT;
	// Setting the target to the bot's own pawn marks the missile as the bot's own.
	own->target = Pawn;
	bglobal.BotTick(own);
	EXPECT_EQ(Brain->missile, nullptr);
}

TEST_F(BotTickTest, RemovedBotsGiveTheirWatchersTheirOwnViewAndRunTheDisconnectScripts)
{
	playeringame[0] = true;
	consoleplayer = 0;
	AActor *mine = PlayerBody(0, -136, 0);
	// The console player watches through the bot's pawn. Removing the bot must hand the camera
	// back to the player's own body.
	players[0].camera = Pawn;
	// Every slot of the program has its user information set up.
	players[1].userinfo.Reset();
	bglobal.BotCount = 1;
	bglobal.WantedBots = 1;
	const std::string disconnect = ExpectCall("FBehavior::StaticStartTypedScripts", 14, Pawn, true, 1, true);
	HeardLog().Clear();
	bglobal.RemoveAllBots(false);
	EXPECT_EQ(players[0].camera, mine);
	const std::vector<std::string> calls = StandInCalls();
	EXPECT_NE(std::find(calls.begin(), calls.end(), disconnect), calls.end());
	EXPECT_TRUE(Pawn->ObjFlags & ObjDestroyed) << "the bot's body goes";
	EXPECT_TRUE(Brain->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[1].Bot, nullptr);
	EXPECT_EQ(players[1].mo, nullptr);
	EXPECT_FALSE(playeringame[1]);
	EXPECT_EQ(bglobal.BotCount, 0);
	EXPECT_EQ(bglobal.WantedBots, 1) << "kept unless removed from the list";
	bglobal.WantedBots = 0;
	players[1].userinfo = userinfo_t();
	players[0].camera = nullptr;
	players[0].mo = nullptr;
	playeringame[0] = false;
}

// Fixture for the observer switch in bglobal.Main. The console player, slot 0, is named through a
// string CVar so the printed messages can be matched.
class ObserverTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		playeringame[0] = true;
		consoleplayer = 0;
		Net_Arbitrator = 0;
		Name = new FStringCVar(nullptr, "Ann", 0);
		players[0].userinfo.Insert(FName("Name"), Name);
		Body = PlayerBody(0, -136, 0);
		gamestate = InLevel;
		bglobal.Observer = false;
	}
	void TearDown() override
	{
		bot_observer = false;
		bglobal.Observer = false;
		netgame = false;
		gamestate = Startup;
		// The name is removed from the user information before the CVar is deleted, so no entry
		// points at freed memory.
		players[0].userinfo.Remove(FName("Name"));
		delete Name;
		TickTest::TearDown();
	}

	// Runs one manager tic and returns whatever it printed.
	std::string Tic()
	{
		FPrintCapture out;
		bglobal.Main();
		return out.Text();
	}

	FStringCVar *Name = nullptr;
	AActor *Body = nullptr;
};

TEST_F(ObserverTest, TheConsolePlayerWatchesAndReturnsInASinglePlayerGame)
{
	bot_observer = true;
	EXPECT_EQ(Tic(), "Ann is now observer\n");
	EXPECT_TRUE(bglobal.Observer);
	EXPECT_EQ(Body->flags, uint32_t(MF_DROPOFF | MF_NOBLOCKMAP | MF_NOCLIP | MF_NOTDMATCH | MF_NOGRAVITY | MF_FRIENDLY));
	EXPECT_TRUE(Body->flags2 & MF2_FLY);
	// Observer is already set, so a second tic with the same setting neither prints nor changes
	// anything.
	EXPECT_EQ(Tic(), "") << "once";

	bot_observer = false;
	EXPECT_EQ(Tic(), "Ann returned to the fray\n");
	EXPECT_FALSE(bglobal.Observer);
	EXPECT_EQ(Body->flags, uint32_t(MF_SOLID | MF_SHOOTABLE | MF_DROPOFF | MF_PICKUP | MF_NOTDMATCH | MF_FRIENDLY));
	EXPECT_FALSE(Body->flags2 & MF2_FLY);
}

TEST_F(ObserverTest, ANetworkGameHasNoObservers)
{
	netgame = true;
	bot_observer = true;
	// In a network game the observer request is ignored and the body's flags are left exactly as
	// they were.
	const uint32_t flags = Body->flags;
	EXPECT_EQ(Tic(), "");
	EXPECT_FALSE(bglobal.Observer);
	EXPECT_EQ(Body->flags, flags);
}

} // namespace
