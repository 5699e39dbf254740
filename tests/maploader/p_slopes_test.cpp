// Slopes: the two single-plane constructors, the plane-align and plane-copy
// lines, the slope things and the vertex heights, each checked by the
// heights the plane gives at three points.

#include <cmath>

#include "maploader/levelsetup_testing.h"
#include "maploader/mapthing.h"
#include "maploader/p_slopes.h"
#include "mapspecials/p_tags.h"

namespace
{

constexpr double TOLERANCE = 1. / 65536;

struct HeightAt
{
	double x, y, z;
};

void ExpectHeights(const secplane_t &plane, std::initializer_list<HeightAt> points, const std::string &what)
{
	for (const HeightAt &p : points)
		EXPECT_NEAR(plane.ZatPoint(p.x, p.y), p.z, TOLERANCE) << what << " at (" << p.x << ", " << p.y << ")";
}

bool SamePlane(const secplane_t &a, const secplane_t &b)
{
	return a.normal == b.normal && a.D == b.D && a.negiC == b.negiC;
}

class SlopeTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		for (int kind = 15; kind <= 24; kind++)
			EdNum(9000 + kind, nullptr, kind);
		SavedCompat = ib_compatflags;
	}

	void TearDown() override
	{
		ib_compatflags = SavedCompat;
		LevelSetupTest::TearDown();
	}

	// A thing of the slope kind (15 to 24) as the loader hands it over.
	static FMapThing SlopeThing(int kind, double x, double y, double z = 0)
	{
		FMapThing mt = Thing(int16_t(9000 + kind), x, y, z);
		mt.edentry = YelkEdMap.CheckKey(9000 + kind);
		return mt;
	}

	static void SpawnMakers(std::vector<FMapThing> &things)
	{
		P_SpawnSlopeMakers(things.data(), things.data() + things.size(), nullptr);
	}

	// Loads the map as an Orsek-style text map, so that lines carry their
	// arguments and IDs as written.
	void LoadTextMap(MapDesc map, const TextMapOptions &extra = {})
	{
		map.orsek = true;
		TextMapOptions options = extra;
		options.ns = "Quorvane";
		LoadFiles({TextMapWad("MAP01", map, options)});
		P_SetupLevel("MAP01", 0);
	}

	int SavedCompat = 0;
};

// Two rooms side by side joined at x = 128: A from x 0 to 128 (floor 0,
// ceiling 128), B from 128 to 256 (floor 64, ceiling 192). Line 2 is the
// joining line, A in front. A player start stands in A.
MapDesc RampRooms()
{
	MapDesc map;
	map.AddRoom(0, 0, 128, 128, 0, 128);
	map.AddRoom(128, 0, 256, 128, 64, 192);
	map.JoinRooms(0, 1);
	MapThing start;
	start.x = 32;
	start.y = 32;
	start.type = 1;
	start.flags = 0x7 | 0x700;
	map.things.push_back(start);
	return map;
}

constexpr int JOINING_LINE = 2;

// ---- P_SetSlope ----

TEST(SetSlopeTest, AnglesGiveThePlane)
{
	struct Case
	{
		const char *what;
		bool ceiling;
		int xy, z;
		std::initializer_list<HeightAt> heights;
	};
	// Every plane passes through (64, 64, 10).
	const Case cases[] = {
		{"flat floor", false, 0, 90, {{64, 64, 10}, {0, 0, 10}, {200, -50, 10}}},
		{"floor at 45 facing east", false, 0, 45, {{64, 64, 10}, {74, 64, 0}, {54, 0, 20}}},
		{"floor at 45 facing north", false, 90, 45, {{64, 64, 10}, {0, 74, 0}, {100, 54, 20}}},
		{"ceiling at 45 facing east", true, 0, 45, {{64, 64, 10}, {74, 64, 0}, {54, 0, 20}}},
		{"flat ceiling", true, 0, 90, {{64, 64, 10}, {0, 0, 10}}},
	};
	for (const Case &c : cases)
	{
		secplane_t plane;
		P_SetSlope(&plane, c.ceiling, c.xy, c.z, DVector3(64, 64, 10));
		ExpectHeights(plane, c.heights, c.what);
		EXPECT_EQ(plane.normal.Z > 0, !c.ceiling) << c.what;
	}
}

