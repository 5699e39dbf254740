// The built-in functions for map data on a small grid level: custom
// fields of lines, sides and sectors, line activation, points on lines,
// sector damage, terrain, glow, fog density, sky scrolling and
// polyobject spots.

#include <cmath>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "acs/acs_funcs_fixture.h"
#include "core/numconv.h"
#include "maploader/p_terrain.h"
#include "maploader/p_uymfkeys.h"
#include "mapspecials/po_man.h"
#include "video/v_colormaps.h"

namespace
{

// Appends one custom field, typed as an integer, to the key map of the given object kind and
// index, then clears the map's sorted flag because the new key goes on at the end. Both the
// integer and the float value are set, so one key serves both getters: line ID 7's key gives 12
// through function 1 and FloatToFixed(2.5) through function 2.
void AddKey(int kind, int index, const char *name, int32_t value, double floatValue)
{
	FUYMFKey key;
	key.key = FName(name);
	key.type = FUYMFKey::UYMF_Int;
	key.intValue = value;
	key.floatValue = floatValue;
	userKeyMaps[kind][index].keys.Push(key);
	userKeyMaps[kind][index].sorted = false;
}

class ACSMapFuncsTest : public ACSFuncsTest
{
protected:
	// The keys are cleared before any are added, so no key from an earlier test can answer a
	// lookup here.
	void SetUp() override
	{
		ACSFuncsTest::SetUp();
		P_ClearUYMFKeys();
		// Distinct values on each object, so that a wrong index shows.
		AddKey(UYMF_Line, LineIndex(Shared), "user_mark", 12, 2.5);
		// The second line, Outer, gets a value of its own, 13. A lookup that picked the wrong line
		// would then read 13 instead of 12.
		AddKey(UYMF_Line, LineIndex(Outer), "user_mark", 13, 3.25);
		AddKey(UYMF_Side, Shared->sidedef[0]->Index, "user_mark", 21, 0.5);
		AddKey(UYMF_Side, Shared->sidedef[1]->Index, "user_mark", 22, -1.5);
		AddKey(UYMF_Sector, Grid->Cell(0, 0)->sectornum, "user_mark", 31, 7.75);
		// What the lookups give for index -1 (no object): their own answer.
		AddKey(UYMF_Line, -1, "user_mark", -100, -10);
		AddKey(UYMF_Side, -1, "user_mark", -101, -11);
		AddKey(UYMF_Sector, -1, "user_mark", -102, -12);
		// The sky speeds are saved here and put back in TearDown, because
		// SkyScrollingAndPolyobjectSpots writes to them.
		SavedSky1 = level.Sky1Speed;
		SavedSky2 = level.Sky2Speed;
	}

	void TearDown() override
	{
		// The keys go first, so the level left for the next test carries none of the fields added
		// here.
		P_ClearUYMFKeys();
		level.Sky1Speed = SavedSky1;
		level.Sky2Speed = SavedSky2;
		ACSFuncsTest::TearDown();
	}

