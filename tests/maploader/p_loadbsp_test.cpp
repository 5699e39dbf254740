/*
 * Tests the reading of a binary BSP (subsectors, nodes and segs) from map lumps that the test
 * helpers build, in both record layouts picked by the xnd4 flag. The fixture loads geometry and
 * sides through LoadMap and then runs the three readers in order. A reader that finds a fault sets
 * ForceNodeBuild, and the fixture then skips the readers after it. UseGameTree points the game
 * tree globals at the loaded tree so P_PointInSubsector can walk it, and TearDown clears them
 * again. Each case resets the level and the WAD set before it builds its map.
 */
#include "maploader/p_bsp.h"

#include <cmath>
#include <functional>

#include "maploader/maploader_testing.h"

namespace
{

class BspTest : public MapLoaderTest
{
protected:
	void TearDown() override
	{
		// Clears the game tree globals that UseGameTree may have pointed at this test's tree,
		// before the base fixture tears the level down.
		gamenodes = nullptr;
		numgamenodes = 0;
		gamesubsectors = nullptr;
		numgamesubsectors = 0;
		MapLoaderTest::TearDown();
	}

	// Geometry and sides, then the three BSP readers in order while the BSP
	// is usable.
	void LoadBsp(const MapDesc &map, bool xnd4)
	{
		auto data = LoadMap(map);
		// Subsectors come first: the node reader checks child subsector numbers against them, and
		// the seg reader frees them again when it refuses the segs.
		P_LoadSubsectors(data.get(), xnd4);
		// Once a reader has set ForceNodeBuild, later readers are skipped; the failing reader has
		// already freed what it loaded, and the tests expect nodes and segs to stay null.
		if (!ForceNodeBuild)
			P_LoadNodes(data.get(), xnd4);
		if (!ForceNodeBuild)
			P_LoadSegs(data.get(), xnd4);
	}

	void UseGameTree()
	{
		// P_PointInSubsector walks gamenodes and gamesubsectors, not nodes and subsectors, so the
		// tests copy the loaded tree across before they look up points.
		gamenodes = nodes;
		numgamenodes = numnodes;
		gamesubsectors = subsectors;
		numgamesubsectors = numsubsectors;
	}
};

// Builds one front-side seg for each of the map's first four linedefs, running from v1 to v2 with
// the angle SegAngle gives; the map needs at least four linedefs.
std::vector<MapSeg> RoomSegs(const MapDesc &map)
{
	std::vector<MapSeg> segs;
	for (size_t i = 0; i < 4; i++)
	{
		const MapLinedef &line = map.linedefs[i];
		segs.push_back({line.v1, line.v2, SegAngle(map.vertices[line.v1], map.vertices[line.v2]), uint16_t(i), 0});
	}
	return segs;
}

// The first test map's BSP in either record layout, changed by the case.
MapDesc RoomWithBsp(bool xnd4, const std::function<void(std::vector<MapSeg> &, std::vector<MapSubsector> &,
	std::vector<MapNode> &)> &change)
{
	// By default there is one subsector {4, 0}, meaning four segs from seg 0, and no nodes, so the
	// whole map is a single leaf; a case edits these records before they are encoded into lumps.
	MapDesc map = FirstTestMap();
	std::vector<MapSeg> segs = RoomSegs(map);
	std::vector<MapSubsector> subs = {{4, 0}};
	std::vector<MapNode> nodes;
	change(segs, subs, nodes);
	map.raw["SEGS"] = SegsLump(segs, xnd4);
	map.raw["SSECTORS"] = SubsectorsLump(subs, xnd4);
	map.raw["NODES"] = NodesLump(nodes, xnd4);
	return map;
}

} // namespace

TEST_F(BspTest, TheFirstTestMapIsOneLeafWithoutNodes)
{
	for (bool xnd4 : {false, true})
	{
		ResetLevel();
		Wads.DeleteAll();
		// The empty change keeps the default single leaf.
		LoadBsp(RoomWithBsp(xnd4, [](auto &, auto &, auto &) {}), xnd4);
		EXPECT_FALSE(ForceNodeBuild) << xnd4;
		ASSERT_EQ(numsubsectors, 1);
		EXPECT_EQ(numnodes, 0);
		ASSERT_EQ(numsegs, 4);
		EXPECT_EQ(subsectors[0].firstseg, &segs[0]);
		EXPECT_EQ(subsectors[0].numsegs, 4u);
		for (int i = 0; i < 4; i++)
		{
			EXPECT_EQ(segs[i].linedef, &level.lines[i]);
			EXPECT_EQ(segs[i].sidedef, &level.sides[i]);
			EXPECT_EQ(segs[i].frontsector, &level.sectors[0]);
			// The room's lines are one-sided, so no seg has a back sector.
			EXPECT_EQ(segs[i].backsector, nullptr);
			EXPECT_EQ(segs[i].v1, level.lines[i].v1);
		}
		UseGameTree();
		// With zero nodes, any point gets subsector 0, even one far outside the room.
		EXPECT_EQ(P_PointInSubsector(5000, -5000), &subsectors[0]);
	}
}

