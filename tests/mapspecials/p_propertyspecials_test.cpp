// The sector and line property specials run by number through the special
// table on a grid level: the fields each writes on the tagged sectors and
// the lines with an ID, the refusals, and hostile arguments.

#include <gtest/gtest.h>

#include <climits>

#include "level_specials_testing.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_propertyspecials.h"
#include "support/print_capture.h"
#include "video/v_colormaps.h"

namespace
{

// Fixture on the grid level. Sector cell (1,0) carries tag 5. The two-sided line between cells
// (0,0) and (1,0) carries ID 7, and the first one-sided line found carries ID 8. Each special can
// then be aimed by tag or by ID, while cell (0,0) stays untagged as a witness that nothing
// spreads.
class PropertySpecialsTest : public LevelSpecialsTest
{
protected:
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		LoadGrid();
		target = Grid->Cell(1, 0);
		other = Grid->Cell(0, 0);
		Tag(target, 5);
		wall = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		ASSERT_NE(wall, nullptr);
		GiveID(wall, 7);
		// Scans every line and keeps the first one without a back sector; the texture and flat
		// tests use it as a line with no back side.
		for (line_t &line : level.lines)
		{
			if (line.backsector == nullptr && outer == nullptr)
				outer = &line;
		}
		ASSERT_NE(outer, nullptr);
		GiveID(outer, 8);
	}
	// Copies up to five arguments into a zeroed array, so any omitted trailing argument reaches
	// the special as 0. The call goes through the special table with null for both pointer
	// arguments, and the handler's boolean result comes back as an int.
	static int Run(int special, std::initializer_list<int> list)
	{
		int a[5] = {};
		int i = 0;
		for (int v : list)
			a[i++] = v;
		return P_ExecuteSpecial(special, nullptr, nullptr, false, a[0], a[1], a[2], a[3], a[4]);
	}

	// target is the tag 5 sector that every sector special aims at; other is the untagged cell
	// (0,0), checked to stay unchanged.
	sector_t *target = nullptr, *other = nullptr;
	// wall has ID 7 and two sides; outer has ID 8 and only a front side.
	line_t *wall = nullptr, *outer = nullptr;
};

// For each entry of PropertySpecialSlots, the table slot at its number must hold that handler
// rather than LS_NOP, and the number must have line-special info.
TEST_F(PropertySpecialsTest, EverySlotOfTheFamilyHoldsItsHandler)
{
	for (const FSpecialSlot &slot : PropertySpecialSlots)
	{
		EXPECT_EQ(LineSpecials[size_t(slot.number)], slot.handler) << slot.number;
		EXPECT_NE(slot.handler, &LS_NOP);
		EXPECT_NE(P_GetLineSpecialInfo(slot.number), nullptr) << slot.number;
	}
}

TEST_F(PropertySpecialsTest, MeansOfDeathNameTheirDamageTypes)
{
	// Pairs of a means-of-death number and its expected damage type name; the numbers between the
	// listed ones, negatives and both int extremes must give NAME_None.
	const struct
	{
		int mod;
		const char *name;
	} rows[] = {
	    {9, "BFGSplash"}, {12, "Drowning"}, {13, "Slime"},      {14, "Fire"},         {15, "Crush"},
	    {16, "Telefrag"}, {17, "Falling"},  {18, "Suicide"},    {20, "Exit"},         {22, "Melee"},
	    {23, "Railgun"},  {24, "Ice"},      {25, "Disintegrate"}, {26, "Poison"},     {27, "Electric"},
	    {1000, "Massacre"},
	};
	for (const auto &r : rows)
		EXPECT_STREQ(MODtoDamageType(r.mod).GetChars(), r.name) << r.mod;
	for (int mod : {0, 1, 10, 19, 21, 28, 999, -9, INT_MIN, INT_MAX})
		EXPECT_EQ(MODtoDamageType(mod), NAME_None) << mod;
}