TEST(SetSlopeTest, TheZAngleIsClampedToOneTo179)
{
	struct Case
	{
		int given, used;
	};
	for (const Case &c : {Case{200, 179}, Case{180, 179}, Case{0, 1}, Case{-40, 1}})
	{
		secplane_t given, used;
		P_SetSlope(&given, false, 30, c.given, DVector3(8, 8, 8));
		P_SetSlope(&used, false, 30, c.used, DVector3(8, 8, 8));
		EXPECT_TRUE(SamePlane(given, used)) << c.given;
	}
}

TEST(SetSlopeTest, TheOverflowOptionWrapsTheHorizontalComponents)
{
	const int saved = ib_compatflags;
	// z angle 1 and xy angle 0: x is cos 1 times cos 0, whose 16.16 product
	// (65526 * 65536) passes 2^31 and wraps to -655360 / 2^32.
	secplane_t exact, wrapped;
	ib_compatflags = 0;
	P_SetSlope(&exact, false, 0, 1, DVector3(0, 0, 0));
	ib_compatflags = BCOMPATF_SETSLOPEOVERFLOW;
	P_SetSlope(&wrapped, false, 0, 1, DVector3(0, 0, 0));
	ib_compatflags = saved;

	const double sin1 = std::sin(M_PI / 180);
	// Steep without the option: the plane falls 1/tan(1 degree) per unit.
	EXPECT_NEAR(exact.ZatPoint(1, 0), -std::cos(M_PI / 180) / sin1, 1e-3);
	// Nearly flat with it, and rising eastward.
	EXPECT_NEAR(wrapped.ZatPoint(1, 0), 655360 / 4294967296.0 / sin1, 1e-4);
	EXPECT_EQ(wrapped.normal.Y, 0);
}

// ---- P_VavoomSlope ----

TEST_F(SlopeTest, VavoomSlopeRunsThroughTheFirstLineWithTheIDAndThePoint)
{
	MapDesc map = RampRooms();
	map.linedefs[0].args[0] = 3; // A's west wall
	map.linedefs[1].args[0] = 3; // A's north wall, not used
	LoadTextMap(map);
	sector_t *a = &level.sectors[0];

	P_VavoomSlope(a, 3, DVector3(64, 64, 32), 0);
	ExpectHeights(a->floorplane, {{0, 5, 0}, {64, 100, 32}, {128, 0, 64}}, "floor");
	EXPECT_GT(a->floorplane.normal.Z, 0);

	P_VavoomSlope(a, 3, DVector3(64, 64, 96), 1);
	ExpectHeights(a->ceilingplane, {{0, 5, 128}, {64, 100, 96}, {128, 0, 64}}, "ceiling");
	EXPECT_LT(a->ceilingplane.normal.Z, 0);
}

TEST_F(SlopeTest, VavoomSlopeWithoutAUsableLineLeavesThePlane)
{
	MapDesc map = RampRooms();
	map.linedefs[0].args[0] = 3; // A's west wall, x = 0
	LoadTextMap(map);
	sector_t *a = &level.sectors[0];
	const secplane_t before = a->floorplane;

	// No line with ID 4.
	P_VavoomSlope(a, 4, DVector3(64, 64, 32), 0);
	EXPECT_TRUE(SamePlane(a->floorplane, before));

	struct Case
	{
		const char *what;
		DVector3 pos;
	};
	// On the line and on its extension, above it: the plane would stand
	// upright.
	const Case cases[] = {{"on the line", {0, 64, 0}}, {"on its extension", {0, 300, 32}}};
	for (const Case &c : cases)
	{
		testing::internal::CaptureStdout();
		P_VavoomSlope(a, 3, c.pos, 0);
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_TRUE(SamePlane(a->floorplane, before)) << c.what;
		FString expected;
		expected.Format("Slope thing at (%f,%f) lies directly on its target line.\n", c.pos.X, c.pos.Y);
		EXPECT_EQ(output, expected.GetChars()) << c.what;
	}
}

// ---- P_SetSlopes ----

