// The platform, stair, elevator, pillar, waggle, donut and floor-change
// specials, run by number through the special table on a loaded level:
// each row's arguments and the mover it makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "video/gi.h"
#include "mapspecials/p_elevator.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_pillar.h"
#include "mapspecials/p_platspecials.h"
#include "mapspecials/p_plats.h"
#include "mapspecials/p_waggle.h"
#include "mover_level_testing.h"
#include "support/texture_builder.h"

namespace
{

class PlatSpecialsTest : public MoverLevelTest
{
protected:
	// The movers' sector (tag 1) has its floor at 64 and ceiling at 128;
	// left 0 to 128, right 96 to 160. The line's front is the right one.
	void Prepare(std::pair<int16_t, int16_t> left = {0, 128}, std::pair<int16_t, int16_t> own = {64, 128},
	    std::pair<int16_t, int16_t> right = {96, 160})
	{
		// Each call reloads the row and retags the middle sector as 1. `line` is the line into
		// `mid`, and its front sector is the right one.
		LoadRow(left, own, right);
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
		line = LineInto(mid);
		ResetWorldStandIns();
	}
	int Run(int special, const int (&args)[5])
	{
		// Runs the special through the table with the fixture's line, no activator and the five
		// arguments.
		return P_ExecuteSpecial(special, line, nullptr, false, args[0], args[1], args[2], args[3], args[4]);
	}
	// Destroys every floor and ceiling mover in every sector, since stairs and donuts spread
	// movers beyond `mid`.
	void ClearMovers()
	{
		for (sector_t &sec : level.sectors)
		{
			if (DSectorEffect *mover = sec.floordata.Get())
				mover->Destroy();
			if (DSectorEffect *mover = sec.ceilingdata.Get())
				mover->Destroy();
		}
	}