// Row: the four SetDamage arguments after the tag, then the three stored values and the damage
// type expected from the means of death.
TEST_F(PropertySpecialsTest, SetDamageDerivesIntervalAndLeakAndStores16Bits)
{
	struct Row
	{
		int amount, mod, interval, leak;
		int storedAmount, storedInterval, storedLeak;
		FName type;
	};
	// With an interval of 0 or below, interval and leak are derived from the amount and the given
	// leak is ignored: under 20 gives 32 and 0 (10, 19), 20 to 49 gives 32 and 5 (30, 49), and 50
	// or more gives 1 and 256. A positive interval keeps both given values. 70000 wraps to 4464
	// (70000 - 65536) in each 16-bit field, and -5 stays -5.
	const Row rows[] = {
	    {10, 14, 0, 77, 10, 32, 0, NAME_Fire},
	    {19, 0, -5, 77, 19, 32, 0, NAME_None},
	    {30, 13, 0, 0, 30, 32, 5, NAME_Slime},
	    {49, 0, 0, 0, 49, 32, 5, NAME_None},
	    {50, 0, 0, 0, 50, 1, 256, NAME_None},
	    {100, 0, 0, 0, 100, 1, 256, NAME_None},
	    {100, 0, 16, 3, 100, 16, 3, NAME_None},
	    {70000, 0, 70000, 70001, 4464, 4464, 4465, NAME_None},
	    {-5, 0, 0, 0, -5, 32, 0, NAME_None},
	};
	// The rows run on the same sector without a reset, so each row must overwrite every field the
	// previous row wrote.
	for (const Row &r : rows)
	{
		EXPECT_TRUE(Run(214, {5, r.amount, r.mod, r.interval, r.leak}));
		EXPECT_EQ(target->damageamount, r.storedAmount) << r.amount;
		EXPECT_EQ(target->damageinterval, r.storedInterval) << r.amount;
		EXPECT_EQ(target->leakydamage, r.storedLeak) << r.amount;
		EXPECT_EQ(target->damagetype, r.type) << r.amount;
		EXPECT_EQ(other->damageamount, 0);
	}
}

TEST_F(PropertySpecialsTest, PlaneGeometryRows)
{
	// Row: special number, its arguments, the plane it must write, and the expected scale and
	// offset on that plane.
	struct Row
	{
		int special;
		std::initializer_list<int> args;
		int pos;
		double xScale, yScale, xOffset, yOffset;
	};
	// Scales come as a whole part plus hundredths, or as 16.16 fixed point, and the stored value
	// is the reciprocal. 1 and 50 give 1.5, stored as 1/1.5, and -50 hundredths gives -0.5, stored
	// as -2. 131072 is 2.0, stored as 0.5; INT_MIN is -32768.0, stored as 65536/INT_MIN. Offsets 3
	// and 50 give 3.5, and -2 and -25 give -2.25.
	const Row rows[] = {
	    {189, {5, 2, 0, 0, 0}, sector_t::floor, 0.5, 1, 0, 0},
	    {189, {5, 0, 0, 4, 0}, sector_t::floor, 1, 0.25, 0, 0},
	    {189, {5, 1, 50, 0, -50}, sector_t::floor, 1 / 1.5, -2, 0, 0},
	    {188, {5, 0, 25, 0, 0}, sector_t::ceiling, 4, 1, 0, 0},
	    {171, {5, 131072, 0}, sector_t::floor, 0.5, 1, 0, 0},
	    {170, {5, 0, 32768}, sector_t::ceiling, 1, 2, 0, 0},
	    {171, {5, INT_MIN, -1}, sector_t::floor, 65536. / INT_MIN, -65536, 0, 0},
	    {187, {5, 3, 50, -2, -25}, sector_t::floor, 1, 1, 3.5, -2.25},
	    {186, {5, 0, 0, 7, 0}, sector_t::ceiling, 1, 1, 0, 7},
	};
	for (const Row &r : rows)
	{
		// Both planes of the target go back to scale 1 and offset 0 before each row. The checks
		// then see only that row's write, and the plane left alone can be compared with 1 and 0.
		for (sector_t::splane &plane : target->planes)
		{
			plane.xScale = plane.yScale = 1;
			plane.xOffset = plane.yOffset = 0;
		}
		EXPECT_TRUE(Run(r.special, r.args)) << r.special;
		const sector_t::splane &p = target->planes[r.pos];
		EXPECT_DOUBLE_EQ(p.xScale, r.xScale) << r.special;
		EXPECT_DOUBLE_EQ(p.yScale, r.yScale) << r.special;
		EXPECT_DOUBLE_EQ(p.xOffset, r.xOffset) << r.special;
		EXPECT_DOUBLE_EQ(p.yOffset, r.yOffset) << r.special;
		const sector_t::splane &q = target->planes[1 - r.pos];
		EXPECT_EQ(q.xScale, 1) << r.special;
		EXPECT_EQ(q.xOffset, 0) << r.special;
		EXPECT_EQ(other->planes[r.pos].xScale, 1) << r.special;
	}

	// One call sets separate floor and ceiling angles; the untagged sector keeps 0.
	EXPECT_TRUE(Run(185, {5, 45, -90}));
	EXPECT_EQ(target->planes[sector_t::floor].Angle, 45);
	EXPECT_EQ(target->planes[sector_t::ceiling].Angle, -90);
	EXPECT_EQ(other->planes[sector_t::floor].Angle, 0);
}

