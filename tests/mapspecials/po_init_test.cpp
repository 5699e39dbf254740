// Building the polyobjects at level start.

#include <cmath>

#include "mapspecials/polyobj_testing.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

using PolyInitTest = PolyobjTest;

// The square, drawn around (-256, 256), must end up around (512, 640) with every side and vertex
// moved by the same offset of (768, 384).
TEST_F(PolyInitTest, AStartLinePolyobjectIsMovedFromItsAnchorToItsSpot)
{
	PolyMap pm;
	// The last three arguments come back as the polyobject's number 7, mirror 3 and sound sequence
	// 20; the half size of 16 gives corners 16 units either side of the centre.
	const int start = pm.StartLineSquare(-256, 256, 16, 7, 3, 20);
	pm.Place(7, -256, 256, 512, 640);
	Load(pm.map);

	ASSERT_EQ(po_NumPolyobjs, 1);
	const FPolyObj &po = polyobjs[0];
	EXPECT_EQ(po.number, 7);
	EXPECT_EQ(po.mirrorNumber, 3);
	EXPECT_EQ(po.soundSequence, 20);
	EXPECT_EQ(po.crushDamage, 0);
	EXPECT_FALSE(po.hurtOnContact);
	EXPECT_EQ(po.hasPortals, 0);
	EXPECT_EQ(po.position, DVector2(512., 640.));
	EXPECT_EQ(po.centroid, DVector2(512., 640.));
	ASSERT_EQ(po.wallSides.Size(), 4u);
	ASSERT_EQ(po.wallLines.Size(), 4u);
	ASSERT_EQ(po.wallVertices.Size(), 4u);
	// The walk starts at the start line's first vertex.
	EXPECT_EQ(po.wallSides[0]->linedef, &level.lines[unsigned(start)]);
	// Spawning clears the start line's special and its first argument.
	EXPECT_EQ(level.lines[unsigned(start)].special, 0);
	EXPECT_EQ(level.lines[unsigned(start)].args[0], 0);
	// The first corner is the spot (512, 640) minus the half size of 16 on each axis.
	EXPECT_EQ(VertexAt(po, 0), DVector2(496., 624.));
	// Rest offsets are taken from the centroid: (496, 624) - (512, 640) = (-16, -16), and the
	// opposite corner gives (16, 16).
	EXPECT_EQ(po.restOffsets[0], DVector2(-16., -16.));
	EXPECT_EQ(po.restOffsets[2], DVector2(16., 16.));
	for (side_t *side : po.wallSides)
		EXPECT_TRUE(side->Flags & WALLF_POLYOBJ);
	// Line boxes went with the vertices.
	const line_t &south = level.lines[unsigned(start)];
	EXPECT_EQ(south.bbox[BOXBOTTOM], 624.);
	EXPECT_EQ(south.bbox[BOXLEFT], 496.);
	// R_PointInSubsector takes 16.16 fixed-point coordinates, hence the shifts by 16.
	EXPECT_EQ(po.centroidSubsector, R_PointInSubsector(512 << 16, 640 << 16));
	EXPECT_EQ(po.extent.Left(), 496.);
	// The top of the extent is 640 + 16.
	EXPECT_EQ(po.extent.Top(), 656.);
	EXPECT_EQ(LinksAt(po, 512, 640), 1);
	EXPECT_EQ(PO_GetPolyobj(7), &po);
	// A number with no polyobject finds nothing.
	EXPECT_EQ(PO_GetPolyobj(8), nullptr);
	EXPECT_EQ(polyspawns, nullptr);

	// The subsectors of the drawing are marked, and only those.
	int marked = 0;
	for (int i = 0; i < numsubsectors; i++)
	{
		bool polyseg = false;
		for (uint32_t j = 0; j < subsectors[i].numsegs; j++)
		{
			const side_t *side = subsectors[i].firstseg[j].sidedef;
			polyseg |= side != nullptr && (side->Flags & WALLF_POLYOBJ);
		}
		EXPECT_EQ((subsectors[i].flags & SSECF_POLYORG) != 0, polyseg) << i;
		marked += polyseg;
	}
	EXPECT_GT(marked, 0);
	// Each node's stored length must equal the length of its direction after the 16.16 values are
	// turned into units; for dx = 3 and dy = 4 that is 5.
	for (int i = 0; i < numnodes; i++)
	{
		const double dx = nodes[i].dx / 65536., dy = nodes[i].dy / 65536.;
		EXPECT_EQ(nodes[i].len, float(std::sqrt(dx * dx + dy * dy))) << i;
	}
}