TEST_F(BspTest, UnusableLumpsAreReportedAndTheBspRebuilt)
{
	using Change = std::function<void(std::vector<MapSeg> &, std::vector<MapSubsector> &, std::vector<MapNode> &)>;
	struct Case
	{
		const char *message;
		Change change;
		bool omitSegs = false;
	};
	// A subsector record is {count, first seg}: {1, 4} names seg 4 alone; {4, 2} names segs 2 to
	// 5, of which 4 and 5 lie past the four segs; {4, 1} names segs 1 to 4. Node children use bit
	// 0x8000 for a leaf in the normal layout.
	const Case cases[] = {
		{"This map has an incomplete BSP tree.\n", [](auto &, auto &, auto &) {}, true},
		{"This map has an incomplete BSP tree.\n", [](auto &, auto &subs, auto &) { subs.clear(); }},
		{"Subsector 0 is empty.\n", [](auto &, auto &subs, auto &) { subs[0].numsegs = 0; }},
		{"Subsector 0 contains invalid segs 4-4\nThe BSP will be rebuilt.\n", [](auto &, auto &subs, auto &) { subs[0] = {1, 4}; }},
		{"Subsector 0 contains invalid segs 4-5\nThe BSP will be rebuilt.\n", [](auto &, auto &subs, auto &) { subs[0] = {4, 2}; }},
		{"Subsector 0 contains invalid segs 4-4\nThe BSP will be rebuilt.\n", [](auto &, auto &subs, auto &) { subs[0] = {4, 1}; }},
		{"BSP node 0 references invalid subsector 1.\nThe BSP will be rebuilt.\n",
			[](auto &, auto &, auto &nodes) { nodes = {MapNode{0, 0, 1, 0, {}, {0x8000, 0x8001}}}; }},
		{"BSP node 0 references invalid node 0.\nThe BSP will be rebuilt.\n",
			[](auto &, auto &, auto &nodes) { nodes = {MapNode{0, 0, 1, 0, {}, {0, 0}}}; }},
		{"BSP node 2 references node 0,\nwhich is already used by node 1.\nThe BSP will be rebuilt.\n",
			[](auto &, auto &subs, auto &nodes) {
				// Two leaves of two segs each. Node 0 has both leaves as children, node 1 has node
				// 0 and leaf 0, and node 2 has node 0 and node 1, so node 0 gets a second parent.
				subs = {{2, 0}, {2, 2}};
				nodes = {MapNode{0, 0, 1, 0, {}, {0x8000, 0x8001}}, MapNode{0, 0, 1, 0, {}, {0, 0x8000}},
					MapNode{0, 0, 1, 0, {}, {0, 1}}};
			}},
		{"Seg 0 references a nonexistant vertex 9 (max 4).\nThe BSP will be rebuilt.\n", [](auto &segs, auto &, auto &) { segs[0].v2 = 9; }},
		{"Seg 1 references a nonexistant linedef 7 (max 4).\nThe BSP will be rebuilt.\n", [](auto &segs, auto &, auto &) { segs[1].line = 7; }},
		{"The linedef for seg 2 references a nonexistant sidedef 2 (max 4).\nThe BSP will be rebuilt.\n",
			[](auto &segs, auto &, auto &) { segs[2].side = 2; }},
		{"The linedef for seg 2 references a nonexistant sidedef -1 (max 4).\nThe BSP will be rebuilt.\n",
			[](auto &segs, auto &, auto &) { segs[2].side = 1; }},
	};
	for (bool xnd4 : {false, true})
	{
		for (const Case &c : cases)
		{
			ResetLevel();
			Wads.DeleteAll();
			auto change = c.change;
			if (xnd4)
			{
				// The same children with the xNd4 leaf bit.
				change = [&c](std::vector<MapSeg> &segs, std::vector<MapSubsector> &subs, std::vector<MapNode> &nodes) {
					c.change(segs, subs, nodes);
					for (MapNode &node : nodes)
					{
						for (uint32_t &child : node.children)
						{
							// Moves the leaf bit to the top bit and keeps the index, so 0x8001
							// becomes 0x80000001.
							if (child & 0x8000)
								child = (child & 0x7FFF) | 0x80000000;
						}
					}
				};
			}
			MapDesc map = RoomWithBsp(xnd4, change);
			// Leaving SEGS out entirely has to give the same incomplete tree message as an empty
			// leaf list.
			if (c.omitSegs)
				map.omit.insert("SEGS");
			PrintCapture capture;
			LoadBsp(map, xnd4);
			// Each message must appear exactly once; the captured text is printed on failure to
			// help find the cause.
			EXPECT_EQ(capture.Count(c.message), 1) << c.message << xnd4 << capture.Text();
			EXPECT_TRUE(ForceNodeBuild) << c.message;
			EXPECT_EQ(nodes, nullptr) << c.message;
			EXPECT_EQ(segs, nullptr) << c.message;
		}
	}
}

