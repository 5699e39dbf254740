// The light, scroll, push and friction specials run by number through the
// special table on a grid level: what each leaves on the tagged sectors and
// the lines with an ID.

#include <gtest/gtest.h>

#include <climits>

#include "level_specials_testing.h"
#include "mapspecials/p_effectspecials.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_pusher.h"
#include "mapspecials/p_scroll.h"

namespace
{

// Fixture on a grid level with the middle top cell tagged 5 and the line to its left given ID 7.
// Every sector starts at light 100, so each test can see which sectors changed.
class EffectSpecialsTest : public LevelSpecialsTest
{
protected:
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		LoadGrid();
		target = Grid->Cell(1, 0);
		Tag(target, 5);
		wall = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		ASSERT_NE(wall, nullptr);
		GiveID(wall, 7);
		for (sector_t &sec : level.sectors)
			sec.lightlevel = 100;
	}
	// Missing arguments stay 0. The special runs with no line and no activator, as a script would.
	static int Run(int special, std::initializer_list<int> list)
	{
		int a[5] = {};
		int i = 0;
		for (int v : list)
			a[i++] = v;
		return P_ExecuteSpecial(special, nullptr, nullptr, false, a[0], a[1], a[2], a[3], a[4]);
	}
	// Filters the scroller thinkers down to one scroll type.
	static std::vector<DScroller *> ScrollersOf(EScroll type)
	{
		std::vector<DScroller *> found;
		for (DScroller *scroller : ThinkersOf<DScroller>(STAT_SCROLLER))
		{
			if (scroller->IsType(type))
				found.push_back(scroller);
		}
		return found;
	}

	sector_t *target = nullptr;
	line_t *wall = nullptr;
};

// Each entry of the effect family must be installed in the special table, must not be the no-op,
// and must have table info.
TEST_F(EffectSpecialsTest, EverySlotOfTheFamilyHoldsItsHandler)
{
	for (const FSpecialSlot &slot : EffectSpecialSlots)
	{
		EXPECT_EQ(LineSpecials[size_t(slot.number)], slot.handler) << slot.number;
		EXPECT_NE(slot.handler, &LS_NOP);
		const FLineSpecial *info = P_GetLineSpecialInfo(slot.number);
		ASSERT_NE(info, nullptr) << slot.number;
	}
}

// Light levels are 16-bit: sums are clamped after they are made in 64 bits,
// so extreme arguments neither wrap nor overflow.
TEST_F(EffectSpecialsTest, LightLevelRows)
{
	struct Row
	{
		int special;
		std::initializer_list<int> args;
		int before, after;
	};
	// Rows: 110 adds, 111 subtracts and 112 sets. Then 233 takes the darkest neighbour, here 100.
	// INT_MIN through 111 means 100 - INT_MIN, which clamps to 32767.
	const Row rows[] = {
	    {110, {5, 20}, 100, 120},
	    {111, {5, 30}, 100, 70},
	    {110, {5, INT_MAX}, 32700, 32767},
	    {111, {5, INT_MAX}, -32700, -32768},
	    {111, {5, INT_MIN}, 100, 32767},
	    {110, {5, INT_MIN}, 100, -32768},
	    {112, {5, 77}, 100, 77},
	    {112, {5, 70000}, 100, 32767},
	    {233, {5}, 160, 100},  // the darkest neighbour
	    {110, {99, 20}, 100, 100}, // a tag nothing carries
	};
	for (const Row &r : rows)
	{
		target->lightlevel = int16_t(r.before);
		EXPECT_TRUE(Run(r.special, r.args)) << r.special;
		EXPECT_EQ(target->lightlevel, r.after) << r.special << " " << *r.args.begin();
	}
	// The brightest neighbour.
	Grid->Cell(0, 0)->lightlevel = 190;
	target->lightlevel = 10;
	EXPECT_TRUE(Run(234, {5}));
	EXPECT_EQ(target->lightlevel, 190);
	// Untagged sectors are tag 0's.
	EXPECT_EQ(Grid->Cell(2, 1)->lightlevel, 100);
	// Tag 0 reaches untagged sectors, so 100 becomes 105 there. The target keeps its tag-5 level
	// of 190.
	EXPECT_TRUE(Run(110, {0, 5}));
	EXPECT_EQ(Grid->Cell(2, 1)->lightlevel, 105);
	EXPECT_EQ(target->lightlevel, 190);
}