TEST_F(PropertySpecialsTest, GravityFlagsSoundAndTranslucency)
{
	// A hundredths argument of 150 yields 1.99, so the fraction is held at 99; 0 and 50 give 0.5.
	EXPECT_TRUE(Run(216, {5, 1, 150}));
	EXPECT_DOUBLE_EQ(target->gravity, 1.99);
	EXPECT_TRUE(Run(216, {5, 0, 50}));
	EXPECT_DOUBLE_EQ(target->gravity, 0.5);

	// The secret bits stay out of reach.
	target->Flags = SECF_SECRET | 0x10;
	// Setting -1 while clearing 0x10 turns on every bit of the 0x3FFFFFFF mask except 0x10.
	// Clearing -1 then empties the field down to SECF_SECRET. Tags 0 and 99 make the special
	// return false.
	EXPECT_TRUE(Run(54, {5, -1, 0x10}));
	EXPECT_EQ(target->Flags, SECF_SECRET | (0x3FFFFFFFu & ~0x10u));
	EXPECT_TRUE(Run(54, {5, 0, -1}));
	EXPECT_EQ(target->Flags, SECF_SECRET);
	EXPECT_FALSE(Run(54, {0, 1, 0}));
	EXPECT_FALSE(Run(54, {99, 1, 0}));

	// The sound-sequence special writes seqType; a refused call with tag 0 or 99 leaves the 3 from
	// before.
	EXPECT_TRUE(Run(140, {5, 3}));
	EXPECT_EQ(target->seqType, 3);
	EXPECT_FALSE(Run(140, {0, 4}));
	EXPECT_FALSE(Run(140, {99, 4}));
	EXPECT_EQ(target->seqType, 3);

	// Row: plane index, amount, additive argument, then the expected alpha and whether bit 0x4 of
	// the plane flags must be set afterwards.
	struct Row
	{
		int plane, amount, additive;
		double alpha;
		bool flag;
	};
	// Alpha is amount / 255 held to 0..1 (-7 gives 0, INT_MAX gives 1, 128 gives 128/255). A
	// nonzero additive argument (1 or 5) sets bit 0x4, 0 clears it, and bit 0x1 is kept.
	const Row rows[] = {
	    {0, 0, 1, 0, true}, {1, -7, 0, 0, false}, {0, 255, 0, 1, false}, {1, 128, 5, 128 / 255., true},
	    {0, INT_MAX, 0, 1, false},
	};
	for (const Row &r : rows)
	{
		// Bit 0x4 starts opposite to the expected result, so each row proves that the special
		// changed it.
		target->planes[r.plane].Flags = 0x1 | (r.flag ? 0 : 4);
		EXPECT_TRUE(Run(98, {5, r.plane, r.amount, r.additive}));
		EXPECT_DOUBLE_EQ(target->planes[r.plane].alpha, r.alpha) << r.plane << " " << r.amount;
		EXPECT_EQ(target->planes[r.plane].Flags, r.flag ? 0x5u : 0x1u) << r.amount;
	}
	// A plane that is neither floor nor ceiling has no record to write.
	const sector_t::splane floorBefore = target->planes[0], ceilingBefore = target->planes[1];
	// The call still returns true for these plane values, though it writes neither plane.
	for (int plane : {2, -1, INT_MAX, INT_MIN})
	{
		EXPECT_TRUE(Run(98, {5, plane, 100, 1})) << plane;
		EXPECT_EQ(target->planes[0].alpha, floorBefore.alpha);
		EXPECT_EQ(target->planes[1].alpha, ceilingBefore.alpha);
		EXPECT_EQ(target->planes[0].Flags, floorBefore.Flags);
		EXPECT_EQ(target->planes[1].Flags, ceilingBefore.Flags);
	}
	// Tag 0 is refused.
	EXPECT_FALSE(Run(98, {0, 0, 100}));
}