TEST_F(SlopeTest, PlaneAlignTiltsThePlanesItsArgumentsName)
{
	struct Case
	{
		const char *what;
		int arg0, arg1;
		// Which of A floor, A ceiling, B floor, B ceiling tilt.
		bool afloor, aceil, bfloor, bceil;
	};
	const Case cases[] = {
		{"front floor", 1, 0, true, false, false, false},
		{"back floor", 2, 0, false, false, true, false},
		{"front ceiling", 0, 1, false, true, false, false},
		{"back floor, front ceiling from the upper bits", 0x6, 0, false, true, true, false},
		{"the second argument overrides the upper bits", 0x6, 2, false, false, true, true},
	};
	for (const Case &c : cases)
	{
		MapDesc map = RampRooms();
		map.linedefs[JOINING_LINE].special = 181;
		map.linedefs[JOINING_LINE].args[0] = uint8_t(c.arg0);
		map.linedefs[JOINING_LINE].args[1] = uint8_t(c.arg1);
		LoadTextMap(map);
		const sector_t &a = level.sectors[0], &b = level.sectors[1];
		EXPECT_EQ(level.lines[JOINING_LINE].special, 0) << c.what;

		// Along the line at the other room's height, through the farthest
		// vertex at the room's own.
		if (c.afloor)
			ExpectHeights(a.floorplane, {{128, 5, 64}, {0, 100, 0}, {64, 64, 32}}, c.what);
		else
			ExpectHeights(a.floorplane, {{128, 5, 0}, {0, 100, 0}}, c.what);
		if (c.aceil)
			ExpectHeights(a.ceilingplane, {{128, 5, 192}, {0, 100, 128}, {64, 64, 160}}, c.what);
		else
			ExpectHeights(a.ceilingplane, {{128, 5, 128}, {0, 100, 128}}, c.what);
		if (c.bfloor)
			ExpectHeights(b.floorplane, {{128, 5, 0}, {256, 100, 64}, {192, 64, 32}}, c.what);
		else
			ExpectHeights(b.floorplane, {{128, 5, 64}, {256, 100, 64}}, c.what);
		if (c.bceil)
			ExpectHeights(b.ceilingplane, {{128, 5, 128}, {256, 100, 192}, {192, 64, 160}}, c.what);
		else
			ExpectHeights(b.ceilingplane, {{128, 5, 192}, {256, 100, 192}}, c.what);
		EXPECT_GT(a.floorplane.normal.Z, 0) << c.what;
		EXPECT_GT(b.floorplane.normal.Z, 0) << c.what;
		EXPECT_LT(a.ceilingplane.normal.Z, 0) << c.what;
		EXPECT_LT(b.ceilingplane.normal.Z, 0) << c.what;
	}
}

TEST_F(SlopeTest, PlaneAlignWithoutABackSectorOnlyClearsTheSpecial)
{
	MapDesc map = RampRooms();
	map.linedefs[0].special = 181; // A's west wall, one-sided
	map.linedefs[0].args[0] = 1;
	LoadTextMap(map);
	EXPECT_EQ(level.lines[0].special, 0);
	ExpectHeights(level.sectors[0].floorplane, {{0, 0, 0}, {128, 128, 0}}, "A floor");
}

TEST_F(SlopeTest, PlaneAlignOnASectorLyingOnTheLineKeepsItFlat)
{
	LoadTextMap(RampRooms());
	// A sector whose only line is the align line: every vertex lies on it,
	// and the plane through them would stand upright.
	line_t *line = &level.lines[JOINING_LINE];
	sector_t *b = &level.sectors[1];
	const secplane_t before = b->floorplane;
	line_t **savedLines = b->Lines;
	const int savedCount = b->linecount;
	line_t *only[] = {line};
	b->Lines = only;
	b->linecount = 1;
	line->special = 181;
	line->args[0] = 2;
	P_SetSlopes();
	b->Lines = savedLines;
	b->linecount = savedCount;

	EXPECT_TRUE(SamePlane(b->floorplane, before));
	ExpectHeights(b->floorplane, {{128, 0, 64}, {256, 128, 64}}, "B floor");
}

TEST_F(SlopeTest, TheReferenceVertexIsTheStrictlyFarthest)
{
	// B's east wall is slanted: its far corner (300, 128) is farther from
	// the line at x = 128 than (256, 0).
	MapDesc map = RampRooms();
	for (MapVertex &v : map.vertices)
		if (v.x == 256 && v.y == 128)
			v.x = 300;
	map.linedefs[JOINING_LINE].special = 181;
	map.linedefs[JOINING_LINE].args[0] = 2;
	LoadTextMap(map);
	ExpectHeights(level.sectors[1].floorplane, {{128, 64, 0}, {300, 128, 64}, {214, 0, 32}}, "B floor");
}