// Each light effect special makes one thinker, on the tagged sector only. Special 117 stops it
// again.
TEST_F(EffectSpecialsTest, LightEffectRowsStartTheirThinkerAndStopEndsIt)
{
	struct Row
	{
		int special;
		std::initializer_list<int> args;
	};
	const Row rows[] = {
	    {113, {5, 200, 35}}, {114, {5, 200, 50, 35}}, {115, {5, 200, 50}}, {116, {5, 200, 50, 5, 5}},
	    {232, {5, 5, 35}},
	};
	// Counts only live lighting thinkers on the sector, since stopped ones may still be in the
	// list.
	auto effectsOn = [](const sector_t *sector) {
		int count = 0;
		for (DLighting *effect : ThinkersOf<DLighting>())
			count += effect->GetSector() == sector && !(effect->ObjFlags & ObjDestroyed);
		return count;
	};
	for (const Row &r : rows)
	{
		EXPECT_TRUE(Run(r.special, r.args)) << r.special;
		EXPECT_EQ(effectsOn(target), 1) << r.special;
		EXPECT_EQ(effectsOn(Grid->Cell(0, 0)), 0) << r.special;
		EXPECT_TRUE(Run(117, {5}));
		EXPECT_EQ(effectsOn(target), 0) << r.special;
		// Clears what the row left, so the next row's counts start at zero.
		DestroySpecialThinkers();
	}
}

TEST_F(EffectSpecialsTest, WallScrollersTakeTheirSpeedsAndRefuseIdZero)
{
	// ID 0 is refused by both wall scrollers.
	EXPECT_FALSE(Run(52, {0, 65536, 0, 0, 7}));
	EXPECT_FALSE(Run(221, {0, 64, 0, 0, 0}));
	EXPECT_TRUE(ScrollersOf(sc_side).empty());

	// The speeds are 16.16 fixed, so 65536 gives 1 and -131072 gives -2.
	EXPECT_TRUE(Run(52, {7, 65536, -131072, 1, 2}));
	auto walls = ScrollersOf(sc_side);
	ASSERT_EQ(walls.size(), 1u);
	EXPECT_EQ(walls[0]->GetWall(), wall->sidedef[1]);
	EXPECT_DOUBLE_EQ(walls[0]->m_dx, 1);
	EXPECT_DOUBLE_EQ(walls[0]->m_dy, -2);
	EXPECT_EQ(walls[0]->GetScrollParts(), scw_mid);
	DestroySpecialThinkers();

	// A negative ID picks the back side; speeds are differences in 64ths.
	EXPECT_TRUE(Run(221, {-7, 128, 64, 32, 96}));
	walls = ScrollersOf(sc_side);
	ASSERT_EQ(walls.size(), 1u);
	EXPECT_EQ(walls[0]->GetWall(), wall->sidedef[1]);
	EXPECT_DOUBLE_EQ(walls[0]->m_dx, 1);
	EXPECT_DOUBLE_EQ(walls[0]->m_dy, 1);
	EXPECT_EQ(walls[0]->GetScrollParts(), scw_all);
	DestroySpecialThinkers();

	// Extreme arguments: no overflow, and no line has the opposite of the
	// most negative ID.
	EXPECT_TRUE(Run(221, {7, INT_MAX, INT_MIN, 0, 0}));
	walls = ScrollersOf(sc_side);
	ASSERT_EQ(walls.size(), 1u);
	EXPECT_DOUBLE_EQ(walls[0]->m_dx, (double(INT_MAX) - double(INT_MIN)) / 64);
	DestroySpecialThinkers();
	// -INT_MIN does not fit in an int, so no line matches. The call still succeeds with no
	// scroller made.
	EXPECT_TRUE(Run(221, {INT_MIN, 64, 0, 0, 0}));
	EXPECT_TRUE(ScrollersOf(sc_side).empty());
}