TEST_F(PropertySpecialsTest, ColorAndFadeLightTheTaggedSectors)
{
	// The arguments after the tag are red, green, blue and desaturation. The fade call that
	// follows changes only the fade colour, leaving the light colour from the first call.
	EXPECT_TRUE(Run(212, {5, 255, 128, 0, 64}));
	ASSERT_NE(target->ColorMap, nullptr);
	EXPECT_EQ(target->ColorMap->LightColor.r, 255);
	EXPECT_EQ(target->ColorMap->LightColor.g, 128);
	EXPECT_EQ(target->ColorMap->LightColor.b, 0);
	EXPECT_EQ(target->ColorMap->Desaturation, 64);
	EXPECT_TRUE(Run(213, {5, 10, 20, 30}));
	EXPECT_EQ(target->ColorMap->FadeColor.r, 10);
	EXPECT_EQ(target->ColorMap->FadeColor.b, 30);
	EXPECT_EQ(target->ColorMap->LightColor.g, 128);
	// The untagged sector either has no colormap or has one whose green is not 128.
	EXPECT_TRUE(other->ColorMap == nullptr || other->ColorMap->LightColor.g != 128);
}

TEST_F(PropertySpecialsTest, SetLinkLinksTheFirstTaggedSectorOnly)
{
	// Tag 6 goes on cell (2,1). A first argument of 0 or 99 makes the special return false, while
	// 5 floor-links the tag 5 sector to it and leaves the untagged sector unlinked.
	Tag(Grid->Cell(2, 1), 6);
	EXPECT_FALSE(Run(51, {0, 6, 0, LINK_FLOOR}));
	EXPECT_FALSE(Run(51, {99, 6, 0, LINK_FLOOR}));
	EXPECT_TRUE(Run(51, {5, 6, 0, LINK_FLOOR}));
	EXPECT_TRUE(target->IsLinked(Grid->Cell(2, 1), false));
	EXPECT_FALSE(other->IsLinked(Grid->Cell(2, 1), false));
}

TEST_F(PropertySpecialsTest, ClearForceFieldNeedsATaggedSector)
{
	// The wall borders the tag 5 sector. With tag 99 its special stays 33; with tag 5, both the
	// special and ML_BLOCKEVERYTHING are cleared.
	wall->special = 33;
	wall->flags |= ML_BLOCKEVERYTHING;
	EXPECT_FALSE(Run(34, {99}));
	EXPECT_EQ(wall->special, 33);
	EXPECT_TRUE(Run(34, {5}));
	EXPECT_EQ(wall->special, 0);
	EXPECT_EQ(wall->flags & ML_BLOCKEVERYTHING, 0u);
}

