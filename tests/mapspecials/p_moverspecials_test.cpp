// The door, floor and ceiling specials, run by number through the special
// table on a loaded level: each row's arguments and the mover it makes.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_moverspecials.h"
#include "mover_level_testing.h"
#include "support/lock_defs.h"

namespace
{

// Marks a row whose destination is not checked. NaN never compares equal, so rows using it must be
// tested with std::isnan, never with EXPECT_EQ.
constexpr double Skip = NAN;

class MoverSpecialsTest : public MoverLevelTest
{
protected:
	// The movers' sector (tag 1) has its floor at 0 and ceiling at 96;
	// left -32 to 128, right 48 to 160.
	void Prepare()
	{
		// Called before each row, so every row starts from a freshly loaded level with no mover
		// left on its planes.
		LoadRow({-32, 128}, {0, 96}, {48, 160});
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
		// The handlers receive this line into the middle sector as the activating line.
		line = LineInto(mid);
		ResetWorldStandIns();
	}

	// Runs a special by number with no activator and the five arguments. Any nonzero return is
	// treated as success.
	int Run(int special, const int (&args)[5])
	{
		return P_ExecuteSpecial(special, line, nullptr, false, args[0], args[1], args[2], args[3], args[4]);
	}

	line_t *line = nullptr;
};

// Each slot must sit in LineSpecials at its own number. The count of 76 makes any slot added to or
// dropped from the family fail the test.
TEST_F(MoverSpecialsTest, EverySlotOfTheFamilyHoldsItsHandler)
{
	int filled = 0;
	for (const FSpecialSlot &slot : MoverSpecialSlots)
	{
		EXPECT_EQ(LineSpecials[size_t(slot.number)], slot.handler) << slot.number;
		filled++;
	}
	EXPECT_EQ(filled, 76);
}

TEST_F(MoverSpecialsTest, DoorRows)
{
	// Across the door rows the expected speed is args[1] divided by 8: 16 gives 2.
	struct Row
	{
		int special;
		int args[5];
		bool result;
		int type, topwait, lighttag, topcountdown;
		double speed;
	};
	// Arguments left out are zero. For 202, args[2] chooses the kind: 0 raise, 1 open, 2
	// close-wait-open, 3 close, while 5 makes nothing. Adding 64 to kind 1 still opens. All rows
	// of 202 expect a topwait of 35.
	const Row rows[] = {
	    {10, {1, 16, 5}, true, DDoor::doorClose, 0, 5, 0, 2},
	    {11, {1, 16, 5}, true, DDoor::doorOpen, 0, 5, 0, 2},
	    {12, {1, 16, 150, 5}, true, DDoor::doorRaise, 150, 5, 0, 2},
	    {13, {1, 16, 0, 0, 5}, true, DDoor::doorOpen, 0, 5, 0, 2},
	    {13, {1, 16, 150, 0, 5}, true, DDoor::doorRaise, 150, 5, 0, 2},
	    {105, {1, 16, 10, 35, 5}, true, DDoor::doorWaitRaise, 10, 5, 35, 2},
	    {106, {1, 16, 20, 5}, true, DDoor::doorRaise, 0, 5, 20, 2},
	    {249, {1, 16, 8, 5}, true, DDoor::doorCloseWaitOpen, 35, 5, 0, 2},
	    {202, {1, 16, 0, 8, 0}, true, DDoor::doorRaise, 35, 0, 0, 2},
	    {202, {1, 16, 1, 8, 0}, true, DDoor::doorOpen, 35, 0, 0, 2},
	    {202, {1, 16, 2, 8, 0}, true, DDoor::doorCloseWaitOpen, 35, 0, 0, 2},
	    {202, {1, 16, 3, 8, 0}, true, DDoor::doorClose, 35, 0, 0, 2},
	    {202, {1, 16, 5, 8, 0}, false, 0, 0, 0, 0, 0},
	    {202, {7, 16, 128 + 0, 8, 0}, true, DDoor::doorRaise, 35, 7, 0, 2},    // own sector, light tag 7
	    {202, {1, 16, 64 + 1, 8, 0}, true, DDoor::doorOpen, 35, 0, 0, 2},
	};
	for (const Row &r : rows)
	{
		Prepare();
		const std::string what = std::to_string(r.special) + " kind " + std::to_string(r.args[2]);
		EXPECT_EQ(Run(r.special, r.args) != 0, r.result) << what;
		auto *door = dyn_cast<DDoor>(mid->ceilingdata.Get());
		// A row that fails must also leave no door on the ceiling.
		if (!r.result)
		{
			EXPECT_EQ(door, nullptr) << what;
			continue;
		}
		ASSERT_NE(door, nullptr) << what;
		EXPECT_EQ(door->type, r.type) << what;
		EXPECT_EQ(door->speed, r.speed) << what;
		EXPECT_EQ(door->topwait, r.topwait) << what;
		EXPECT_EQ(door->lighttag, r.lighttag) << what;
		EXPECT_EQ(door->topcountdown, r.topcountdown) << what;
		door->Destroy();
	}

	// A locked door asks for the key; a remote one says so.
	Prepare();
	// Player 0 is the activator, and lock 9 is defined with both messages. The console player's
	// camera is pointed at the activator for these calls and reset afterwards.
	AActor *user = Activator(0, &players[0]);
	TempDir dir;
	LoadLockDefs(dir, {"LOCK 9 { MESSAGE \"near\" REMOTEMESSAGE \"far\" }"});
	FMidPrintScope midprints;
	players[consoleplayer].camera = user;
	// Special 13 with lock 9 in args[3] refuses and prints the remote message. Special 14, run
	// with tag 0, refuses and prints the near one.
	EXPECT_EQ(P_ExecuteSpecial(13, line, user, false, 1, 16, 150, 9, 0), 0);
	EXPECT_EQ(midprints.Take(), "far");
	EXPECT_EQ(P_ExecuteSpecial(14, line, user, false, 0, 4, 10, 9, 0), 0);
	EXPECT_EQ(midprints.Take(), "near");
	players[consoleplayer].camera = nullptr;
}

TEST_F(MoverSpecialsTest, FloorRows)
{
	// dest is the floor height the mover ends at, crush the expected crush amount, and orsek the
	// expected crushmode.
	struct Row
	{
		int special;
		int args[5];
		int type;
		double speed, dest;
		int crush;
		bool orsek;
	};
	// Worked values, with the floor at 0 and the ceiling at 96. A lower by 10 ends at -10. Lowest
	// and highest neighbours give -32 and 48. Special 35 by 2 ends at 16, that is 2 times 8.
	// Special 259 with gap 5 ends at 91, that is 96 - 5. Special 37 with args[3] 1 turns 64 into
	// -64.
	const Row rows[] = {
	    {20, {1, 16, 10, 0}, DFloor::floorLowerByValue, 2, -10, -1, false},
	    {20, {1, 16, 10, 8}, DFloor::floorLowerByValue, 2, -10, -1, false}, // change 8: none
	    {21, {1, 16, 0}, DFloor::floorLowerToLowest, 2, -32, -1, false},
	    {22, {1, 16, 0}, DFloor::floorLowerToNearest, 2, -32, -1, false},
	    {23, {1, 16, 10, 0, 5}, DFloor::floorRaiseByValue, 2, 10, 5, true},
	    {23, {1, 16, 10, 0, 0}, DFloor::floorRaiseByValue, 2, 10, -1, true},
	    {24, {1, 16, 0, 5}, DFloor::floorRaiseToHighest, 2, 48, 5, true},
	    {25, {1, 16, 0, 5}, DFloor::floorRaiseToNearest, 2, 48, 5, true},
	    {28, {1, 16, 7, 2}, DFloor::floorRaiseAndCrush, 2, 88, 7, true},
	    {28, {1, 16, 0, 1}, DFloor::floorRaiseAndCrush, 2, 88, 0, false},
	    {35, {1, 16, 2, 0, 5}, DFloor::floorRaiseByValue, 2, 16, 5, true},
	    {36, {1, 16, 2}, DFloor::floorLowerByValue, 2, -16, -1, false},
	    {37, {1, 16, 64, 1}, DFloor::floorMoveToValue, 2, -64, -1, false},
	    {37, {1, 16, 64, 0}, DFloor::floorMoveToValue, 2, 64, -1, false},
	    {66, {1, 0, 2}, DFloor::floorLowerInstant, 16, -16, -1, false},
	    {67, {1, 0, 2, 0, 5}, DFloor::floorRaiseInstant, 16, 16, 5, true},
	    {68, {1, 16, 2, 1}, DFloor::floorMoveToValue, 2, -16, -1, false},
	    {99, {1, 16, 7, 3}, DFloor::floorRaiseAndCrushYelk, 2, 88, 7, false},
	    {200, {1, 16, 10, 0, 8}, DFloor::floorRaiseByValue, 2, 10, -1, true},
	    {200, {1, 16, 10, 7, 8}, DFloor::floorRaiseByValue, 2, 10, -1, true},
	    {200, {1, 16, 0, 1, 8 | 16}, DFloor::floorRaiseToHighest, 2, 48, 20, true},
	    {200, {1, 16, 0, 2, 0}, DFloor::floorLowerToLowest, 2, -32, -1, true},
	    {200, {1, 16, 10, 0, 0}, DFloor::floorLowerByValue, 2, -10, -1, true},
	    {238, {1, 16, 0, 5}, DFloor::floorRaiseToLowestCeiling, 2, 96, 5, true},
	    {239, {1, 16, 10}, DFloor::floorRaiseAndChange, 2, 10, -1, false},
	    {240, {1, 16, 0, 5}, DFloor::floorRaiseByTexture, 2, Skip, 5, true},
	    {241, {1, 16, 10}, DFloor::floorLowerAndChange, 2, -32, -1, false},
	    {242, {1, 16, 138, 1}, DFloor::floorLowerToHighest, 2, 58, -1, false},
	    {256, {1, 16, 0}, DFloor::floorLowerToHighest, 2, 48, -1, false},
	    {257, {1, 99, 0, 5}, DFloor::floorRaiseToLowest, 2, -32, 5, true},
	    {258, {1, 16, 0, 0, 5}, DFloor::floorLowerToLowestCeiling, 2, 128, -1, true},
	    {259, {1, 16, 0, 5, 5}, DFloor::floorRaiseToCeiling, 2, 91, 5, true},
	    {260, {1, 0, 5, 5}, DFloor::floorLowerToCeiling, 0, 91, 5, true},
	    {261, {1, 16, 0}, DFloor::floorLowerByTexture, 2, Skip, -1, true},
	    {279, {1, 16, 40, 3, 2}, DFloor::floorMoveToValue, 2, 40, 2, true},
	    {279, {1, 16, 40, 0, 1}, DFloor::floorMoveToValue, 2, 40, -2, false},
	};
	// The crushmode expectations in these rows hold for this game only: 28 expects true with mode
	// 2 and false with mode 1.
	gameinfo.gametype = GAME_Yelk;
	for (const Row &r : rows)
	{
		Prepare();
		const std::string what = std::to_string(r.special) + " " + std::to_string(r.args[1]) + " " +
		                         std::to_string(r.args[2]) + " " + std::to_string(r.args[3]) + " " +
		                         std::to_string(r.args[4]);
		EXPECT_NE(Run(r.special, r.args), 0) << what;
		auto *floor = dyn_cast<DFloor>(mid->floordata.Get());
		ASSERT_NE(floor, nullptr) << what;
		EXPECT_EQ(floor->type, r.type) << what;
		EXPECT_EQ(floor->speed, r.speed) << what;
		// Texture-based destinations depend on texture heights, so those rows check everything but
		// the destination.
		if (!std::isnan(r.dest))
		{
			// floordestdist is a plane distance, so its negation is the height compared with dest:
			// a raise by 10 from 0 expects 10.
			EXPECT_EQ(-floor->floordestdist, r.dest) << what;
		}
		EXPECT_EQ(floor->crush, r.crush) << what;
		EXPECT_EQ(floor->crushmode, r.orsek) << what;
		floor->Destroy();
	}

	// The three-way rule follows the game.
	Prepare();
	// Under the other game, special 28 with mode 0 gives a crushmode of true.
	gameinfo.gametype = GAME_Orsek;
	const int args[5] = {1, 16, 7, 0};
	ASSERT_NE(Run(28, args), 0);
	EXPECT_TRUE(dyn_cast<DFloor>(mid->floordata.Get())->crushmode);

	// A trigger-model change through the table: change argument 1 is mode 1.
	Prepare();
	// The change argument switches special 21's type from floorLowerToLowest to genFloorChg0.
	const int change[5] = {1, 16, 1};
	ASSERT_NE(Run(21, change), 0);
	EXPECT_EQ(dyn_cast<DFloor>(mid->floordata.Get())->type, DFloor::genFloorChg0);
}

TEST_F(MoverSpecialsTest, FloorAndCeilingTogetherAndTheStops)
{
	Prepare();
	// Special 251 starts both planes at once: the ceiling raises to highest at speed 3, the floor
	// lowers to lowest at speed 2.
	const int both[5] = {1, 16, 24, 0};
	ASSERT_NE(Run(251, both), 0);
	auto *ceiling = dyn_cast<DCeiling>(mid->ceilingdata.Get());
	auto *floor = dyn_cast<DFloor>(mid->floordata.Get());
	ASSERT_NE(ceiling, nullptr);
	ASSERT_NE(floor, nullptr);
	EXPECT_EQ(ceiling->type, DCeiling::ceilRaiseToHighest);
	EXPECT_EQ(ceiling->speed, 3);
	EXPECT_EQ(floor->type, DFloor::floorLowerToLowest);
	EXPECT_EQ(floor->speed, 2);

	const int stop[5] = {1};
	// Special 275 stops the floor and 276 the ceiling. Each leaves its plane's data null, which
	// also frees both planes for the emulated run below.
	EXPECT_NE(Run(275, stop), 0);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	EXPECT_NE(Run(276, stop), 0);
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);