// ---- P_CopySlopes ----

TEST_F(SlopeTest, PlaneCopyGivesTaggedPlanesToTheLinesSectors)
{
	// A third room C east of B, tag 5 on B; C's west line is the copy line.
	MapDesc map = RampRooms();
	map.AddRoom(256, 0, 384, 128, 16, 144);
	map.JoinRooms(1, 2);
	map.sectors[1].tag = 5;
	map.linedefs[JOINING_LINE].special = 181;
	map.linedefs[JOINING_LINE].args[0] = 2 | (2 << 2); // B floor and ceiling
	LoadTextMap(map, TextMapOptions{"", {{{"sector", 1}, {"id = 5;"}}}, "", "", {}});
	ASSERT_TRUE(tagManager.SectorHasTag(1, 5));

	// Find B's east line, B in front, C behind.
	line_t *copy = nullptr;
	for (line_t &line : level.lines)
		if (line.frontsector == &level.sectors[1] && line.backsector == &level.sectors[2])
			copy = &line;
	ASSERT_NE(copy, nullptr);

	struct Case
	{
		const char *what;
		int args[5];
		// Which planes of C end up equal to B's.
		bool cfloor, cceil;
	};
	const Case cases[] = {
		{"back floor from tag", {0, 0, 5, 0, 0}, true, false},
		{"back ceiling from tag", {0, 0, 0, 5, 0}, false, true},
		{"front to back, floor", {0, 0, 0, 0, 1}, true, false},
		{"front to back, ceiling", {0, 0, 0, 0, 4}, false, true},
		{"unknown tag", {0, 0, 9, 9, 0}, false, false},
	};
	sector_t &b = level.sectors[1], &c3 = level.sectors[2];
	const secplane_t cfloor = c3.floorplane, cceil = c3.ceilingplane;
	for (const Case &c : cases)
	{
		c3.floorplane = cfloor;
		c3.ceilingplane = cceil;
		copy->special = 118;
		for (int i = 0; i < 5; i++)
			copy->args[i] = c.args[i];
		P_CopySlopes();
		EXPECT_EQ(copy->special, 0) << c.what;
		EXPECT_EQ(SamePlane(c3.floorplane, b.floorplane), c.cfloor) << c.what;
		EXPECT_EQ(SamePlane(c3.ceilingplane, b.ceilingplane), c.cceil) << c.what;
		if (!c.cfloor)
		{
			EXPECT_TRUE(SamePlane(c3.floorplane, cfloor)) << c.what;
		}
		if (!c.cceil)
		{
			EXPECT_TRUE(SamePlane(c3.ceilingplane, cceil)) << c.what;
		}
	}

	// Back to front: B's tilted floor becomes C's, the other way round.
	c3.floorplane = cfloor;
	copy->special = 118;
	for (int &arg : copy->args)
		arg = 0;
	copy->args[4] = 2;
	P_CopySlopes();
	EXPECT_TRUE(SamePlane(b.floorplane, cfloor));

	// A one-sided line copies into its front sector from the first two
	// arguments only.
	line_t *west = &level.lines[0];
	west->special = 118;
	west->args[0] = 0;
	west->args[1] = 5;
	west->args[2] = 5;
	P_CopySlopes();
	EXPECT_TRUE(SamePlane(level.sectors[0].ceilingplane, b.ceilingplane));
}

// ---- P_SpawnSlopeMakers ----

