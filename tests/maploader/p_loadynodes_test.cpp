/*
 * Checks that P_LoadYNodes turns extended node data into the level's vertices, segs, subsectors
 * and nodes, and that it rejects data that does not fit the loaded map. The data may be plain or
 * compressed, and may use GL types 0 to 3. Each test loads a small map and describes a tree as
 * YNodeData. ExtendedNodeLump packs that description under a four-letter magic, and Read hands it
 * to the loader with the magic split from the rest. Where a test loads several maps, ResetLevel
 * and Wads.DeleteAll come first, so each case starts from a freshly loaded map.
 */
#include "maploader/maploader_testing.h"

#include "maploader/p_bsp.h"

namespace
{

class YNodesTest : public MapLoaderTest
{
protected:
	// Reads the lump's bytes after the magic as P_LoadYNodes gets them.
	void Read(const Bytes &lump)
	{
		// The reader covers only the bytes after the magic, so its length is four less than the
		// lump's.
		MemoryReader reader(reinterpret_cast<const char *>(lump.data()) + 4, long(lump.size() - 4));
		// The magic is assembled from the first four bytes, least significant first.
		const uint32_t magic = uint32_t(lump[0]) | uint32_t(lump[1]) << 8 | uint32_t(lump[2]) << 16 | uint32_t(lump[3]) << 24;
		P_LoadYNodes(reader, magic);
	}
};

// The first test map's room as one leaf of its four line segs.
YNodeData YRoomNodes()
{
	YNodeData data;
	// The room's four corners count as the map's own vertices; the one added vertex lies at x =
	// 128 in 16.16, is read back as 128 map units and becomes vertex 4.
	data.ownVertices = 4;
	data.addedVertices = {{128 << 16, 0}};
	data.subsectorSegs = {4};
	for (uint32_t i = 0; i < 4; i++)
		data.segs.push_back({i, (i + 1) % 4, i, 0});
	return data;
}

// The same room as GL segs: v1 and partner, the leaf closed by its segs.
YNodeData GlRoomNodes()
{
	YNodeData data = YRoomNodes();
	for (YSeg &seg : data.segs)
		seg.v2 = 0xFFFFFFFF;
	return data;
}

} // namespace

TEST_F(YNodesTest, PlainAndCompressedDataGiveTheSameTree)
{
	for (const char *magic : {"XNOD", "YNOD"})
	{
		ResetLevel();
		Wads.DeleteAll();
		LoadMap(FirstTestMap());
		const vertex_t *oldData = level.vertexes.Data();
		Read(ExtendedNodeLump(magic, YRoomNodes(), 0));
		ASSERT_EQ(numsubsectors, 1) << magic;
		ASSERT_EQ(numsegs, 4);
		EXPECT_EQ(numnodes, 0);
		ASSERT_EQ(level.vertexes.Size(), 5u);
		// Four own vertices plus one added exceed the four loaded, so the array is replaced.
		EXPECT_NE(level.vertexes.Data(), oldData);
		EXPECT_EQ(level.vertexes[4].x, 128);
		EXPECT_EQ(level.lines[1].v1, &level.vertexes[1]);
		EXPECT_EQ(segs[1].v1, &level.vertexes[1]);
		EXPECT_EQ(segs[1].v2, &level.vertexes[2]);
		EXPECT_EQ(segs[1].linedef, &level.lines[1]);
		EXPECT_EQ(segs[1].frontsector, &level.sectors[0]);
		EXPECT_EQ(subsectors[0].firstseg, segs);
	}
}

TEST_F(YNodesTest, AddedVerticesOverwriteTheTailWhenTheCountsMatch)
{
	MapDesc map = FirstTestMap();
	// An unused fifth vertex: four own plus one added equals the five loaded, so vertex 4 is
	// overwritten in place and the array stays where it was.
	map.vertices.push_back({999, 999});
	LoadMap(map);
	const vertex_t *oldData = level.vertexes.Data();
	Read(ExtendedNodeLump("XNOD", YRoomNodes(), 0));
	EXPECT_EQ(level.vertexes.Data(), oldData);
	EXPECT_EQ(level.vertexes.Size(), 5u);
	EXPECT_EQ(level.vertexes[4].x, 128);
}