TEST_F(BspTest, SegsMissingAfterTheLeavesFreeTheWholeTree)
{
	// The leaf reader already refuses a map without segs, so the leaves and
	// nodes come from a complete copy of the map in another file.
	for (bool omit : {true, false})
	{
		ResetLevel();
		Wads.DeleteAll();
		const MapDesc full = RoomWithBsp(false, [](auto &, auto &, auto &) {});
		MapDesc nosegs = full;
		if (omit)
			nosegs.omit.insert("SEGS");
		else
			nosegs.raw["SEGS"] = Bytes(11, 0); // less than one record
		// MAP01 supplies the complete leaves and nodes, and MAP02 supplies only the bad segs.
		Load({full.Wad("MAP01"), nosegs.Wad("MAP02")});
		auto complete = Open("MAP01");
		P_LoadSubsectors(complete.get());
		P_LoadNodes(complete.get());
		ASSERT_FALSE(ForceNodeBuild);
		ASSERT_NE(subsectors, nullptr);
		auto broken = Open("MAP02");
		PrintCapture capture;
		// The seg reader runs on its own here, so any freeing of the tree comes from it.
		P_LoadSegs(broken.get());
		EXPECT_EQ(capture.Text(), "This map has no segs.\n") << omit;
		EXPECT_TRUE(ForceNodeBuild);
		EXPECT_EQ(segs, nullptr);
		EXPECT_EQ(numsegs, 0);
		// Refusing the segs also frees the subsectors and nodes loaded from the other map and
		// zeroes their counts.
		EXPECT_EQ(subsectors, nullptr);
		EXPECT_EQ(numsubsectors, 0);
		EXPECT_EQ(nodes, nullptr);
	}
}

TEST_F(BspTest, NodeChildrenNameSubsectorsAndNodes)
{
	// Root node 1 splits at y = 128: below is node 0, which splits at
	// x = 128 into subsectors 0 (right) and 1 (left); above is subsector 2.
	for (bool xnd4 : {false, true})
	{
		ResetLevel();
		Wads.DeleteAll();
		const uint32_t leaf = xnd4 ? 0x80000000 : 0x8000;
		MapDesc map = RoomWithBsp(xnd4, [leaf](auto &, auto &subs, auto &nodes) {
			subs = {{1, 0}, {1, 1}, {2, 2}};
			// Records are {x, y, dx, dy, two child boxes, children}. Node 0 runs up the line x =
			// 128; root node 1 runs right along y = 128, so its first child, node 0, holds the
			// points below it.
			nodes = {MapNode{128, 0, 0, 256, {{256, 0, 128, 256}, {256, 0, 0, 128}}, {leaf | 0, leaf | 1}},
				MapNode{0, 128, 256, 0, {{128, 0, 0, 256}, {256, 128, 0, 256}}, {0, leaf | 2}}};
		});
		LoadBsp(map, xnd4);
		ASSERT_FALSE(ForceNodeBuild);
		ASSERT_EQ(numnodes, 2);
		// The reader stores partition coordinates in 16.16 fixed point, so 128 becomes 8388608.
		EXPECT_EQ(nodes[0].x, 128 << 16);
		EXPECT_EQ(nodes[0].dy, 256 << 16);
		EXPECT_EQ(nodes[0].bbox[1][3], 128.f);
		EXPECT_EQ(nodes[1].children[0], &nodes[0]);
		// A child that is a leaf is stored as a marked subsector pointer, not a node pointer.
		EXPECT_EQ(nodes[1].children[1], LeafChild(&subsectors[2]));
		// Subsector 2 is {2, 2}, so it starts at seg 2.
		EXPECT_EQ(subsectors[2].firstseg, &segs[2]);
		UseGameTree();

		struct Point
		{
			double x, y;
			int leaf;
		};
		// Points on a partition line, such as (128, 100) and (128, 128), go to the first child. A
		// point one fixed-point unit above y = 128 still counts as below, while 128.01 goes above;
		// 127.99 lies left of x = 128 and goes to subsector 1.
		const Point points[] = {
			{200, 100, 0}, {100, 100, 1}, {128, 100, 0}, {50, 200, 2}, {50, 128, 1},
			{128, 128, 0}, {100, 128 + 1.0 / 65536, 1}, {100, 128.01, 2}, {127.99, 10, 1},
		};
		for (const Point &p : points)
			EXPECT_EQ(P_PointInSubsector(p.x, p.y), &subsectors[p.leaf]) << p.x << "," << p.y;
	}
}