TEST_F(SlopeTest, SlopeThingsTiltTheirSectors)
{
	MapDesc map = RampRooms();
	map.sectors[1].tag = 5;
	map.linedefs[JOINING_LINE].special = 181;
	map.linedefs[JOINING_LINE].args[0] = 2; // B's floor rises eastward
	map.linedefs[0].args[0] = 3;            // A's west wall
	LoadTextMap(map, TextMapOptions{"", {{{"sector", 1}, {"id = 5;"}}, {{"linedef", 0}, {"id = 7;"}}}, "", "", {}});
	const secplane_t aFloor = level.sectors[0].floorplane, aCeil = level.sectors[0].ceilingplane;

	struct Case
	{
		const char *what;
		int kind;
		double x, y, z;
		int angle, id, arg0;
		bool ceiling;
		std::initializer_list<HeightAt> heights;
	};
	const Case cases[] = {
		// The west wall at floor height and the thing 32 above the floor.
		{"point-line floor", 15, 64, 64, 32, 0, 0, 7, false, {{0, 10, 0}, {64, 100, 32}, {128, 0, 64}}},
		{"point-line ceiling", 16, 64, 64, -32, 0, 0, 7, true, {{0, 10, 128}, {64, 100, 96}, {128, 0, 64}}},
		{"set floor slope", 17, 64, 64, 10, 0, 0, 45, false, {{64, 64, 10}, {74, 0, 0}, {54, 100, 20}}},
		{"set ceiling slope", 18, 64, 64, -10, 0, 0, 45, true, {{64, 64, 118}, {74, 0, 108}, {54, 100, 128}}},
		// The thing's own z, not added to the floor.
		{"vavoom floor", 19, 64, 64, 32, 0, 3, 0, false, {{0, 10, 0}, {64, 100, 32}, {128, 0, 64}}},
		{"vavoom ceiling", 20, 64, 64, 96, 0, 3, 0, true, {{0, 10, 128}, {64, 100, 96}, {128, 0, 64}}},
	};
	for (const Case &c : cases)
	{
		level.sectors[0].floorplane = aFloor;
		level.sectors[0].ceilingplane = aCeil;
		std::vector<FMapThing> things = {SlopeThing(c.kind, c.x, c.y, c.z)};
		things[0].angle = int16_t(c.angle);
		things[0].id = c.id;
		things[0].args[0] = c.arg0;
		SpawnMakers(things);
		EXPECT_EQ(things[0].type, 0) << c.what;
		const secplane_t &changed = c.ceiling ? level.sectors[0].ceilingplane : level.sectors[0].floorplane;
		const secplane_t &kept = c.ceiling ? level.sectors[0].floorplane : level.sectors[0].ceilingplane;
		ExpectHeights(changed, c.heights, c.what);
		EXPECT_TRUE(SamePlane(kept, c.ceiling ? aFloor : aCeil)) << c.what;
		EXPECT_EQ(changed.normal.Z > 0, !c.ceiling) << c.what;
	}

	// Copy things: A's floor from B's tilted one, whether or not the tag
	// exists the thing is handled.
	std::vector<FMapThing> copies = {SlopeThing(21, 64, 64), SlopeThing(22, 64, 64)};
	copies[0].args[0] = 5;
	copies[1].args[0] = 6;
	level.sectors[0].floorplane = aFloor;
	level.sectors[0].ceilingplane = aCeil;
	SpawnMakers(copies);
	EXPECT_TRUE(SamePlane(level.sectors[0].floorplane, level.sectors[1].floorplane));
	EXPECT_TRUE(SamePlane(level.sectors[0].ceilingplane, aCeil));
	EXPECT_EQ(copies[0].type, 0);
	EXPECT_EQ(copies[1].type, 0);
}

TEST_F(SlopeTest, APointLineThingChoosesTheSectorOnItsSide)
{
	MapDesc map = RampRooms();
	LoadTextMap(map, TextMapOptions{"", {{{"linedef", JOINING_LINE}, {"id = 7;"}}}, "", "", {}});
	const secplane_t aFloor = level.sectors[0].floorplane;
	// In B, 32 above B's floor: B tilts from the line at B's height (64)
	// to the thing at 96; A stays.
	std::vector<FMapThing> things = {SlopeThing(15, 192, 64, 32)};
	things[0].args[0] = 7;
	SpawnMakers(things);
	ExpectHeights(level.sectors[1].floorplane, {{128, 0, 64}, {192, 10, 96}, {256, 128, 128}}, "B floor");
	EXPECT_TRUE(SamePlane(level.sectors[0].floorplane, aFloor));
}

TEST_F(SlopeTest, APointLineThingInLineWithItsLineLeavesThePlane)
{
	LoadTextMap(RampRooms(), TextMapOptions{"", {{{"linedef", 0}, {"id = 7;"}}}, "", "", {}});
	// A's west wall runs along x = 0: a thing at x = 0 (inside A only at
	// its corner edge) lies on its extension.
	const secplane_t before = level.sectors[0].floorplane;
	std::vector<FMapThing> things = {SlopeThing(15, 0, 64, 32)};
	things[0].args[0] = 7;
	testing::internal::CaptureStdout();
	SpawnMakers(things);
	const std::string output = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(SamePlane(level.sectors[0].floorplane, before));
	EXPECT_EQ(output, "Slope thing at (0.000000,64.000000) lies directly on its target line.\n");
}