TEST_F(PolyInitTest, SpawnKindsAndSoundSequencesAsTheMapSays)
{
	struct Case
	{
		int16_t kind;
		int sequence;
		int crush;
		bool hurt;
		int expectedSequence;
	};
	// Values 5000 and -1 are expected to read back as 0, while 4095 is kept; only the crush and
	// hurt kinds set a crush damage of 3, and only the hurt kind hurts on contact.
	const Case cases[] = {
		{POLY_SPOT, 4095, 0, false, 4095},
		{POLY_SPOT_CRUSH, 5000, 3, false, 0},
		{POLY_SPOT_HURT, -1, 3, true, 0},
	};
	for (const Case &c : cases)
	{
		PolyMap pm;
		pm.StartLineSquare(-256, 256, 16, 2);
		pm.Place(2, -256, 256, 512, 512, c.kind);
		TextMapOptions options;
		options.ns = "Orsek";
		// Binary map arguments are single bytes, so the sequence goes through the text map's arg2
		// on linedef 4, which lets 5000 and -1 be written.
		options.extra[{"linedef", 4}] = {"arg2 = " + std::to_string(c.sequence) + ";"};
		LoadFiles({TextMapWad("MAP01", pm.map, options)});
		P_SetupLevel("MAP01", 0);
		ASSERT_EQ(po_NumPolyobjs, 1) << c.kind;
		EXPECT_EQ(polyobjs[0].crushDamage, c.crush) << c.kind;
		EXPECT_EQ(polyobjs[0].hurtOnContact, c.hurt) << c.kind;
		EXPECT_EQ(polyobjs[0].soundSequence, c.expectedSequence) << c.kind;
	}
}

TEST_F(PolyInitTest, ExplicitLinesAreOrderedByTheirOrderNumber)
{
	PolyMap pm;
	// South order 2, east 1, north 3, west 3: equal orders keep side order.
	const int first = pm.Square(-256, 256, 16, {{5, 4, 2, 9, 40}, {5, 4, 1, 6, 30}, {5, 4, 3}, {5, 4, 3}});
	pm.Place(4, -256, 256, 512, 512);
	Load(pm.map);
	ASSERT_EQ(po_NumPolyobjs, 1);
	const FPolyObj &po = polyobjs[0];
	ASSERT_EQ(po.wallSides.Size(), 4u);
	const int order[] = {1, 0, 2, 3};
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(po.wallSides[unsigned(i)]->linedef, &level.lines[unsigned(first + order[i])]) << i;
	// From the first sorted line, with no range test.
	EXPECT_EQ(po.mirrorNumber, 6);
	EXPECT_EQ(po.soundSequence, 30);
	EXPECT_EQ(po.number, 4);
	EXPECT_EQ(po.position, DVector2(512., 512.));
	// Like a start line, every explicit line has its special cleared.
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(level.lines[unsigned(first + i)].special, 0) << i;
}

TEST_F(PolyInitTest, BrokenPolyobjectDataIsReportedAndTheLevelLoads)
{
	struct Case
	{
		const char *what;
		void (*build)(PolyMap &);
		std::vector<std::string> messages;
		int emptyPolys;
	};
	// Each case lists the messages it must print exactly once, and how many table entries are left
	// with no lines.
	const Case cases[] = {
		{"an explicit line without order",
		 [](PolyMap &pm) {
			 pm.Square(-256, 256, 16, {{5, 4, 1}, {5, 4, 0}, {5, 4, 3}, {5, 4, 4}});
			 pm.Place(4, -256, 256, 512, 512);
		 },
		 {"\034GSpawnPolyobj: Explicit line missing order number in poly 4, linedef 5.\n",
		  "\034GTranslateToStartSpot: Unable to match polyobj tag: 4\n",
		  "\034GPO_Init: StartSpot located without an Anchor point: 0\n"},
		 1},
		{"a spot without lines",
		 [](PolyMap &pm) { pm.Thing(POLY_SPOT, 512, 512, 9); },
		 {"\034GSpawnPolyobj: Poly 9 does not exist\n", "\034GPO_Init: StartSpot located without an Anchor point: 0\n"},
		 1},
		{"an anchor without a polyobject",
		 [](PolyMap &pm) { pm.Thing(POLY_ANCHOR, -256, 256, 5); },
		 {"\034GTranslateToStartSpot: Unable to match polyobj tag: 5\n"}, 0},
		{"a spot without an anchor",
		 [](PolyMap &pm) {
			 pm.StartLineSquare(-256, 256, 16, 3);
			 pm.Thing(POLY_SPOT, 512, 512, 3);
		 },
		 {"\034GPO_Init: StartSpot located without an Anchor point: 3\n"}, 0},
		{"two spots of one start line",
		 [](PolyMap &pm) {
			 pm.StartLineSquare(-256, 256, 16, 3);
			 pm.Thing(POLY_SPOT, 512, 512, 3);
			 pm.Thing(POLY_SPOT, 700, 700, 3);
			 pm.Thing(POLY_ANCHOR, -256, 256, 3);
		 },
		 {"\034GSpawnPolyobj: Poly 3 does not exist\n", "\034GPO_Init: StartSpot located without an Anchor point: 0\n"},
		 1},
	};
	for (const Case &c : cases)
	{
		PolyMap pm;
		c.build(pm);
		PrintCapture capture;
		Load(pm.map);
		for (const std::string &message : c.messages)
			EXPECT_EQ(capture.Count(message), 1) << c.what << ": " << message;
		// The count of the message prefix must equal the listed count, so no other such message is
		// printed.
		EXPECT_EQ(capture.Count("\034G"), int(c.messages.size())) << c.what << capture.Text();
		int empty = 0;
		for (int i = 0; i < po_NumPolyobjs; i++)
			empty += polyobjs[i].wallLines.Size() == 0;
		EXPECT_EQ(empty, c.emptyPolys) << c.what;
		// Empty polyobjects take part in nothing.
		PO_LinkToSubsectors();
		for (int i = 0; i < po_NumPolyobjs; i++)
		{
			if (polyobjs[i].wallLines.Size() == 0)
			{
				EXPECT_EQ(polyobjs[i].pieces, nullptr) << c.what;
			}
		}
		// The level is freed between cases so that each case loads a fresh map.
		P_FreeLevelData();
	}
}