TEST_F(EffectSpecialsTest, ScrollFloorSplitsTextureAndCarryByType)
{
	struct Row
	{
		int type;
		double texdx, texdy; // 0, 0: no texture scroller left running
		double carrydx, carrydy;
	};
	// For 64 and 32, the texture speed is (-2, 1) and the carry speed is (2, 1). Type 0 only
	// scrolls the texture, types 1 and 3 only carry, type 2 does both and -1 does neither.
	const Row rows[] = {
	    {0, -2, 1, 0, 0},
	    {1, 0, 0, 2, 1},
	    {2, -2, 1, 2, 1},
	    {3, 0, 0, 2, 1},
	    {-1, 0, 0, 0, 0},
	};
	for (const Row &r : rows)
	{
		// A running texture scroller first, so that the rows that stop it
		// show that they do.
		ASSERT_TRUE(Run(223, {5, 96, 96, 0}));
		ASSERT_TRUE(Run(223, {5, 64, 32, r.type}));
		auto textures = ScrollersOf(sc_floor);
		auto carries = ScrollersOf(sc_carry);
		if (r.texdx == 0 && r.texdy == 0)
			EXPECT_TRUE(textures.empty() || (textures[0]->m_dx == 0 && textures[0]->m_dy == 0)) << r.type;
		else
		{
			ASSERT_EQ(textures.size(), 1u) << r.type;
			EXPECT_EQ(textures[0]->GetSector(), target);
			EXPECT_DOUBLE_EQ(textures[0]->m_dx, r.texdx) << r.type;
			EXPECT_DOUBLE_EQ(textures[0]->m_dy, r.texdy) << r.type;
		}
		if (r.carrydx == 0 && r.carrydy == 0)
			EXPECT_TRUE(carries.empty() || (carries[0]->m_dx == 0 && carries[0]->m_dy == 0)) << r.type;
		else
		{
			ASSERT_EQ(carries.size(), 1u) << r.type;
			EXPECT_DOUBLE_EQ(carries[0]->m_dx, r.carrydx) << r.type;
			EXPECT_DOUBLE_EQ(carries[0]->m_dy, r.carrydy) << r.type;
		}
		DestroySpecialThinkers();
	}

	// Ceilings keep both signs of the halved arguments: 64 and -32 give -2 and -1.
	EXPECT_TRUE(Run(224, {5, 64, -32}));
	auto ceilings = ScrollersOf(sc_ceiling);
	ASSERT_EQ(ceilings.size(), 1u);
	EXPECT_DOUBLE_EQ(ceilings[0]->m_dx, -2);
	EXPECT_DOUBLE_EQ(ceilings[0]->m_dy, -1);
}

// A nonzero fourth argument asks for the line-angle form, which these calls with no line refuse.
// With 0, each makes one pusher on the tagged sector.
TEST_F(EffectSpecialsTest, WindAndCurrentRefuseTheLineAngleForm)
{
	EXPECT_FALSE(Run(218, {5, 50, 64, 1}));
	EXPECT_FALSE(Run(220, {5, 50, 64, -1}));
	EXPECT_TRUE(ThinkersOf<DPusher>().empty());

	EXPECT_TRUE(Run(218, {5, 50, 64, 0}));
	EXPECT_TRUE(Run(220, {5, 30, 0, 0}));
	auto pushers = ThinkersOf<DPusher>();
	ASSERT_EQ(pushers.size(), 2u);
	int wind = 0, current = 0;
	for (DPusher *pusher : pushers)
	{
		EXPECT_EQ(pusher->m_Affectee, target->sectornum);
		wind += pusher->m_Type == DPusher::p_wind;
		current += pusher->m_Type == DPusher::p_current;
	}
	EXPECT_EQ(wind, 1);
	EXPECT_EQ(current, 1);
}

// 200 makes the tagged sector's friction greater than the untouched neighbour's.
TEST_F(EffectSpecialsTest, SetFrictionChangesTheTaggedSectorsOnly)
{
	const double before = Grid->Cell(0, 0)->friction;
	EXPECT_TRUE(Run(219, {5, 200}));
	EXPECT_GT(target->friction, before);
	EXPECT_NE(target->Flags & 0x10u, 0u); // the friction flag
	EXPECT_DOUBLE_EQ(Grid->Cell(0, 0)->friction, before);
}

} // namespace
