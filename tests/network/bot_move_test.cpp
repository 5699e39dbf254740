// How a bot walks: the step test with ledges and drops, the chosen
// compass directions, use on the doors in the way, and straight-line
// reachability.

#include "network/bot_brain_testing.h"

#include "mapspecials/p_spec.h"
#include "platform/d_ticcmd.h"
#include "playsim/p_checkposition.h"

namespace
{

class BotMoveTest : public BotBrainTest
{
protected:
	// Two cells of 256 side by side, the right one's floor and ceiling
	// given; the pawn of slot 1 stands in the left one, 30 from the edge.
	DBot *Ledge(int16_t floor, int16_t ceiling = 256, bool twoSided = true)
	{
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.originx = -256;
		desc.originy = -128;
		desc.ceiling = 256;
		desc.heights = {{0, 256}, {floor, ceiling}};
		LoadLevel(desc);
		if (twoSided)
			Grid->MarkTwoSided();
		DBot *bot = Bot(1, -30, 0, 0);
		players[1].mo->flags &= ~MF_DROPOFF;
		return bot;
	}

	line_t *Edge() const { return Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0)); }
};

TEST_F(BotMoveTest, TheStepTestClimbsJumpsAndRefusesLedges)
{
	struct Case
	{
		int16_t floor;
		double x;         // where the step goes
		uint32_t flags;   // of the pawn
		bool passes;
		bool jumps;
	};
	const Case cases[] = {
	    {20, 30, 0, true, false},
	    {24, 30, 0, true, false},
	    {28, 30, 0, false, true},   // only a jump would do
	    {32, 30, 0, false, true},
	    {40, 30, 0, false, false},  // beyond any jump
	    {40, 30, MF_NOCLIP, true, false},
	    {-40, 5, 0, false, false},  // a drop beyond the drop-off height
	    {-20, 5, 0, true, false},
	    {-40, 5, MF_DROPOFF, true, false},
	    {-40, 5, MF_FLOAT, true, false},
	    {-40, 30, 0, true, false},  // standing down there is no drop
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.floor << " at " << c.x << " flags " << c.flags);
		Ledge(c.floor);
		AActor *pawn = players[1].mo;
		pawn->flags |= c.flags;
		ticcmd_t cmd{};
		EXPECT_EQ(bglobal.CleanAhead(pawn, c.x, 0, &cmd), c.passes);
		EXPECT_EQ((cmd.ucmd.buttons & BT_JUMP) != 0, c.jumps);
		TearDown();
		SetUp();
	}
}

TEST_F(BotMoveTest, AMissilePassesAnyFloorItFitsOver)
{
	Ledge(40);
	AActor *missile = Spawn(Class("BotMoveMissile"), -30, 0, 0);
	missile->flags |= MF_MISSILE | MF_NOGRAVITY;
	missile->Height = 8;
	missile->radius = 4;
	ticcmd_t cmd{};
	EXPECT_TRUE(bglobal.CleanAhead(missile, 30, 0, &cmd));
	missile->Height = 300;
	EXPECT_FALSE(bglobal.CleanAhead(missile, 30, 0, &cmd)) << "it must fit the opening";
}

TEST_F(BotMoveTest, TheStepTestPicksNothingUp)
{
	Ledge(0);
	AActor *pawn = players[1].mo;
	AActor *item = Item(30, 0);
	const uint32_t flags = pawn->flags;
	FCheckPosition tm;
	EXPECT_TRUE(bglobal.SafeCheckPosition(pawn, 30, 0, tm));
	EXPECT_EQ(pawn->flags, flags) << "PICKUP is back";
	EXPECT_TRUE(pawn->flags & MF_PICKUP);
	EXPECT_FALSE(item->ObjFlags & ObjDestroyed);
	EXPECT_EQ(pawn->Inv, nullptr);
	EXPECT_EQ(tm.floorz, 0.);
}