TEST_F(PropertySpecialsTest, TextureOffsetAndScaleOfTheSelectedParts)
{
	// Arguments are ID, x, y, side and a part mask: 1 top, 2 middle, 4 bottom, and 8 to combine
	// with the current value instead of replacing it. x and y are 16.16 fixed point, and
	// 0x7FFF0000 leaves that axis unchanged.
	side_t *front = wall->sidedef[0];
	// Puts every part of the front side at offset (10, 20) and scale (2, 3), so each check has
	// known starting values.
	auto reset = [&] {
		for (side_t::part &part : front->textures)
		{
			part.xOffset = 10;
			part.yOffset = 20;
			part.xScale = 2;
			part.yScale = 3;
		}
	};
	reset();
	// x left alone, y replaced on the middle part.
	EXPECT_TRUE(Run(53, {7, 0x7FFF0000, 5 << 16, 0, 2}));
	EXPECT_EQ(front->textures[side_t::mid].xOffset, 10);
	EXPECT_EQ(front->textures[side_t::mid].yOffset, 5);
	EXPECT_EQ(front->textures[side_t::top].yOffset, 20);
	// Added to upper and lower.
	EXPECT_TRUE(Run(53, {7, 1 << 16, -(1 << 15), 0, 1 | 4 | 8}));
	// 1 << 16 is 1.0 and -(1 << 15) is -0.5, both added: top x is 10 + 1 = 11 and bottom y is 20 -
	// 0.5 = 19.5. The middle is not in the mask and keeps 10.
	EXPECT_EQ(front->textures[side_t::top].xOffset, 11);
	EXPECT_EQ(front->textures[side_t::bottom].yOffset, 19.5);
	EXPECT_EQ(front->textures[side_t::mid].xOffset, 10);

	reset();
	EXPECT_TRUE(Run(56, {7, 0, 1 << 15, 0, 2}));
	EXPECT_EQ(front->textures[side_t::mid].xScale, 1); // 0 set means 1
	EXPECT_EQ(front->textures[side_t::mid].yScale, 0.5);
	// For scale, bit 8 multiplies: top x becomes 2 × 3 = 6, while 0x7FFF0000 keeps y at 3.
	EXPECT_TRUE(Run(56, {7, 3 << 16, 0x7FFF0000, 0, 1 | 8}));
	EXPECT_EQ(front->textures[side_t::top].xScale, 6);
	EXPECT_EQ(front->textures[side_t::top].yScale, 3);

	// Refusals: ID 0, a side a line cannot have; a one-sided line has no
	// back side to write.
	reset();
	for (int side : {2, -1, INT_MAX, INT_MIN})
	{
		EXPECT_FALSE(Run(53, {7, 0, 0, side, 7})) << side;
		EXPECT_FALSE(Run(56, {7, 0, 0, side, 7})) << side;
	}
	EXPECT_FALSE(Run(53, {0, 0, 0, 0, 7}));
	EXPECT_FALSE(Run(56, {0, 0, 0, 0, 7}));
	EXPECT_EQ(front->textures[side_t::mid].xOffset, 10);
	EXPECT_EQ(front->textures[side_t::mid].xScale, 2);
	// Both calls return true. The back side of the one-sided line and an ID that no line carries
	// do not fail the call; only ID 0 and the side values tried above return false, and those
	// calls wrote nothing.
	EXPECT_TRUE(Run(53, {8, 1 << 16, 0, 1, 7}));
	EXPECT_TRUE(Run(53, {99, 1 << 16, 0, 0, 7}));
}