TEST_F(PolyInitTest, TheTableRunsFromTheLastSpawnedSpotAndTheLaterOfTwoSpotsGetsTheLines)
{
	PolyMap pm;
	pm.StartLineSquare(-256, 256, 16, 1);
	pm.StartLineSquare(-256, 512, 16, 2);
	pm.Place(1, -256, 256, 300, 300);
	pm.Place(2, -256, 512, 600, 600);
	// A second spot for 2, spawned last: met first, it takes the lines.
	pm.Thing(POLY_SPOT, 800, 800, 2);
	Load(pm.map);
	// The table has three entries: one for each spot of 2 and one for 1.
	ASSERT_EQ(po_NumPolyobjs, 3);
	EXPECT_EQ(polyobjs[0].number, 2);
	EXPECT_EQ(polyobjs[0].position, DVector2(800., 800.));
	EXPECT_EQ(polyobjs[0].centroid, DVector2(800., 800.));
	// The earlier spot of 2 finds its lines already taken and is left empty with number 0.
	EXPECT_EQ(polyobjs[1].number, 0);
	EXPECT_EQ(polyobjs[1].wallSides.Size(), 0u);
	EXPECT_EQ(polyobjs[2].number, 1);
	EXPECT_EQ(polyobjs[2].centroid, DVector2(300., 300.));
}

TEST_F(PolyInitTest, AStartLoopThatNeverClosesGivesWhatItReaches)
{
	PolyMap pm;
	// Three lines of a square: the walk ends at the open corner.
	const int first = pm.StartLineSquare(-256, 256, 16, 6);
	// This removes the west line and the last sidedef that was pushed, which is that line's side.
	pm.map.linedefs.erase(pm.map.linedefs.begin() + first + 3);
	pm.map.sidedefs.pop_back();
	pm.Place(6, -256, 256, 512, 512);
	PrintCapture capture;
	Load(pm.map);
	ASSERT_EQ(po_NumPolyobjs, 1);
	EXPECT_EQ(polyobjs[0].wallSides.Size(), 3u);
	// Three sides go from the start vertex to the open corner, so they visit four corners.
	EXPECT_EQ(polyobjs[0].wallVertices.Size(), 4u);
	EXPECT_EQ(polyobjs[0].position, DVector2(512., 512.));
	EXPECT_EQ(VertexAt(polyobjs[0], 0), DVector2(496., 496.));
}

TEST_F(PolyInitTest, TheTableIsFreedWithTheLevel)
{
	PolyMap pm;
	pm.StartLineSquare(-256, 256, 16, 1);
	pm.Place(1, -256, 256, 512, 512);
	Load(pm.map);
	ASSERT_EQ(po_NumPolyobjs, 1);
	// Linking creates pieces, so freeing the level also has links to release.
	PO_LinkToSubsectors();
	ASSERT_NE(polyobjs[0].pieces, nullptr);
	P_FreeLevelData();
	// Freeing the level resets the table pointer, the count and the polyobject block map.
	EXPECT_EQ(polyobjs, nullptr);
	EXPECT_EQ(po_NumPolyobjs, 0);
	EXPECT_EQ(PolyBlockMap, nullptr);
}

} // namespace