TEST_F(BotMoveTest, AStepGoesEightUnitsInAUsableDirection)
{
	Ledge(0);
	DBot *bot = players[1].Bot;
	AActor *pawn = players[1].mo;
	struct Case
	{
		uint8_t dir;
		bool moves;
		uint8_t after;
	};
	const Case cases[] = {{0, true, 0}, {5, true, 5}, {8, false, 8}, {9, false, 8}, {200, false, 8}};
	for (const Case &c : cases)
	{
		pawn->movedir = c.dir;
		ticcmd_t cmd{};
		EXPECT_EQ(bot->Move(&cmd), c.moves) << int(c.dir);
		EXPECT_EQ(pawn->movedir, c.after);
		EXPECT_EQ(cmd.ucmd.forwardmove, c.moves ? 12800 : 0);
	}
}

TEST_F(BotMoveTest, AWalkSetsANewStepCountFromItsStream)
{
	Ledge(0);
	DBot *bot = players[1].Bot;
	AActor *pawn = players[1].mo;
	for (uint32_t seed : {1u, 2u, 3u, 77u, 1000u})
	{
		FStreamTwin twin(Stream("BotTryWalk"), seed);
		pawn->movedir = 2;
		ticcmd_t cmd{};
		ASSERT_TRUE(bot->TryWalk(&cmd));
		const int expect = twin.Byte() & 0x3C;
		EXPECT_EQ(pawn->movecount, expect);
		EXPECT_EQ(pawn->movecount % 4, 0);
		EXPECT_LE(pawn->movecount, 60);
	}
	pawn->movecount = 7;
	pawn->movedir = 8;
	ticcmd_t cmd{};
	EXPECT_FALSE(bot->TryWalk(&cmd));
	EXPECT_EQ(pawn->movecount, 7) << "no step, no new count";
}

TEST_F(BotMoveTest, ANewDirectionHeadsForTheDestination)
{
	OpenRoom();
	DBot *bot = Bot(1, 0, 0, 0);
	AActor *pawn = players[1].mo;
	struct Case
	{
		double x, y;
		uint8_t dir;
	};
	const Case cases[] = {
	    {0, 300, 2},     // straight north, whatever the byte
	    {300, 300, 1},   // the diagonal first
	    {-300, -200, 5},
	    {0, -300, 6},
	};
	for (const Case &c : cases)
	{
		for (uint32_t seed : {1u, 5u, 9u, 12u})
		{
			SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " seed " << seed);
			FStreamTwin twin(Stream("BotNewChaseDir"), seed);
			AActor *goal = Spawn(Class("BotMoveGoal"), c.x, c.y);
			bot->dest = goal;
			pawn->movedir = 0; // east
			ticcmd_t cmd{};
			bot->NewChaseDir(&cmd);
			EXPECT_EQ(pawn->movedir, c.dir);
			EXPECT_EQ(cmd.ucmd.forwardmove, 12800);
			goal->Destroy();
		}
	}
	// Without a destination nothing changes.
	bot->dest = nullptr;
	pawn->movedir = 3;
	ticcmd_t cmd{};
	bot->NewChaseDir(&cmd);
	EXPECT_EQ(pawn->movedir, 3);
}

TEST_F(BotMoveTest, TheWayBackIsTriedLastAndNoWayGivesNone)
{
	// A pawn that fills its cell but for the way east.
	struct Case
	{
		int16_t eastFloor;
		uint8_t dir;
	};
	const Case cases[] = {{0, 0}, {40, 8}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.eastFloor);
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 64;
		desc.originx = 0;
		desc.originy = 0;
		desc.heights = {{0, 128}, {c.eastFloor, 128}};
		LoadLevel(desc);
		Grid->MarkTwoSided();
		DBot *bot = Bot(1, 32, 32, 180);
		AActor *pawn = players[1].mo;
		pawn->radius = 28;
		pawn->SetOrigin(32, 32, 0, false);
		pawn->movedir = 4; // walking west: east is the way back
		bot->dest = Spawn(Class("BotMoveGoal"), 96, 32, c.eastFloor);
		ticcmd_t cmd{};
		bot->NewChaseDir(&cmd);
		EXPECT_EQ(pawn->movedir, c.dir);
		TearDown();
		SetUp();
	}
}