	float SavedSky1 = 0, SavedSky2 = 0;
};

// One call of a custom-field function. Function chooses the built-in: 1 and 2 read lines, 5 and 6
// read sectors, 7 and 8 read sides. The odd number gives the integer and the even number gives the
// fixed-point value. Expected is the result for the field "user_mark".
struct FieldCase
{
	const char *Name;
	int Function;
	std::vector<int32_t> Args; // the field name is appended
	bool FromLine;              // the script was started by the shared line
	int32_t Expected;
};

TEST_F(ACSMapFuncsTest, CustomFieldsOfLinesSidesAndSectors)
{
	const FieldCase cases[] = {
	    {"1, first line of ID 7", 1, {7}, false, 12},
	    {"2, first line of ID 7 as fixed", 2, {7}, false, FloatToFixed(2.5)},
	    {"1, ID 0 is the activation line", 1, {0}, true, 12},
	    {"1, ID 0 without an activation line is index -1", 1, {0}, false, -100},
	    {"1, an ID no line has", 1, {99}, false, -100},
	    {"5, first sector of tag 5", 5, {5}, false, 31},
	    {"6, as fixed", 6, {5}, false, FloatToFixed(7.75)},
	    {"5, a tag no sector has", 5, {77}, false, -102},
	    {"7, front side", 7, {7, 0}, false, 21},
	    {"8, back side as fixed", 8, {7, 1}, false, FloatToFixed(-1.5)},
	    {"7, side 2 is index -1", 7, {7, 2}, false, -101},
	    {"7, side -1 is index -1", 7, {7, -1}, false, -101},
	    {"7, the back of a one-sided line is index -1", 7, {8, 1}, false, -101},
	    {"7, ID 0 from the activation line", 7, {0, 1}, true, 22},
	};
	for (const FieldCase &c : cases)
	{
		// Each case starts a fresh script, so that whether an activation line exists follows the
		// case's FromLine alone.
		Start(nullptr, c.FromLine ? Shared : nullptr);
		std::vector<int32_t> args = c.Args;
		// The field name goes last, as a handle into the ACS string pool.
		args.push_back(Handle("user_mark"));
		EXPECT_EQ(Call(c.Function, args), c.Expected) << c.Name;
	}
	// A field the object lacks, and a name handle with no text.
	EXPECT_EQ(Call(1, {7, Handle("user_other")}), 0);
	EXPECT_EQ(Call(1, {7, 0x7FFF0}), 0);
	// Through a compiled script.
	EXPECT_EQ(RunCall(5, {5, Handle("user_mark")}), 31);
}

TEST_F(ACSMapFuncsTest, SkyScrollingAndPolyobjectSpots)
{
	// Both speeds start at 9, so any write the calls make shows up as a change.
	level.Sky1Speed = 9;
	level.Sky2Speed = 9;
	EXPECT_EQ(Call(18, {1, FloatToFixed(1.5)}), 1);
	EXPECT_EQ(level.Sky1Speed, 1.5f);
	EXPECT_EQ(Call(18, {2, FloatToFixed(-0.25)}), 1);
	EXPECT_EQ(level.Sky2Speed, -0.25f);
	// Sky number 3 still answers 1, but the checks that follow show that neither speed changed.
	EXPECT_EQ(Call(18, {3, FloatToFixed(4)}), 1);
	EXPECT_EQ(level.Sky1Speed, 1.5f);
	EXPECT_EQ(level.Sky2Speed, -0.25f);

	// A table holding one polyobject, number 6, takes the place of the level's table. The old
	// pointer and count are saved here and restored at the end of the test.
	std::unique_ptr<FPolyObj[]> polys(new FPolyObj[1]);
	polys[0].number = 6;
	polys[0].position = DVector2(-12.5, 40.25);
	FPolyObj *const savedPolys = polyobjs;
	const int savedCount = po_NumPolyobjs;
	polyobjs = polys.get();
	po_NumPolyobjs = 1;
	EXPECT_EQ(Call(33, {6}), FloatToFixed(-12.5));
	EXPECT_EQ(Call(34, {6}), FloatToFixed(40.25));
	// For a polyobject number that is not in the table, both 33 and 34 answer 0x7FFFFFFF instead
	// of a position.
	EXPECT_EQ(Call(33, {5}), 0x7FFFFFFF);
	EXPECT_EQ(Call(34, {-1}), 0x7FFFFFFF);
	EXPECT_EQ(RunCall(34, {6}), FloatToFixed(40.25));
	polyobjs = savedPolys;
	po_NumPolyobjs = savedCount;
}

TEST_F(ACSMapFuncsTest, LineActivation)
{
	// The two ID-7 lines start with different values. The 1 read back below therefore shows that
	// function 77 read Shared.
	Shared->activation = 1;
	Second->activation = 2;
	EXPECT_EQ(Call(77, {7}), 1);
	// With no arguments, or with an ID that no line has, function 77 answers 0.
	EXPECT_EQ(Call(77, {}), 0);
	EXPECT_EQ(Call(77, {99}), 0);
	// Function 76 with only the ID leaves the activation as it was. With a value, it sets that
	// value on every line of ID 7 (Shared and Second) and leaves Outer alone.
	EXPECT_EQ(Call(76, {7}), 0);
	EXPECT_EQ(Shared->activation, 1u);
	EXPECT_EQ(Call(76, {7, 0x400}), 0);
	EXPECT_EQ(Shared->activation, 0x400u);
	EXPECT_EQ(Second->activation, 0x400u);
	EXPECT_EQ(Outer->activation == 0x400u, false);
	EXPECT_EQ(RunCall(77, {7}), 0x400);
}

struct DamageCase
{
	const char *Name;
	std::vector<int32_t> Args;
	int Amount;
	const char *Type;
	int Interval, Leak;
	bool Changed;
};

// The arguments are tag, amount, type, interval and leak. Fewer than two arguments change nothing.
// Arguments that are left out default to None, 32 and 0, and an interval below 1 is stored as 1.
TEST_F(ACSMapFuncsTest, SectorDamageByArgumentCount)
{
	const int fire = Handle("Fire");
	const DamageCase cases[] = {
	    {"one argument does nothing", {5}, 0, "None", 0, 0, false},
	    {"two arguments: None, 32 and 0", {5, 10}, 10, "None", 32, 0, true},
	    {"a type", {5, 11, fire}, 11, "Fire", 32, 0, true},
	    {"interval 0 stores 1", {5, 12, fire, 0}, 12, "Fire", 1, 0, true},
	    {"interval -5 stores 1", {5, 12, fire, -5}, 12, "Fire", 1, 0, true},
	    {"all five", {5, 13, fire, 17, 200}, 13, "Fire", 17, 200, true},
	};
	for (const DamageCase &c : cases)
	{
		// Every sector is zeroed before each case, so the checks see only the effect of that one
		// call.
		for (sector_t &sector : level.sectors)
		{
			sector.damageamount = 0;
			sector.damagetype = NAME_None;
			sector.damageinterval = 0;
			sector.leakydamage = 0;
		}
		EXPECT_EQ(Call(94, c.Args), 0) << c.Name;
		// The two sectors of row 0 are checked as the ones tag 5 covers, and column 2 as one it
		// does not.
		for (int column = 0; column < 2; column++)
		{
			const sector_t *sector = Grid->Cell(column, 0);
			EXPECT_EQ(sector->damageamount, c.Amount) << c.Name;
			EXPECT_STREQ(sector->damagetype.GetChars(), c.Type) << c.Name;
			EXPECT_EQ(sector->damageinterval, c.Interval) << c.Name;
			EXPECT_EQ(sector->leakydamage, c.Leak) << c.Name;
		}
		// Untagged sectors keep theirs.
		EXPECT_EQ(Grid->Cell(2, 0)->damageamount, 0) << c.Name;
	}
}

TEST_F(ACSMapFuncsTest, SectorTerrainOnEachPlane)
{
	// 55 marks a terrain that was never set, on both planes of every sector.
	for (sector_t &sector : level.sectors)
		sector.terrainnum[0] = sector.terrainnum[1] = 55;
	const int name = Handle("Sludge");
	// The expected number comes from the same terrain lookup, so the test does not depend on which
	// number "Sludge" gets.
	const int expected = P_FindTerrain(FName("Sludge"));
	// The arguments are tag, plane and name. With the name missing, or with plane -1 or 2, nothing
	// is written anywhere. Plane 1 writes terrainnum[1] of the tagged sectors and leaves plane 0
	// alone.
	EXPECT_EQ(Call(95, {5, 1}), 0);
	EXPECT_EQ(Grid->Cell(0, 0)->terrainnum[1], 55);
	EXPECT_EQ(Call(95, {5, -1, name}), 0);
	EXPECT_EQ(Call(95, {5, 2, name}), 0);
	for (const sector_t &sector : level.sectors)
		EXPECT_TRUE(sector.terrainnum[0] == 55 && sector.terrainnum[1] == 55);
	EXPECT_EQ(Call(95, {5, 1, name}), 0);
	EXPECT_EQ(Grid->Cell(0, 0)->terrainnum[1], expected);
	EXPECT_EQ(Grid->Cell(1, 0)->terrainnum[1], expected);
	EXPECT_EQ(Grid->Cell(0, 0)->terrainnum[0], 55);
	EXPECT_EQ(Grid->Cell(2, 0)->terrainnum[1], 55);
}

TEST_F(ACSMapFuncsTest, PointsAlongALine)
{
	const line_t *line = Shared;
	const double length = std::sqrt(line->dx * line->dx + line->dy * line->dy);
	// Every expected offset divides by this length, so a line of zero length would make them
	// meaningless.
	ASSERT_GT(length, 0);
	const int half = FloatToFixed(0.5);
	// Functions 300 and 301 give x and y of v1 + fraction·(dx, dy) + offset·(dy, −dx)/length, all
	// in fixed point. A fraction of 0.5 with no offset gives the midpoint.
	EXPECT_EQ(Call(300, {7, half, 0}), FloatToFixed(line->v1->x + line->dx / 2));
	EXPECT_EQ(Call(301, {7, half, 0}), FloatToFixed(line->v1->y + line->dy / 2));
	// An offset goes to the right of the direction from the first vertex.
	EXPECT_EQ(Call(300, {7, 0, FloatToFixed(8)}), FloatToFixed(line->v1->x + line->dy / length * 8));
	EXPECT_EQ(Call(301, {7, FloatToFixed(1), FloatToFixed(8)}),
	    FloatToFixed(line->v1->y + line->dy - line->dx / length * 8));
	// A line ID that no line has gives 0.
	EXPECT_EQ(Call(300, {99, half, 0}), 0);
	EXPECT_EQ(RunCall(301, {7, half, 0}), FloatToFixed(line->v1->y + line->dy / 2));
	// A line of no length: its first vertex whatever the offset.
	Outer->dx = Outer->dy = 0;
	EXPECT_EQ(Call(300, {8, half, FloatToFixed(16)}), FloatToFixed(Outer->v1->x));
	EXPECT_EQ(Call(301, {8, half, FloatToFixed(-16)}), FloatToFixed(Outer->v1->y));
}

struct GlowCase
{
	const char *Name;
	std::vector<int32_t> Args;
	int Plane;
	uint32_t Colour;
	float Height;
};

TEST_F(ACSMapFuncsTest, PlaneGlow)
{
	// The arguments are tag, plane, red, green, blue and height. Each component is masked to 8
	// bits and packed as r<<16|g<<8|b, so 0x1FF, -1 and 0x102 give 0xFFFF02. Only a red of -1
	// stores 0xFFFFFFFF. Plane 0 is the floor, and 1 or 7 both reach the ceiling.
	const GlowCase cases[] = {
	    {"floor", {5, 0, 255, 128, 1, 64}, sector_t::floor, 0xFF8001u, 64},
	    {"components are masked", {5, 0, 0x1FF, -1, 0x102, 8}, sector_t::floor, 0xFFFF02u, 8},
	    {"red -1 unsets whatever the rest", {5, 0, -1, 12, 13, 20}, sector_t::floor, 0xFFFFFFFFu, 20},
	    {"plane 1 is the ceiling", {5, 1, 1, 2, 3, 4}, sector_t::ceiling, 0x010203u, 4},
	    {"any other plane too", {5, 7, 1, 2, 4, 5}, sector_t::ceiling, 0x010204u, 5},
	};
	for (const GlowCase &c : cases)
	{
		for (sector_t &sector : level.sectors)
			for (auto &plane : sector.planes)
				plane.GlowColor = 0, plane.GlowHeight = 0;
		EXPECT_EQ(Call(400, c.Args), 0) << c.Name;
		for (int column = 0; column < 2; column++)
		{
			EXPECT_EQ(Grid->Cell(column, 0)->planes[c.Plane].GlowColor, c.Colour) << c.Name;
			EXPECT_EQ(Grid->Cell(column, 0)->planes[c.Plane].GlowHeight, c.Height) << c.Name;
			// The plane that was not named must stay at the zero set just above.
			EXPECT_EQ(Grid->Cell(column, 0)->planes[1 - c.Plane].GlowColor, 0u) << c.Name;
		}
		EXPECT_EQ(Grid->Cell(2, 0)->planes[c.Plane].GlowColor, 0u) << c.Name;
	}
}

TEST_F(ACSMapFuncsTest, FogDensityKeepsTheColours)
{
	sector_t *sector = Grid->Cell(2, 1);
	// The sector starts with a colormap of known light and fade colours. The checks below read
	// them back after every density change.
	sector->ColorMap = GetSpecialLights(PalEntry{10, 20, 30, 0}, PalEntry{40, 50, 60, 0}, 0);
	ASSERT_NE(sector->ColorMap, nullptr);
	const struct
	{
		int Density;
		uint8_t Alpha;
	} cases[] = {{600, 255}, {1, 0}, {0, 0}, {-40, 0}, {3, 1}, {100, 50}, {510, 255}};
	for (const auto &c : cases)
	{
		EXPECT_EQ(Call(401, {6, c.Density}), 0);
		// The colormap is read again through the sector on each pass, because a call may install a
		// different one.
		ASSERT_NE(sector->ColorMap, nullptr);
		EXPECT_EQ(sector->ColorMap->FadeColor.a, c.Alpha) << c.Density;
		EXPECT_EQ(sector->ColorMap->FadeColor.r, 60) << c.Density;
		EXPECT_EQ(sector->ColorMap->FadeColor.b, 40) << c.Density;
		EXPECT_EQ(sector->ColorMap->LightColor.g, 20) << c.Density;
	}
	// A tag no sector has changes nothing.
	FDynamicColormap *before = sector->ColorMap;
	EXPECT_EQ(Call(401, {77, 600}), 0);
	EXPECT_EQ(sector->ColorMap, before);
}

TEST_F(ACSMapFuncsTest, NumbersOfNoFunctionAnswerZero)
{
	// Under this fixture, none of these numbers reaches a map function; each answers 0 even with
	// three arguments given.
	for (int number : {0, -1, 3, 4, 402, 1000, INT32_MIN})
		EXPECT_EQ(Call(number, {5, 5, 5}), 0) << number;
}

} // namespace