	// Emulation 1998: once the ceiling goes, the floor stays.
	const int emulated[5] = {1, 16, 24, 1998};
	ASSERT_NE(Run(251, emulated), 0);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	EXPECT_NE(mid->ceilingdata.Get(), nullptr);

	// Crush stops: the floor's crusher, and the ceiling's suspended or gone.
	Prepare();
	// Special 46 stops the floor crusher from 28. Special 44 with args[1] 1 suspends the ceiling
	// crusher (direction 0), and with args[1] 2 removes it.
	const int crusher[5] = {1, 16, 7, 0};
	ASSERT_NE(Run(28, crusher), 0);
	EXPECT_NE(Run(46, stop), 0);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	ASSERT_NE(Run(42, crusher), 0);
	const int suspend[5] = {1, 1};
	EXPECT_NE(Run(44, suspend), 0);
	EXPECT_EQ(dyn_cast<DCeiling>(mid->ceilingdata.Get())->direction, 0);
	const int remove[5] = {1, 2};
	// Restarting on a busy ceiling returns 0 but resumes the suspended crusher, which sets its
	// direction to -1.
	EXPECT_EQ(Run(42, crusher), 0) << "wakes it; the ceiling is busy";
	EXPECT_EQ(dyn_cast<DCeiling>(mid->ceilingdata.Get())->direction, -1);
	EXPECT_NE(Run(44, remove), 0);
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
}