TEST_F(YNodesTest, UnknownMagicsDoNothing)
{
	LoadMap(FirstTestMap());
	// An unrecognised magic is ignored without an error and leaves the level untouched.
	Read(ExtendedNodeLump("ZNOD", YRoomNodes(), 0));
	EXPECT_EQ(segs, nullptr);
	EXPECT_EQ(level.vertexes.Size(), 4u);
}

TEST_F(YNodesTest, DataThatDoesNotFitTheLevelIsRejected)
{
	struct Case
	{
		const char *what;
		int type;
		void (*change)(YNodeData &);
		const char *error;
	};
	// The map has four vertices and four one-sided lines, indices 0 to 3. A child without the leaf
	// bit 0x80000000 names a node, so 0 is the root itself; 0x80000001 names subsector 1 when only
	// one exists.
	const Case cases[] = {
		{"more own vertices", 0, [](YNodeData &d) { d.ownVertices = 5; }, "Incorrect number of vertexes in nodes.\n"},
		{"fewer own vertices than lines use", 0, [](YNodeData &d) { d.ownVertices = 3; }, "Incorrect number of vertexes in nodes.\n"},
		{"a seg count off the sum", 0, [](YNodeData &d) { d.segCount = 3; }, "Incorrect number of segs in nodes.\n"},
		{"vertex 1000 of 5", 0, [](YNodeData &d) { d.segs[0].v2 = 1000; }, "Invalid node data.\n"},
		{"line 4 of 4", 0, [](YNodeData &d) { d.segs[0].line = 4; }, "Invalid node data.\n"},
		{"side 2", 0, [](YNodeData &d) { d.segs[0].side = 2; }, "Invalid node data.\n"},
		{"a missing back side", 0, [](YNodeData &d) { d.segs[0].side = 1; }, "Invalid node data.\n"},
		{"a child that is the root", 0, [](YNodeData &d) { d.nodes = {YNode{0, 0, 1, 0, {}, {0x80000000, 0}}}; }, "Invalid node data.\n"},
		{"a subsector past the count", 0, [](YNodeData &d) { d.nodes = {YNode{0, 0, 1, 0, {}, {0x80000000, 0x80000001}}}; },
			"Invalid node data.\n"},
		{"a partner past the segs", 1,
			[](YNodeData &d) {
				for (YSeg &seg : d.segs)
					seg.v2 = 0xFFFFFFFF;
				// Seg 2 names seg 4 as its partner, but only segs 0 to 3 exist.
				d.segs[2].v2 = 4;
			},
			"Invalid node data.\n"},
		{"a leaf of minisegs only", 1,
			[](YNodeData &d) {
				// Every seg loses its line and partner, so the leaf has no seg a sector can come
				// from.
				for (YSeg &seg : d.segs)
					seg = {seg.v1, 0xFFFFFFFF, 0xFFFF, 0};
			},
			"Invalid node data.\n"},
		{"data that ends early", 0, [](YNodeData &d) { d.segCount = 5; }, "Incorrect number of segs in nodes.\n"},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		LoadMap(FirstTestMap());
		YNodeData data = YRoomNodes();
		c.change(data);
		// Type 0 cases use plain XNOD; the others are packed as GL type 1 under XGLN.
		const Bytes lump = ExtendedNodeLump(c.type == 0 ? "XNOD" : "XGLN", data, c.type);
		EXPECT_EQ(ErrorOf([&] { Read(lump); }), c.error) << c.what;
		EXPECT_EQ(segs, nullptr) << c.what;
	}

	// Vertices merged before the seg count failed stay.
	ResetLevel();
	Wads.DeleteAll();
	LoadMap(FirstTestMap());
	YNodeData data = YRoomNodes();
	data.segCount = 7;
	EXPECT_NE(ErrorOf([&] { Read(ExtendedNodeLump("XNOD", data, 0)); }), "");
	EXPECT_EQ(level.vertexes.Size(), 5u);

	// A stream that stops inside a record.
	Bytes lump = ExtendedNodeLump("XNOD", YRoomNodes(), 0);
	// Three bytes short leaves the last record partial, which is caught as invalid data, not as a
	// count mismatch.
	lump.resize(lump.size() - 3);
	ResetLevel();
	Wads.DeleteAll();
	LoadMap(FirstTestMap());
	EXPECT_EQ(ErrorOf([&] { Read(lump); }), "Invalid node data.\n");
}