class BotDoorTest : public BotMoveTest
{
protected:
	// A closed door east of the pawn, which walks at it.
	DBot *Door(int special, int lockArg, int lock)
	{
		DBot *bot = Ledge(0, 0);
		line_t *line = Edge();
		line->special = special;
		line->args[lockArg] = lock;
		line->activation = SPAC_Use;
		AActor *pawn = players[1].mo;
		pawn->SetOrigin(-20, 0, 0, false);
		pawn->movedir = 0;
		return bot;
	}

	// Presses over the attempts, each checked against the stream's byte.
	int Attempts(DBot *bot, int count, bool blocking)
	{
		FStreamTwin twin(Stream("BotOpenDoor"), 7);
		int presses = 0;
		for (int i = 0; i < count; i++)
		{
			players[1].mo->movedir = 0;
			ticcmd_t cmd{};
			const bool moved = bot->Move(&cmd);
			const int byte = twin.Byte();
			const bool expect = blocking ? byte < 203 : byte >= 203;
			EXPECT_EQ(moved, expect) << i;
			EXPECT_EQ((cmd.ucmd.buttons & BT_USE) != 0, expect);
			EXPECT_EQ(cmd.ucmd.forwardmove, expect ? 12800 : 0);
			EXPECT_EQ(spechit.Size(), 0u) << "every entry taken off";
			presses += expect;
		}
		return presses;
	}
};

TEST_F(BotDoorTest, ALockedDoorWithoutTheKeyGetsNoUse)
{
	struct Case
	{
		int special, arg;
	};
	for (const Case &c : {Case{13, 3}, Case{202, 4}})
	{
		SCOPED_TRACE(c.special);
		DBot *bot = Door(c.special, c.arg, 5); // a lock nobody holds the key of
		FStreamTwin twin(Stream("BotOpenDoor"), 3);
		for (int i = 0; i < 50; i++)
		{
			players[1].mo->movedir = 0;
			ticcmd_t cmd{};
			EXPECT_FALSE(bot->Move(&cmd));
			EXPECT_EQ(cmd.ucmd.buttons & BT_USE, 0u);
			EXPECT_EQ(players[1].mo->movedir, 8);
		}
		EXPECT_EQ(Stream("BotOpenDoor")(), twin.Byte()) << "no byte drawn";
		TearDown();
		SetUp();
	}
}

TEST_F(BotDoorTest, TheBumpedDoorGetsUseOnMostAttempts)
{
	// Lock 0 asks for no key; argument 4 of a generic door is its lock.
	for (int special : {13, 202, 12})
	{
		SCOPED_TRACE(special);
		DBot *bot = Door(special, special == 202 ? 4 : 3, 0);
		const int presses = Attempts(bot, 1000, true);
		EXPECT_NEAR(presses / 1000., 203. / 256., 0.05);
		TearDown();
		SetUp();
	}
}

TEST_F(BotDoorTest, AnotherUsableLineGetsUseOnTheFewAttempts)
{
	// The door has no special; a usable line crossing the pawn's own cell
	// is what the step touched.
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 1;
	desc.cellsize = 256;
	desc.originx = -256;
	desc.originy = -128;
	desc.ceiling = 256;
	desc.heights = {{0, 256}, {0, 0}};
	desc.diagonals.push_back({.column = 0, .row = 0, .x1 = -4, .y1 = -100, .x2 = -4, .y2 = 100});
	LoadLevel(desc);
	Grid->MarkTwoSided();
	line_t *usable = &level.lines[Grid->FirstDiagonal()];
	usable->special = 80;
	usable->activation = SPAC_Use;
	usable->flags |= ML_TWOSIDED;
	DBot *bot = Bot(1, -20, 0, 0);
	const int presses = Attempts(bot, 400, false);
	EXPECT_NEAR(presses / 400., 53. / 256., 0.06);
	EXPECT_GT(presses, 0);
}