// A triangle: corners (0, 0), (0, 128), (128, 0), floor 0, ceiling 128.
MapDesc Triangle()
{
	MapDesc map;
	map.sectors.push_back(MapSector{0, 128});
	map.vertices = {{0, 0}, {0, 128}, {128, 0}};
	for (uint16_t i = 0; i < 3; i++)
	{
		MapSidedef side;
		side.sector = 0;
		map.sidedefs.push_back(side);
		MapLinedef line;
		line.v1 = i;
		line.v2 = uint16_t((i + 1) % 3);
		line.flags = 1;
		line.front = i;
		map.linedefs.push_back(line);
	}
	MapThing start;
	start.x = 16;
	start.y = 16;
	start.type = 1;
	start.flags = 0x7 | 0x700;
	map.things.push_back(start);
	return map;
}

MapThing VertexThing(int kind, int16_t x, int16_t y, int16_t z)
{
	MapThing t;
	t.x = x;
	t.y = y;
	t.z = z;
	t.type = int16_t(9000 + kind);
	t.flags = 0x7 | 0x700;
	return t;
}

TEST_F(SlopeTest, VertexHeightsTiltTriangles)
{
	struct Case
	{
		const char *what;
		std::vector<MapThing> things;
		std::string zfloor; // raw key for the vertex (0, 128)
		std::initializer_list<HeightAt> floor, ceiling;
	};
	const std::initializer_list<HeightAt> flatFloor = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}};
	const std::initializer_list<HeightAt> flatCeiling = {{0, 0, 128}, {128, 0, 128}, {0, 128, 128}};
	const Case cases[] = {
		{"one floor height", {VertexThing(23, 0, 128, 64)}, "", {{0, 0, 0}, {128, 0, 0}, {0, 128, 64}, {0, 64, 32}},
		    flatCeiling},
		{"one ceiling height", {VertexThing(24, 128, 0, 64)}, "", flatFloor,
		    {{0, 0, 128}, {0, 128, 128}, {128, 0, 64}, {64, 0, 96}}},
		{"the later thing wins", {VertexThing(23, 0, 128, 64), VertexThing(23, 0, 128, 32)}, "",
		    {{0, 0, 0}, {128, 0, 0}, {0, 128, 32}}, flatCeiling},
		{"the text map's height wins", {VertexThing(23, 0, 128, 64), VertexThing(23, 0, 128, 32)}, "zfloor = 16;",
		    {{0, 0, 0}, {128, 0, 0}, {0, 128, 16}}, flatCeiling},
		{"the text map alone", {}, "zfloor = 16;", {{0, 0, 0}, {128, 0, 0}, {0, 128, 16}}, flatCeiling},
		{"a thing on no vertex", {VertexThing(23, 1, 128, 64)}, "", flatFloor, flatCeiling},
	};
	for (const Case &c : cases)
	{
		MapDesc map = Triangle();
		map.things.insert(map.things.end(), c.things.begin(), c.things.end());
		TextMapOptions options;
		if (!c.zfloor.empty())
			options.extra[{"vertex", 1}] = {c.zfloor};
		LoadTextMap(map, options);
		const sector_t &sec = level.sectors[0];
		ExpectHeights(sec.floorplane, c.floor, c.what);
		ExpectHeights(sec.ceilingplane, c.ceiling, c.what);
		EXPECT_GE(sec.floorplane.normal.Z, 0) << c.what;
		EXPECT_LE(sec.ceilingplane.normal.Z, 0) << c.what;
		EXPECT_EQ(vertexdatas.Size(), 0u) << c.what;
		EXPECT_EQ(vertexdatas.Max(), 0u) << c.what;
	}
}

TEST_F(SlopeTest, AFourSidedSectorIsNotTilted)
{
	MapDesc map = RampRooms();
	map.things.push_back(VertexThing(23, 0, 128, 64));
	LoadTextMap(map, TextMapOptions{"", {{{"vertex", 0}, {"zfloor = 40;"}}}, "", "", {}});
	ExpectHeights(level.sectors[0].floorplane, {{0, 0, 0}, {0, 128, 0}, {128, 128, 0}}, "A floor");
}

} // namespace