TEST_F(BspTest, SegAnglesOffByADegreeMoveAFreeEndVertex)
{
	struct Case
	{
		double degrees;
		bool lineVertex;
		bool moves;
	};
	const Case cases[] = {
		{0.9, false, false},
		{1.5, false, true},
		{-1.5, false, true},
		{5, true, false},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = RoomWithBsp(false, [&c](auto &segs, auto &, auto &) {
			// Turns degrees into a 16-bit angle: 1.5 becomes round(273.07) = 273, and -1.5 becomes
			// -273, which masks to 65263.
			const uint16_t angle = uint16_t(std::lround(c.degrees / 360 * 65536) & 0xFFFF);
			// A seg from vertex 0 at (0, 0) to the free vertex 4 at (300, 0),
			// or along line 3 from vertex 3 at (256, 0) to vertex 0.
			if (c.lineVertex)
				segs[3].angle = uint16_t(segs[3].angle + angle);
			else
				segs[0] = {0, 4, angle, 0, 0};
		});
		// Vertex 4 is used by no linedef, so it is free to move; it is added after the change ran
		// and before loading.
		map.vertices.push_back({300, 0});
		LoadBsp(map, false);
		ASSERT_FALSE(ForceNodeBuild) << c.degrees;
		// Widens to a 32-bit angle and converts to radians: 273 << 16 = 17891328, about 0.02617
		// radians, so a moved vertex 4 is expected near (299.90, 7.85).
		const uint32_t bam = uint32_t(std::lround(c.degrees / 360 * 65536) & 0xFFFF) << 16;
		const double radians = bam * (2 * M_PI / 4294967296.0);
		const vertex_t &free = level.vertexes[4];
		if (c.moves)
		{
			EXPECT_NEAR(free.x, 300 * std::cos(radians), 1e-3) << c.degrees;
			EXPECT_NEAR(free.y, 300 * std::sin(radians), 1e-3) << c.degrees;
		}
		else
		{
			EXPECT_EQ(free.x, 300) << c.degrees;
			EXPECT_EQ(free.y, 0) << c.degrees;
		}
		for (int v = 0; v < 4; v++)
		{
			EXPECT_EQ(level.vertexes[v].x, map.vertices[v].x) << c.degrees;
			EXPECT_EQ(level.vertexes[v].y, map.vertices[v].y) << c.degrees;
		}
	}
}

TEST_F(BspTest, BackSectorsNeedTheTwoSidedFlagAndTheOtherSide)
{
	for (bool twosided : {true, false})
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 0, 128));
		if (!twosided)
			map.linedefs[0].flags = 0;
		std::vector<MapSeg> segs = RoomSegs(map);
		segs.push_back({map.linedefs[0].v2, map.linedefs[0].v1, 0, 0, 1});
		map.raw["SEGS"] = SegsLump(segs);
		map.raw["SSECTORS"] = SubsectorsLump({{4, 0}, {1, 4}});
		map.raw["NODES"] = NodesLump({MapNode{0, 0, 0, 256, {}, {0x8000, 0x8001}}});
		LoadBsp(map, false);
		ASSERT_FALSE(ForceNodeBuild);
		EXPECT_EQ(::segs[0].backsector, twosided ? &level.sectors[1] : nullptr);
		EXPECT_EQ(::segs[4].frontsector, &level.sectors[1]);
		EXPECT_EQ(::segs[4].backsector, twosided ? &level.sectors[0] : nullptr);
		// The loaded line keeps exactly the two-sided flag its record had.
		EXPECT_EQ((level.lines[0].flags & ML_TWOSIDED) != 0, twosided);
	}
}