TEST_F(MoverSpecialsTest, CeilingRows)
{
	struct Row
	{
		int special;
		int args[5];
		int game;
		int type;
		double speed, speed2, dest;
		int crush, silent, crushmode;
	};
	// Short names for the two game types, so the rows stay on one line.
	const int Y = GAME_Yelk, O = GAME_Orsek;
	// Worked values, with the ceiling at 96. Special 40 lowers by 10 to 86 and 41 raises by 10 to
	// 106. Special 198 raises by 2 to 112, that is 2 times 8. Special 193 lowers instantly by 2 to
	// 80 at speed 16. Special 192 ends at 52, that is 48 plus args[4] 4.
	const Row rows[] = {
	    {40, {1, 16, 10, 0, 5}, Y, DCeiling::ceilLowerByValue, 2, 0, 86, 5, 0, 0},
	    {41, {1, 16, 10}, Y, DCeiling::ceilRaiseByValue, 2, 0, 106, -1, 0, 0},
	    {42, {1, 16, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 2, 1, 8, 7, 0, 0},
	    {42, {1, 16, 7, 0}, O, DCeiling::ceilCrushAndRaise, 2, 1, 8, 7, 0, 1},
	    {42, {1, 16, 7, 2}, Y, DCeiling::ceilCrushAndRaise, 2, 1, 8, 7, 0, 1},
	    {43, {1, 8, 7, 0}, Y, DCeiling::ceilLowerAndCrush, 1, 1, 8, 7, 0, 2},
	    {43, {1, 8, 7, 0}, O, DCeiling::ceilLowerAndCrush, 1, 1, 8, 7, 0, 1},
	    {43, {1, 16, 7, 0}, Y, DCeiling::ceilLowerAndCrush, 2, 2, 8, 7, 0, 0},
	    {45, {1, 16, 7, 3}, Y, DCeiling::ceilCrushRaiseAndStay, 2, 1, 8, 7, 0, 2},
	    {47, {1, 16, 64, 1}, Y, DCeiling::ceilMoveToValue, 2, 0, -64, -1, 0, 0},
	    {69, {1, 16, 8, 0}, Y, DCeiling::ceilMoveToValue, 2, 0, 64, -1, 0, 0},
	    {97, {1, 16, 7, 20, 0}, Y, DCeiling::ceilLowerAndCrush, 2, 2, 20, 7, 0, 0},
	    {104, {1, 20, 8, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 1, 1, 20, 7, 1, 2},
	    {168, {1, 20, 16, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 2, 2, 20, 7, 0, 0},
	    {169, {1, 16, 8, 1, 7}, Y, DCeiling::ceilCrushAndRaise, 2, 1, 0, 7, 2, 1},
	    {192, {1, 16, 0, 5, 4}, Y, DCeiling::ceilLowerToHighestFloor, 2, 0, 52, 5, 0, 0},
	    {193, {1, 0, 2, 0, 5}, Y, DCeiling::ceilLowerInstant, 16, 0, 80, 5, 0, 0},
	    {194, {1, 0, 2}, Y, DCeiling::ceilRaiseInstant, 16, 0, 112, -1, 0, 0},
	    {195, {1, 16, 8, 7, 0}, Y, DCeiling::ceilCrushRaiseAndStay, 2, 1, 0, 7, 0, 0},
	    {196, {1, 8, 8, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 1, 1, 0, 7, 0, 2},
	    {196, {1, 8, 16, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 1, 2, 0, 7, 0, 0},
	    {197, {1, 8, 8, 7, 0}, Y, DCeiling::ceilCrushAndRaise, 1, 1, 0, 7, 1, 2},
	    {198, {1, 16, 2}, Y, DCeiling::ceilRaiseByValue, 2, 0, 112, -1, 0, 0},
	    {199, {1, 16, 2}, Y, DCeiling::ceilLowerByValue, 2, 0, 80, -1, 0, 0},
	    {201, {1, 16, 10, 0, 0}, Y, DCeiling::ceilLowerByValue, 2, 2, 86, -1, 0, 0},
	    {201, {1, 16, 0, 1, 8}, Y, DCeiling::ceilRaiseToHighest, 2, 2, 160, -1, 0, 0},
	    {201, {1, 16, 0, 5, 16}, Y, DCeiling::ceilLowerToFloor, 2, 2, 0, 20, 0, 0},
	    {205, {1, 8, 8, 1, 7}, Y, DCeiling::ceilCrushAndRaise, 1, 1, 0, 7, 2, 2},
	    {205, {1, 32, 8, 0, 7}, Y, DCeiling::ceilCrushAndRaise, 4, 1, 0, 7, 0, 0},
	    {252, {1, 16}, Y, DCeiling::ceilRaiseToNearest, 2, 0, 128, -1, 0, 0},
	    {253, {1, 16, 0, 5}, Y, DCeiling::ceilLowerToLowest, 2, 0, 128, 5, 0, 0},
	    {254, {1, 16, 0, 5, 4}, Y, DCeiling::ceilLowerToFloor, 2, 0, 4, 5, 0, 0},
	    {255, {1, 16, 8, 7, 0}, Y, DCeiling::ceilCrushRaiseAndStay, 2, 1, 0, 7, 1, 0},
	    {262, {1, 16}, Y, DCeiling::ceilRaiseToHighest, 2, 0, 160, -1, 0, 0},
	    {263, {1, 0, 5}, Y, DCeiling::ceilLowerToHighest, 2, 0, 160, 5, 0, 0},
	    {264, {1, 16, 0, 5}, Y, DCeiling::ceilLowerToNearest, 2, 0, 96, 5, 0, 0},
	    {265, {1, 16}, Y, DCeiling::ceilRaiseToLowest, 2, 0, 128, -1, 0, 0},
	    {266, {1, 16}, Y, DCeiling::ceilRaiseToHighestFloor, 2, 0, 48, -1, 0, 0},
	    {267, {1, 0, 5, 4}, Y, DCeiling::ceilRaiseToFloor, 2, 0, 4, 5, 0, 0},
	    {268, {1, 16}, Y, DCeiling::ceilRaiseByTexture, 2, 0, Skip, -1, 0, 0},
	    {269, {1, 16, 0, 5}, Y, DCeiling::ceilLowerByTexture, 2, 0, Skip, 5, 0, 0},
	    {280, {1, 16, 40, 5, 0}, Y, DCeiling::ceilMoveToValue, 2, 0, 40, 5, 0, 0},
	    {280, {1, 8, 40, 5, 0}, Y, DCeiling::ceilMoveToValue, 1, 0, 40, 5, 0, 2},
	};
	for (const Row &r : rows)
	{
		Prepare();
		// The game type is set after Prepare and before each row runs, because some rows expect a
		// different crushmode per game.
		gameinfo.gametype = r.game;
		const std::string what = std::to_string(r.special) + " " + std::to_string(r.args[1]) + " " +
		                         std::to_string(r.args[2]) + " " + std::to_string(r.args[3]) + " " +
		                         std::to_string(r.args[4]) + (r.game == O ? " Orsek" : "");
		EXPECT_NE(Run(r.special, r.args), 0) << what;
		auto *ceiling = dyn_cast<DCeiling>(mid->ceilingdata.Get());
		ASSERT_NE(ceiling, nullptr) << what;
		EXPECT_EQ(ceiling->type, r.type) << what;
		EXPECT_EQ(ceiling->speed, r.speed) << what;
		EXPECT_EQ(ceiling->speed2, r.speed2) << what;
		if (!std::isnan(r.dest))
		{
			// The destination is topheight for a rising ceiling and bottomheight otherwise.
			EXPECT_EQ(ceiling->direction > 0 ? ceiling->topheight : ceiling->bottomheight, r.dest) << what;
		}
		EXPECT_EQ(ceiling->crush, r.crush) << what;
		EXPECT_EQ(ceiling->silent, r.silent) << what;
		EXPECT_EQ(ceiling->crushmode, r.crushmode) << what;
		// Every ceiling row is expected to record tag 1, the tag the row passed in args[0].
		EXPECT_EQ(ceiling->tag, 1) << what;
		ceiling->Destroy();
	}
}

// Heights times 8 and octics wrap as 32-bit registers do, and no argument
// makes a handler misbehave. The survival half asserts nothing of its own:
// it runs in the sanitizer build, where a signed overflow, a shift past the
// width, a division by zero or an out-of-range conversion in a handler or
// in its mover's first tick stops the program (the undefined-behaviour
// checks halt on the first error), and an access out of bounds, a freed
// mover used or a leak fails it through the address checks. Reaching the
// end is the result.
TEST_F(MoverSpecialsTest, ExtremeArguments)
{
	// The first check pins the wrap of one height; the loops below only have to run to the end.
	Prepare();
	const int wrap[5] = {1, 16, 0x20000000, 0};
	ASSERT_NE(Run(36, wrap), 0);
	EXPECT_EQ(dyn_cast<DFloor>(mid->floordata.Get())->floordestdist, 0) << "0x20000000 × 8 wraps to 0";
	mid->floordata.Get()->Destroy();

	// The values cover both integer limits, -1, 0, 1, 8 and the value whose product by 8 wraps to
	// zero.
	const int extremes[] = {INT_MIN, -1, 0, 1, 8, 0x20000000, INT_MAX};
	// Destroys every mover on every sector's two planes, so each call finds all planes free.
	auto clear = [] {
		for (sector_t &sec : level.sectors)
		{
			if (DSectorEffect *mover = sec.floordata.Get())
				mover->Destroy();
			if (DSectorEffect *mover = sec.ceilingdata.Get())
				mover->Destroy();
		}
	};
	for (const FSpecialSlot &slot : MoverSpecialSlots)
	{
		Prepare();
		for (int value : extremes)
		{
			// Giving the same value in every slot, tag included, probes the handlers on any tag.
			// The tagged call then makes sure a mover can start on the middle sector and be
			// ticked.
			const int args[5] = {value, value, value, value, value};
			Run(slot.number, args);
			clear();
			const int tagged[5] = {1, value, value, value, value};
			Run(slot.number, tagged);
			// One tick of each mover runs its first movement with the arguments it was given.
			for (sector_t &sec : level.sectors)
			{
				for (auto *mover : {sec.floordata.Get(), sec.ceilingdata.Get()})
				{
					if (mover != nullptr)
						mover->Tick();
				}
			}
			clear();
		}
	}
	SUCCEED() << "every handler survived every extreme, with no finding of the sanitizers";
}

} // namespace