TEST_F(YNodesTest, GlSegsCloseTheirLeafAndMinisegsBorrowItsSector)
{
	LoadMap(FirstTestMap());
	YNodeData data = GlRoomNodes();
	// A miniseg from the added vertex, partnered with seg 1.
	data.subsectorSegs = {5};
	// Seg 4 starts at the added vertex, has no line and names seg 1 as its partner; seg 1 is
	// changed to name seg 4 back.
	data.segs.push_back({4, 1, 0xFFFFFFFF, 0});
	data.segs[1].v2 = 4;
	data.nodes = {YNode{0x18000, 0x28000, 0x10000, 0, {{1, 2, 3, 4}, {5, 6, 7, 8}}, {0x80000000, 0x80000000}}};
	// Two children naming one leaf is allowed; nodes are checked, leaves
	// are not.
	Read(ExtendedNodeLump("XGL3", data, 3));
	ASSERT_EQ(numsegs, 5);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(segs[i].v2, segs[(i + 1) % 5].v1) << i;
	EXPECT_EQ(segs[4].linedef, nullptr);
	EXPECT_EQ(segs[4].sidedef, nullptr);
	EXPECT_EQ(segs[4].frontsector, &level.sectors[0]);
	// With no line, the miniseg takes its leaf's sector on both sides.
	EXPECT_EQ(segs[4].backsector, &level.sectors[0]);
	EXPECT_EQ(segs[4].partner, &segs[1]);
	EXPECT_EQ(segs[1].partner, &segs[4]);
	EXPECT_EQ(segs[0].partner, nullptr);
	ASSERT_EQ(numnodes, 1);
	// Type 3 partitions are 16.16 already.
	EXPECT_EQ(nodes[0].x, 0x18000);
	EXPECT_EQ(nodes[0].y, 0x28000);
	// The bounding boxes are read as given: the second box's third value is 7.
	EXPECT_EQ(nodes[0].bbox[1][2], 7.f);
	EXPECT_EQ(nodes[0].children[0], LeafChild(&subsectors[0]));

	// Types 0 to 2 shift whole map units.
	ResetLevel();
	Wads.DeleteAll();
	LoadMap(FirstTestMap());
	data = GlRoomNodes();
	data.nodes = {YNode{3, -2, 1, 0, {}, {0x80000000, 0x80000000}}};
	Read(ExtendedNodeLump("YGL2", data, 2));
	ASSERT_EQ(numnodes, 1);
	// Type 2 stores whole units, shifted up by 16 bits: 3 becomes 0x30000 and -2 becomes -131072.
	EXPECT_EQ(nodes[0].x, 3 << 16);
	EXPECT_EQ(nodes[0].y, -2 * 65536);
}

TEST_F(YNodesTest, DataWithoutLeavesOrWithAnEmptyLeafIsRejected)
{
	struct Case
	{
		const char *magic;
		int type;
		bool emptyLeaf; // else no subsectors, segs or nodes at all
	};
	const Case cases[] = {
		{"XNOD", 0, false}, {"YNOD", 0, false}, {"XGLN", 1, false}, {"XGL2", 2, false}, {"YGL3", 3, false},
		{"XNOD", 0, true}, {"YNOD", 0, true},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		LoadMap(FirstTestMap());
		YNodeData data = YRoomNodes();
		if (c.emptyLeaf)
		{
			// The room's leaf beside one of no segs, both children of the root.
			data.subsectorSegs = {4, 0};
			// Both root children are leaves: leaf 0 holds the four segs and leaf 1 holds none.
			data.nodes = {YNode{0, 0, 1, 0, {}, {0x80000000, 0x80000001}}};
		}
		else
		{
			data.subsectorSegs.clear();
			data.segs.clear();
		}
		const Bytes lump = ExtendedNodeLump(c.magic, data, c.type);
		EXPECT_EQ(ErrorOf([&] { Read(lump); }), "Invalid node data.\n") << c.magic << " empty leaf " << c.emptyLeaf;
		EXPECT_EQ(segs, nullptr) << c.magic;
		// Rejected data leaves neither segs nor subsectors behind.
		EXPECT_EQ(subsectors, nullptr) << c.magic;
	}
}