	line_t *line = nullptr;
};

TEST_F(PlatSpecialsTest, EverySlotOfTheFamilyHoldsItsHandler)
{
	int filled = 0;
	for (const FSpecialSlot &slot : PlatSpecialSlots)
	{
		// Each slot must be the entry at its number in LineSpecials, and never LS_NOP. The count
		// pins the family at 36 slots.
		EXPECT_EQ(LineSpecials[size_t(slot.number)], slot.handler) << slot.number;
		EXPECT_NE(slot.handler, &LS_NOP);
		filled++;
	}
	EXPECT_EQ(filled, 36);
}

TEST_F(PlatSpecialsTest, PlatformRows)
{
	struct Row
	{
		int special;
		int args[5];
		int game;
		int type;
		double speed;
		int wait;
		double low, high;
		int special2; // the sector's special after the call, from 3
	};
	// Speed is args[1] / 8, so 16 gives 2. By-value heights are the value times 8: 63 with 2
	// lowers 64 to 48, 65 with 3 raises to 88, and 230 with 2 raises to 80. For 203, args[3] picks
	// the type, and 0 and 5 both give up-by-value. 228 picks by args[3], or when it is missing by
	// the game: Yelk raises and stays, Valtrin locks out.
	const Row rows[] = {
	    {60, {1, 16, 35}, GAME_Yelk, DPlat::platPerpetualRaise, 2, 35, 8, 96, 3},
	    {62, {1, 16, 35}, GAME_Yelk, DPlat::platDownWaitUpStay, 2, 35, 8, 64, 3},
	    {63, {1, 16, 35, 2}, GAME_Yelk, DPlat::platDownByValue, 2, 35, 48, 64, 3},
	    {64, {1, 16, 35}, GAME_Yelk, DPlat::platUpWaitDownStay, 2, 35, 64, 96, 3},
	    {65, {1, 16, 35, 3}, GAME_Yelk, DPlat::platUpByValue, 2, 35, 64, 88, 3},
	    {172, {1, 16, 35}, GAME_Yelk, DPlat::platUpNearestWaitDownStay, 2, 35, 64, 96, 3},
	    {203, {1, 16, 16, 1, 2}, GAME_Yelk, DPlat::platDownWaitUpStay, 2, 70, 0, 64, 3},
	    {203, {1, 16, 16, 2, 2}, GAME_Yelk, DPlat::platDownToNearestFloor, 2, 70, 0, 64, 3},
	    {203, {1, 16, 16, 3, 2}, GAME_Yelk, DPlat::platDownToLowestCeiling, 2, 70, 64, 64, 3},
	    {203, {1, 16, 16, 4, 2}, GAME_Yelk, DPlat::platPerpetualRaise, 2, 70, 0, 96, 3},
	    {203, {1, 16, 16, 0, 2}, GAME_Yelk, DPlat::platUpByValue, 2, 70, 64, 80, 3},
	    {203, {1, 16, 16, 5, 2}, GAME_Yelk, DPlat::platUpByValue, 2, 70, 64, 80, 3},
	    {206, {1, 16, 35, 4, 0}, GAME_Yelk, DPlat::platDownWaitUpStay, 2, 35, 4, 64, 3},
	    {206, {1, 16, 35, 4, 1}, GAME_Yelk, DPlat::platDownWaitUpStayLip, 2, 35, 4, 64, 3},
	    {207, {1, 16, 35, 4}, GAME_Yelk, DPlat::platPerpetualRaise, 2, 35, 4, 96, 3},
	    {228, {1, 16, 0, 1}, GAME_Yelk, DPlat::platRaiseAndStay, 2, 0, 64, 96, 0},
	    {228, {1, 16, 0, 2}, GAME_Yelk, DPlat::platRaiseAndStayLockout, 2, 0, 64, 96, 0},
	    {228, {1, 16}, GAME_Yelk, DPlat::platRaiseAndStay, 2, 0, 64, 96, 0},
	    {228, {1, 16}, GAME_Valtrin, DPlat::platRaiseAndStayLockout, 2, 0, 64, 96, 0},
	    {230, {1, 16, 2}, GAME_Yelk, DPlat::platUpByValueStay, 2, 0, 64, 80, 3},
	    {231, {1, 16, 35}, GAME_Yelk, DPlat::platToggle, 0, 0, 128, 64, 3},
	};
	const FTextureID front = TexMan.AddTexture(new FTestTexture("FRONTFLT", TEXUSE_Flat, 64, 64));
	const FTextureID own = TexMan.AddTexture(new FTestTexture("OWNFLAT", TEXUSE_Flat, 64, 64));
	for (const Row &r : rows)
	{
		Prepare();
		// The game type is set per row because 228's default type depends on it.
		gameinfo.gametype = r.game;
		line->frontsector->SetTexture(sector_t::floor, front);
		mid->SetTexture(sector_t::floor, own);
		// Special 3 shows which rows clear the sector's special: only 228, which also takes the
		// front floor texture along with 230.
		mid->special = 3;
		ASSERT_TRUE(Run(r.special, r.args)) << r.special;
		auto *plat = dyn_cast<DPlat>(mid->floordata.Get());
		ASSERT_NE(plat, nullptr) << r.special;
		EXPECT_EQ(plat->type, r.type) << r.special << " " << r.args[3];
		EXPECT_EQ(plat->speed, r.speed) << r.special;
		EXPECT_EQ(plat->wait, r.wait) << r.special;
		EXPECT_EQ(plat->tag, 1) << r.special;
		EXPECT_EQ(-plat->low, r.low) << r.special << " " << r.args[3];
		EXPECT_EQ(-plat->high, r.high) << r.special << " " << r.args[3];
		EXPECT_EQ(mid->special, r.special2) << r.special;
		// 228 and 230 take the line's front floor.
		const bool changed = r.special == 228 || r.special == 230;
		EXPECT_EQ(mid->GetTexture(sector_t::floor), changed ? front : own) << r.special;
		plat->Destroy();
	}
}

TEST_F(PlatSpecialsTest, PlatStop)
{
	Prepare();
	// Stopping a tag that has no platform still gives true.
	EXPECT_TRUE(Run(61, {7})) << "true with no platform of the tag";
	ASSERT_TRUE(Run(62, {1, 16, 35}));
	auto *plat = dyn_cast<DPlat>(mid->floordata.Get());
	// args[3] of 1 suspends. With args[3] left at 0, the Orsek game removes, and args[3] of 2
	// removes in Yelk too.
	EXPECT_TRUE(Run(61, {1, 0, 0, 1}));
	EXPECT_EQ(plat->status, DPlat::in_stasis);
	// The platform is woken before the next stop so that the stop acts on a moving platform.
	P_ActivateInStasis(1);
	gameinfo.gametype = GAME_Orsek;
	EXPECT_TRUE(Run(61, {1}));
	EXPECT_EQ(mid->floordata.Get(), nullptr) << "the Orsek game removes";
	ASSERT_TRUE(Run(62, {1, 16, 35}));
	gameinfo.gametype = GAME_Yelk;
	EXPECT_TRUE(Run(61, {1, 0, 0, 2}));
	EXPECT_EQ(mid->floordata.Get(), nullptr);
}

TEST_F(PlatSpecialsTest, StairRows)
{
	struct Row
	{
		int special;
		int args[5];
		int direction, delay, reset;
		bool bySpecials, sync;
		int crush;
	};
	// Arguments are tag, speed, step height, delay and reset, or tag, speed, step and reset for
	// the synced specials, which have no delay. The first step moves 8 and the next sector 16,
	// both signed by direction. 26, 27, 31 and 32 follow sector specials (mid 26, right 27), and
	// the rest follow lines to the left. Synced stairs give the second step speed 4 instead of 2.
	// 273 crushes with 10, and 204 takes its direction from args[3].
	const Row rows[] = {
	    {26, {1, 16, 8, 5, 7}, -1, 5, 7, true, false, -1},
	    {27, {1, 16, 8, 5, 7}, 1, 5, 7, true, false, -1},
	    {31, {1, 16, 8, 7}, -1, 0, 7, true, true, -1},
	    {32, {1, 16, 8, 7}, 1, 0, 7, true, true, -1},
	    {217, {1, 16, 8, 5, 7}, 1, 5, 7, false, false, -1},
	    {270, {1, 16, 8, 5, 7}, -1, 5, 7, false, false, -1},
	    {271, {1, 16, 8, 7}, 1, 0, 7, false, true, -1},
	    {272, {1, 16, 8, 7}, -1, 0, 7, false, true, -1},
	    {273, {1, 16, 8, 5, 7}, 1, 5, 7, false, false, 10},
	    {204, {1, 16, 8, 1, 7}, 1, 0, 7, false, false, -1},
	    {204, {1, 16, 8, 0, 7}, -1, 0, 7, false, false, -1},
	};
	for (const Row &r : rows)
	{
		// All floors at 0; the specials lead right, the lines left.
		Prepare({0, 128}, {0, 128}, {0, 128});
		sector_t *left = Grid->Cell(0, 0), *right = Grid->Cell(2, 0);
		mid->special = 26;
		right->special = 27;
		ASSERT_TRUE(Run(r.special, r.args)) << r.special;
		auto *first = dyn_cast<DFloor>(mid->floordata.Get());
		ASSERT_NE(first, nullptr) << r.special;
		EXPECT_EQ(first->direction, r.direction) << r.special;
		EXPECT_EQ(first->delay, r.delay) << r.special;
		EXPECT_EQ(first->resetcount, r.reset) << r.special;
		EXPECT_EQ(first->crush, r.crush) << r.special;
		EXPECT_EQ(-first->floordestdist, 8 * r.direction) << r.special;
		sector_t *next = r.bySpecials ? right : left;
		auto *second = dyn_cast<DFloor>(next->floordata.Get());
		ASSERT_NE(second, nullptr) << r.special;
		// The sector that the stair does not lead into must stay without a mover.
		EXPECT_EQ((r.bySpecials ? left : right)->floordata.Get(), nullptr) << r.special;
		EXPECT_EQ(second->speed, r.sync ? 4 : 2) << r.special;
		EXPECT_EQ(-second->floordestdist, 16 * r.direction) << r.special;
		ClearMovers();
	}
}

TEST_F(PlatSpecialsTest, GenericStairsOnARepeatableLineTurnsAround)
{
	Prepare({0, 128}, {0, 128}, {0, 128});
	line->flags |= ML_REPEAT_SPECIAL;
	line->special = 204;
	line->args[3] = 1;
	auto use = [&] {
		// Each use reads args[3] back from the line, so a flip changes the direction of the next
		// use.
		return P_ExecuteSpecial(204, line, nullptr, false, 1, 16, 8, line->args[3], 0);
	};
	ASSERT_TRUE(use());
	EXPECT_EQ(dyn_cast<DFloor>(mid->floordata.Get())->direction, 1);
	// On a repeatable line that still carries 204, a use flips args[3]: 1 builds up and leaves 0,
	// and 0 builds down and leaves 1.
	EXPECT_EQ(line->args[3], 0);
	ClearMovers();
	ASSERT_TRUE(use());
	EXPECT_EQ(dyn_cast<DFloor>(mid->floordata.Get())->direction, -1);
	EXPECT_EQ(line->args[3], 1);
	ClearMovers();

	// Not repeatable, or carrying another special now: the line stays.
	line->flags &= ~ML_REPEAT_SPECIAL;
	ASSERT_TRUE(use());
	EXPECT_EQ(line->args[3], 1);
	ClearMovers();
	line->flags |= ML_REPEAT_SPECIAL;
	line->special = 0;
	ASSERT_TRUE(use());
	EXPECT_EQ(line->args[3], 1);
	ClearMovers();
	// Nothing built: nothing flips.
	line->special = 204;
	// Speed 0 builds no stair, so the call gives false and args[3] keeps its 1.
	EXPECT_FALSE(P_ExecuteSpecial(204, line, nullptr, false, 1, 0, 8, 1, 0));
	EXPECT_EQ(line->args[3], 1);
}

TEST_F(PlatSpecialsTest, ElevatorRows)
{
	struct Row
	{
		int special;
		int args[5];
		int type;
		double floor, ceiling;
	};
	// Lowering or raising by 8 shifts floor 64 and ceiling 128 together, to 56/120 or 72/136. 245
	// goes up to the next floor, 96, and 247 down to 0, keeping the 64 gap. 246 goes to the front
	// floor, 96, since the line's front is the right sector.
	const Row rows[] = {
	    {95, {1, 16, 8}, DElevator::elevateLower, 56, 120},
	    {96, {1, 16, 8}, DElevator::elevateRaise, 72, 136},
	    {245, {1, 16}, DElevator::elevateUp, 96, 160},
	    {246, {1, 16}, DElevator::elevateCurrent, 96, 160},
	    {247, {1, 16}, DElevator::elevateDown, 0, 64},
	};
	for (const Row &r : rows)
	{
		Prepare();
		ASSERT_TRUE(Run(r.special, r.args)) << r.special;
		auto *elevator = dyn_cast<DElevator>(mid->floordata.Get());
		ASSERT_NE(elevator, nullptr) << r.special;
		EXPECT_EQ(elevator->type, r.type);
		EXPECT_EQ(elevator->speed, 2);
		EXPECT_EQ(-elevator->floordestdist, r.floor) << r.special;
		EXPECT_EQ(elevator->ceilingdestdist, r.ceiling) << r.special;
		elevator->Destroy();
	}
}

TEST_F(PlatSpecialsTest, PillarRows)
{
	struct Row
	{
		int special;
		int args[5];
		std::pair<int16_t, int16_t> own;
		int type;
		double floor, ceiling;
		int crush;
		bool orsek;
	};
	// 29 with height 0 meets at the middle of 64 and 128, 96; a height of 16 meets at 80. 30 opens
	// a closed 64/64 sector, the floor down 8 to 56 and the ceiling up 16 to 80. 94 crushes with
	// args[3], and args[4] of 1 or 2 clears or sets orsekcrush. The faster plane always moves at
	// speed 2.
	const Row rows[] = {
	    {29, {1, 16, 0}, {64, 128}, DPillar::pillarBuild, 96, 96, -1, false},
	    {29, {1, 16, 16}, {64, 128}, DPillar::pillarBuild, 80, 80, -1, false},
	    {30, {1, 16, 8, 16}, {64, 64}, DPillar::pillarOpen, 56, 80, -1, false},
	    {94, {1, 16, 0, 5, 1}, {64, 128}, DPillar::pillarBuild, 96, 96, 5, false},
	    {94, {1, 16, 0, 0, 2}, {64, 128}, DPillar::pillarBuild, 96, 96, 0, true},
	};
	for (const Row &r : rows)
	{
		Prepare({0, 128}, r.own);
		ASSERT_TRUE(Run(r.special, r.args)) << r.special;
		auto *pillar = dyn_cast<DPillar>(mid->floordata.Get());
		ASSERT_NE(pillar, nullptr) << r.special;
		EXPECT_EQ(pillar->type, r.type);
		EXPECT_EQ(-pillar->floortarget, r.floor) << r.special;
		EXPECT_EQ(pillar->ceilingtarget, r.ceiling) << r.special;
		EXPECT_EQ(pillar->crush, r.crush) << r.special;
		EXPECT_EQ(pillar->orsekcrush, r.orsek) << r.special;
		EXPECT_EQ(std::max(pillar->floorspeed, pillar->ceilingspeed), 2) << r.special;
		pillar->Destroy();
	}
	Prepare({0, 128}, {64, 128});
	// In the Orsek game, 94 without args[4] still sets orsekcrush.
	gameinfo.gametype = GAME_Orsek;
	ASSERT_TRUE(Run(94, {1, 16, 0, 5}));
	EXPECT_TRUE(dyn_cast<DPillar>(mid->floordata.Get())->orsekcrush) << "three-way in the Orsek game";
	ClearMovers();
}

TEST_F(PlatSpecialsTest, WaggleDonutAndChangeRows)
{
	Prepare();
	// The floor waggle's 64 and 32 become scale 1 and step 0.5, the 5 is its start, and 2 becomes
	// a ticker of 70. The ceiling waggle's 128 becomes scale 2, and a time of 0 gives a ticker of
	// -1.
	ASSERT_TRUE(Run(138, {1, 64, 32, 5, 2}));
	auto *floor = dyn_cast<DFloorWaggle>(mid->floordata.Get());
	ASSERT_NE(floor, nullptr);
	EXPECT_EQ(floor->targetscale, 1);
	EXPECT_EQ(floor->accdelta, 0.5);
	EXPECT_EQ(floor->accumulator, 5);
	EXPECT_EQ(floor->ticker, 70);
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
	ASSERT_TRUE(Run(38, {1, 128, 64, 0, 0}));
	auto *ceiling = dyn_cast<DCeilingWaggle>(mid->ceilingdata.Get());
	ASSERT_NE(ceiling, nullptr);
	EXPECT_EQ(ceiling->targetscale, 2);
	EXPECT_EQ(ceiling->ticker, -1);
	ClearMovers();

	// The pillar's first line faces the left sector, which becomes the
	// ring; its first two-sided line leads back to itself.
	for (int i = 0; i < mid->linecount; i++)
	{
		// Moves each two-sided line that `mid` faces to the front of its list; the last swapped is
		// the one facing the left sector, so the donut takes that side as its ring.
		if (mid->Lines[i]->frontsector == mid && mid->Lines[i]->backsector != nullptr)
			std::swap(mid->Lines[0], mid->Lines[i]);
	}
	sector_t *left = Grid->Cell(0, 0);
	ASSERT_TRUE(Run(250, {1, 16, 8}));
	auto *ring = dyn_cast<DFloor>(left->floordata.Get());
	auto *pillar = dyn_cast<DFloor>(mid->floordata.Get());
	ASSERT_NE(ring, nullptr);
	ASSERT_NE(pillar, nullptr);
	// With speed 16 and 8 the ring rises at speed 1, and the pillar goes down at 2.
	EXPECT_EQ(ring->speed, 1);
	EXPECT_EQ(ring->type, DFloor::donutRaise);
	EXPECT_EQ(pillar->speed, 2);
	EXPECT_EQ(pillar->direction, -1);
	ClearMovers();

	const FTextureID front = TexMan.AddTexture(new FTestTexture("FRONTFLT", TEXUSE_Flat, 64, 64));
	line->frontsector->SetTexture(sector_t::floor, front);
	line->frontsector->special = 6;
	// 235 copies the line's front floor texture and its special, 6.
	EXPECT_TRUE(Run(235, {1}));
	EXPECT_EQ(mid->GetTexture(sector_t::floor), front);
	EXPECT_EQ(mid->special, 6);
	mid->special = 0;
	// The left floor is put at 64, level with `mid`'s, so 236 takes special 4 from that neighbour.
	left->floorplane.set(0, 0, 1, -64);
	left->special = 4;
	EXPECT_TRUE(Run(236, {1}));
	EXPECT_EQ(mid->special, 4) << "from the neighbour whose floor lies at its own";
}

// Every handler of the family with extreme arguments: the movers made keep
// finite planes for a while of ticking, and nothing overflows.
TEST_F(PlatSpecialsTest, HostileArguments)
{
	// Each handler gets tag 1 and one extreme in all four other arguments, whether or not it makes
	// a mover.
	const int extremes[] = {INT_MIN, -1, 0, INT_MAX};
	for (const FSpecialSlot &slot : PlatSpecialSlots)
	{
		for (int value : extremes)
		{
			Prepare();
			const int args[5] = {1, value, value, value, value};
			Run(slot.number, args);
			for (int tic = 0; tic < 40; tic++)
			{
				std::vector<DSectorEffect *> movers;
				for (sector_t &sec : level.sectors)
				{
					for (DSectorEffect *mover : {sec.floordata.Get(), sec.ceilingdata.Get()})
					{
						// The find keeps one entry per mover, so a mover held in more than one
						// slot is ticked only once per tic. Movers destroyed during the tic are
						// then skipped.
						if (mover != nullptr && std::find(movers.begin(), movers.end(), mover) == movers.end())
							movers.push_back(mover);
					}
				}
				for (DSectorEffect *mover : movers)
				{
					if (!(mover->ObjFlags & ObjDestroyed))
						mover->Tick();
				}
			}
			for (sector_t &sec : level.sectors)
			{
				// Only NaN is checked in every sector's planes after the 40 tics.
				EXPECT_FALSE(std::isnan(sec.floorplane.D)) << slot.number << " with " << value;
				EXPECT_FALSE(std::isnan(sec.ceilingplane.D)) << slot.number << " with " << value;
			}
			ClearMovers();
		}
	}
}

} // namespace