class BotReachTest : public BotMoveTest
{
protected:
	// Three cells in a row; the target stands in the right one.
	DBot *Row(std::vector<std::pair<int16_t, int16_t>> heights, bool walled = false)
	{
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.originx = -384;
		desc.originy = -128;
		desc.ceiling = 256;
		desc.heights = heights;
		desc.walledColumns = walled;
		LoadLevel(desc);
		Grid->MarkTwoSided();
		return Bot(1, -300, 0, 0);
	}
};

TEST_F(BotReachTest, AStraightWalkReachesOnlyWhatThePathAllows)
{
	struct Case
	{
		const char *what;
		std::vector<std::pair<int16_t, int16_t>> heights;
		bool walled;
		int middleSpecial;
		int middleDamage;
		bool reachable;
	};
	const Case cases[] = {
	    {"open", {{0, 256}, {0, 256}, {0, 256}}, false, 0, 0, true},
	    {"wall", {{0, 256}, {0, 256}, {0, 256}}, true, 0, 0, false},
	    {"hurting floor", {{0, 256}, {0, 256}, {0, 256}}, false, 0, 10, false},
	    {"step of 32", {{0, 256}, {32, 256}, {32, 256}}, false, 0, 0, true},
	    {"step of 33", {{0, 256}, {33, 256}, {33, 256}}, false, 0, 0, false},
	    {"closed door with a special", {{0, 256}, {0, 0}, {0, 256}}, false, 12, 0, true},
	    {"closed door without one", {{0, 256}, {0, 0}, {0, 256}}, false, 0, 0, false},
	    {"too low to pass", {{0, 256}, {0, 40}, {0, 256}}, false, 0, 0, false},
	    {"target too low", {{0, 256}, {0, 256}, {0, 40}}, false, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DBot *bot = Row(c.heights, c.walled);
		sector_t *middle = Grid->Cell(1, 0);
		middle->damageamount = c.middleDamage;
		if (c.middleSpecial != 0)
			Grid->Between(Grid->Cell(0, 0), middle)->special = c.middleSpecial;
		AActor *target = Spawn(Class("BotReachGoal"), 300, 0, c.heights[2].first);
		EXPECT_EQ(bot->Reachable(target), c.reachable);
		EXPECT_FALSE(bot->Reachable(players[1].mo)) << "never itself";
		TearDown();
		SetUp();
	}
}

TEST_F(BotReachTest, ThingsOnTheWayCountOnlyNearTheStart)
{
	// A trace fraction counts as 1525.87890625 times itself against the
	// distance: past that point things on the way no longer matter. On a
	// long walk the target itself is met before it, and is reached when it
	// stands no more than 32 above the last floor.
	struct Case
	{
		int16_t cellsize;
		bool blocker;
		double targetFloor;
		bool reachable;
	};
	const Case cases[] = {
	    {1024, false, 0, true},
	    {1024, true, 0, true},    // the target answers first
	    {1024, true, 40, false},  // standing high: the blocker counts
	    {1024, false, 40, false}, // the target blocks its own way
	    {1024, false, 32, true},
	    {256, true, 40, true},    // a short walk: the target is past the point
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.cellsize << " " << c.blocker << " " << c.targetFloor);
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		desc.cellsize = c.cellsize;
		desc.originx = int16_t(-1.5 * c.cellsize);
		desc.originy = int16_t(-c.cellsize / 2);
		desc.ceiling = 256;
		LoadLevel(desc);
		Grid->MarkTwoSided();
		const double reach = 1.5 * c.cellsize - 100;
		DBot *bot = Bot(1, -reach, 0, 0);
		AActor *target = Spawn(Class("BotReachGoal"), reach, 0);
		target->floorz = c.targetFloor;
		if (c.blocker)
			Spawn(Class("BotReachBlocker"), -reach + 60, 0)->flags |= MF_SOLID;
		EXPECT_EQ(bot->Reachable(target), c.reachable);
		TearDown();
		SetUp();
	}
}

} // namespace