TEST_F(PropertySpecialsTest, SetBlockingTranslatesEveryBit)
{
	// Entry n is the exact line flag that bit n of the set or clear argument must produce. Entry 0
	// is ML_BLOCKING, as the last checks show.
	const uint32_t flagOfBit[] = {0x1,       0x2,       0x4000,    0x40000,   0x1000000, 0x8000,
	                              0x20000,   0x2000000, 0x4000000, 0x8000000, 0x40};
	for (int bit = 0; bit < 11; bit++)
	{
		// Each bit starts from ML_TWOSIDED alone and is set, then cleared, so the flags must come
		// back to ML_TWOSIDED exactly.
		wall->flags = ML_TWOSIDED;
		EXPECT_TRUE(Run(55, {7, 1 << bit, 0}));
		EXPECT_EQ(wall->flags, ML_TWOSIDED | flagOfBit[bit]) << bit;
		EXPECT_TRUE(Run(55, {7, 0, 1 << bit}));
		EXPECT_EQ(wall->flags, uint32_t(ML_TWOSIDED)) << bit;
	}
	// Unknown bits do nothing; set wins over clear.
	wall->flags = ML_TWOSIDED;
	// 0xFFFFF800 sets every bit from 11 up, and none of those bits is in the table.
	EXPECT_TRUE(Run(55, {7, int(0xFFFFF800u), 0}));
	EXPECT_EQ(wall->flags, uint32_t(ML_TWOSIDED));
	EXPECT_TRUE(Run(55, {7, 1, 1}));
	EXPECT_EQ(wall->flags, ML_TWOSIDED | ML_BLOCKING);
	EXPECT_FALSE(Run(55, {0, 1, 0}));
}

TEST_F(PropertySpecialsTest, TranslucentLineSetsAlphaAndAdditiveFlag)
{
	// Row: alpha amount, translucency type, the expected alpha, and whether ML_ADDTRANS must be
	// set.
	struct Row
	{
		int amount, type;
		double alpha;
		bool additive;
	};
	// Alpha is amount / 255 held to 0..1 (51 gives 0.2). Type 1 sets ML_ADDTRANS and type 0 clears
	// it.
	const Row rows[] = {
	    {0, 1, 0, true}, {-3, 0, 0, false}, {255, 1, 1, true}, {51, 0, 0.2, false}, {INT_MAX, 0, 1, false},
	};
	for (const Row &r : rows)
	{
		EXPECT_TRUE(Run(208, {7, r.amount, r.type}));
		EXPECT_DOUBLE_EQ(wall->alpha, r.alpha) << r.amount;
		EXPECT_EQ((wall->flags & ML_ADDTRANS) != 0, r.additive) << r.amount;
	}
	// An unknown type sets only the alpha and is reported once per line.
	wall->flags |= ML_ADDTRANS;
	// ML_ADDTRANS was set just before, so the unknown types can be seen to leave it. 102 / 255
	// gives 0.4, and two calls print the warning only once.
	FPrintCapture capture;
	EXPECT_TRUE(Run(208, {7, 102, 2}));
	EXPECT_TRUE(Run(208, {7, 102, -1}));
	EXPECT_DOUBLE_EQ(wall->alpha, 0.4);
	EXPECT_NE(wall->flags & ML_ADDTRANS, 0u);
	EXPECT_EQ(capture.Text(), "Unknown translucency type used with TranslucentLine\n");
}

TEST_F(PropertySpecialsTest, AlignFlatsIsTrueWhenALineAligned)
{
	// A second argument of 0 works on the front sector and 1 on the back. Special 184 changed the
	// floor's baseAngle but not the ceiling's; 183 changed the ceiling's.
	EXPECT_TRUE(Run(184, {7, 0}));
	EXPECT_NE(wall->frontsector->planes[sector_t::floor].baseAngle, 0);
	EXPECT_EQ(wall->frontsector->planes[sector_t::ceiling].baseAngle, 0);
	EXPECT_TRUE(Run(183, {7, 1}));
	EXPECT_NE(wall->backsector->planes[sector_t::ceiling].baseAngle, 0);
	// A one-sided line has no back sector; no line carries ID 99.
	EXPECT_FALSE(Run(183, {8, 1}));
	EXPECT_FALSE(Run(184, {99, 0}));
}

} // namespace
