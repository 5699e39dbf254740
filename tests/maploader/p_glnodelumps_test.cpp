/*
 * Tests that P_LoadGLNodes reads a map's GL node lumps from several places and refuses sets it
 * cannot use. The places are a GL_ marker or GL_LEVEL lump after the map in the same wad, a .gwa
 * file beside the wad, a map file's own lumps, or the map's SSECTORS lump in an extended GL
 * format. RoomGL builds one closed leaf of the first test map in versions 2, 3 and 5, and
 * WadWithGL appends it to the map. The fixture's OpenAndLoad reads the level arrays that the
 * expectations compare seg pointers against. Each looped case resets the level and deletes the
 * loaded wads, so one case leaves nothing for the next.
 */
#include "maploader/maploader_testing.h"

#include <filesystem>

#include "maploader/p_bsp.h"

namespace
{

class GLNodeLumpsTest : public MapLoaderTest
{
protected:
	// Opens a map of the loaded files and reads its geometry and sides.
	std::unique_ptr<MapData> OpenAndLoad(const char *name)
	{
		// The map is read in a fixed order: vertices, sectors, lines, sides, then the lines'
		// finishing step. P_LoadGLNodes then finds arrays to point its segs into.
		auto data = Open(name);
		level.maptype = MAPTYPE_YELK;
		P_LoadVertexes(data.get());
		P_LoadSectors(data.get(), Missing);
		P_LoadLineDefs(data.get());
		P_LoadSideDefs2(data.get(), Missing);
		P_FinishLoadingLineDefs();
		return data;
	}
};

// The four GL lumps of one set are kept as raw bytes, so a case can overwrite a single byte or a
// whole lump before the set is written into a wad.
struct GLSet
{
	Bytes vertexes, segs, subsectors, nodes;
};

// The room's GL nodes: one leaf whose line 3 is split at the fourth GL
// vertex (128, 0), the other three GL vertices unused, one node.
GLSet RoomGL(int version)
{
	// The bit marking a seg's vertex index as a GL vertex depends on the version: bit 15 for 2,
	// bit 30 for 3, bit 31 for 5. gl | 3 is thus the fourth GL vertex, (128, 0).
	const uint32_t gl = version == 2 ? 0x8000 : version == 3 ? 0x40000000 : 0x80000000;
	GLSet set;
	// Coordinates are 16.16 fixed point, so 128 << 16 loads as x = 128.
	set.vertexes = GLVertexLump(version == 5 ? "gNd5" : "gNd2", {{0, 0}, {0, 0}, {0, 0}, {128 << 16, 0}});
	std::vector<GLSeg> segs = {
		{0, 1, 0, 0, 0xFFFFFFFF}, {1, 2, 1, 0, 0xFFFFFFFF}, {2, 3, 2, 0, 0xFFFFFFFF},
		{3, gl | 3, 3, 0, 0xFFFFFFFF}, {gl | 3, 0, 3, 0, 0xFFFFFFFF},
	};
	set.segs = GLSegsLump(segs, version);
	// One leaf that lists all five segs from seg 0, which closes the room.
	set.subsectors = GLSubsectorsLump({{5, 0}}, version);
	// The leaf flag is bit 15 in the 16-bit node formats and bit 31 in version 5; both children of
	// the one node are leaf 0.
	const uint32_t leaf = version == 5 ? 0x80000000 : 0x8000;
	set.nodes = GLNodesLump({MapNode{0, 0, 1, 0, {}, {leaf, leaf}}}, version);
	return set;
}

// A GL_LEVEL lump naming the map in its text stands in for the marker, since GL_ plus a long map
// name exceeds a lump name's eight characters.
Bytes WadWithGL(const std::string &mapname, const GLSet &set, bool levelLump = false)
{
	WadBuilder wad;
	FirstTestMap().AddTo(wad, mapname);
	if (levelLump)
		wad.Lump("GL_LEVEL", TextBytes("LEVEL=" + mapname + "\nBUILDER=test\n"));
	else
		wad.Marker("GL_" + mapname);
	wad.Lump("GL_VERT", set.vertexes).Lump("GL_SEGS", set.segs).Lump("GL_SSECT", set.subsectors).Lump("GL_NODES", set.nodes);
	return wad.Build();
}

} // namespace

TEST_F(GLNodeLumpsTest, VersionsTwoThreeAndFiveLoad)
{
	for (int version : {2, 3, 5})
	{
		ResetLevel();
		Wads.DeleteAll();
		Load({WadWithGL("MAP01", RoomGL(version))});
		auto data = OpenAndLoad("MAP01");

		ASSERT_TRUE(P_LoadGLNodes(data.get())) << version;
		// The four GL vertices are appended after the four map vertices, so GL vertex 3 becomes
		// level vertex 7.
		ASSERT_EQ(level.vertexes.Size(), 8u);
		EXPECT_EQ(level.lines[0].v1, &level.vertexes[0]);
		ASSERT_EQ(numsegs, 5);
		EXPECT_EQ(segs[3].v2, &level.vertexes[7]);
		EXPECT_EQ(level.vertexes[7].x, 128);
		EXPECT_EQ(segs[4].linedef, &level.lines[3]);
		EXPECT_EQ(segs[4].frontsector, &level.sectors[0]);
		ASSERT_EQ(numnodes, 1);
		EXPECT_EQ(nodes[0].children[0], LeafChild(&subsectors[0]));
	}
}

TEST_F(GLNodeLumpsTest, AGLLevelLumpNamesLongMaps)
{
	Load({WadWithGL("LONGMAP1", RoomGL(5), true)});
	auto data = OpenAndLoad("LONGMAP1");
	EXPECT_TRUE(P_LoadGLNodes(data.get()));
	EXPECT_EQ(numsubsectors, 1);
}

TEST_F(GLNodeLumpsTest, UnusableSetsAreRefused)
{
	struct Case
	{
		const char *what;
		void (*change)(GLSet &);
		const char *message;
	};
	const Case cases[] = {
		{"version 4", [](GLSet &s) { s.vertexes[3] = '4'; }, "GL nodes v4 found. This format is not supported by Thyrrel\n"},
		{"another magic", [](GLSet &s) { s.vertexes[0] = 'x'; }, "GL nodes v1 found. This format is not supported by Thyrrel\n"},
		{"an open leaf", [](GLSet &s) { s.subsectors = GLSubsectorsLump({{4, 0}}, 5); }, nullptr},
		{"no subsectors", [](GLSet &s) { s.subsectors.clear(); }, nullptr},
		{"no nodes", [](GLSet &s) { s.nodes.clear(); }, nullptr},
		{"a node that is its own child", [](GLSet &s) { s.nodes = GLNodesLump({MapNode{0, 0, 1, 0, {}, {0, 0x80000000}}}, 5); }, nullptr},
		{"a partner past the segs",
			[](GLSet &s) { s.segs = GLSegsLump({{0, 1, 0, 0, 9}, {1, 2, 1, 0}, {2, 3, 2, 0}, {3, 0x80000003, 3, 0}, {0x80000003, 0, 3, 0}}, 5); },
			"GL nodes contain invalid data. The BSP has to be rebuilt.\n"},
		{"a GL vertex past the GL vertices",
			[](GLSet &s) { s.segs = GLSegsLump({{0, 1, 0, 0}, {1, 2, 1, 0}, {2, 3, 2, 0}, {3, 0x80000004, 3, 0}, {0x80000004, 0, 3, 0}}, 5); },
			"GL nodes contain invalid data. The BSP has to be rebuilt.\n"},
		{"a leaf starting with a miniseg",
			[](GLSet &s) { s.segs = GLSegsLump({{0, 1}, {1, 2, 1, 0}, {2, 3, 2, 0}, {3, 0x80000003, 3, 0}, {0x80000003, 0, 3, 0}}, 5); },
			"GL nodes contain invalid data. The BSP has to be rebuilt.\n"},
		{"a side left uncovered",
			[](GLSet &s) { s.segs = GLSegsLump({{0, 1, 0, 0}, {1, 2, 1, 0}, {2, 3, 2, 0}, {3, 0x80000003, 3, 0}, {0x80000003, 0}}, 5); },
			"1 missing segs counted in GL nodes.\nThe BSP has to be rebuilt.\n"},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		GLSet set = RoomGL(5);
		c.change(set);
		Load({WadWithGL("MAP01", set)});
		auto data = OpenAndLoad("MAP01");
		// The capture starts after loading, so only the output of P_LoadGLNodes is counted.
		PrintCapture capture;
		EXPECT_FALSE(P_LoadGLNodes(data.get())) << c.what;
		if (c.message != nullptr)
		{
			EXPECT_EQ(capture.Count(c.message), 1) << c.what << capture.Text();
		}
		else
		{
			EXPECT_EQ(capture.Count("GL nodes"), 0) << c.what << capture.Text();
		}
	}
}

// The room's lines are one-sided: a seg on a back side has no side and no
// sector, like the plain and extended readers' segs on a missing side.
TEST_F(GLNodeLumpsTest, ASegOnASideItsLineLacksIsRefused)
{
	for (int version : {2, 3, 5})
	{
		const uint32_t gl = version == 2 ? 0x8000 : version == 3 ? 0x40000000 : 0x80000000;
		for (uint16_t side : {0, 1})
		{
			ResetLevel();
			Wads.DeleteAll();
			GLSet set = RoomGL(version);
			// A zero-length seg at vertex 1 on line 1's side keeps the leaf
			// closed and every front side covered.
			set.segs = GLSegsLump({{0, 1, 0, 0}, {1, 1, 1, side}, {1, 2, 1, 0}, {2, 3, 2, 0}, {3, gl | 3, 3, 0},
			    {gl | 3, 0, 3, 0}}, version);
			// With six segs the leaf must list six to stay closed.
			set.subsectors = GLSubsectorsLump({{6, 0}}, version);
			Load({WadWithGL("MAP01", set)});
			auto data = OpenAndLoad("MAP01");
			PrintCapture capture;
			// Side 0 exists on every line and loads. Side 1 names a back side that the one-sided
			// line lacks, so the whole set is refused and segs stays null.
			EXPECT_EQ(P_LoadGLNodes(data.get()), side == 0) << version << " side " << side;
			EXPECT_EQ(capture.Count("GL nodes contain invalid data. The BSP has to be rebuilt.\n"), side == 0 ? 0 : 1)
			    << version << " side " << side << capture.Text();
			if (side == 0)
			{
				ASSERT_EQ(numsegs, 6);
				EXPECT_EQ(segs[1].sidedef, level.lines[1].sidedef[0]);
			}
			else
			{
				EXPECT_EQ(segs, nullptr);
			}
		}
	}
}

TEST_F(GLNodeLumpsTest, AMarkerWithoutFourLumpsAfterItIsNoGLSet)
{
	WadBuilder wad;
	FirstTestMap().AddTo(wad, "MAP01");
	GLSet set = RoomGL(5);
	wad.Marker("GL_MAP01").Lump("GL_VERT", set.vertexes).Lump("GL_SEGS", set.segs).Lump("GL_SSECT", set.subsectors);
	// GL_NODES sits in a second wad, so the marker in the first has only three lumps after it.
	Load({wad.Build(), WadBuilder().Lump("GL_NODES", set.nodes).Build()});
	auto data = OpenAndLoad("MAP01");
	EXPECT_FALSE(P_LoadGLNodes(data.get()));
}

TEST_F(GLNodeLumpsTest, GLNodesInTheMapsNodeLumpComeFirst)
{
	MapDesc map = FirstTestMap();
	YNodeData data;
	data.ownVertices = 4;
	data.subsectorSegs = {4};
	for (uint32_t i = 0; i < 4; i++)
		data.segs.push_back({i, 0xFFFFFFFF, i, 0});
	// An XGLN body in the map's SSECTORS lump holds four partnerless segs on the map's own
	// vertices and one leaf.
	map.raw["SSECTORS"] = ExtendedNodeLump("XGLN", data, 1);
	auto opened = LoadMap(map);
	EXPECT_TRUE(P_LoadGLNodes(opened.get()));
	EXPECT_EQ(numsegs, 4);
	// The fourth seg ends where the first starts, closing the leaf.
	EXPECT_EQ(segs[3].v2, segs[0].v1);
}

TEST_F(GLNodeLumpsTest, AGwaFileBesideTheWadHoldsTheLumps)
{
	struct Case
	{
		const char *what;
		bool write;
		const char *segsName;
		bool loaded;
	};
	const Case cases[] = {
		{"a GWA file", true, "GL_SEGS", true},
		{"no GWA file", false, "GL_SEGS", false},
		{"misnamed lumps", true, "SEGS", false},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		// The GWA file a previous case wrote is removed, so a case that writes none finds none.
		std::filesystem::remove(Dir.File("file0.gwa"));
		Load({FirstTestMap().Wad("MAP01")});
		GLSet set = RoomGL(2);
		if (c.write)
		{
			WadBuilder gwa;
			// A misnamed GL_SEGS lump makes the GWA set unusable, and no segs are loaded.
			gwa.Marker("GL_MAP01").Lump("GL_VERT", set.vertexes).Lump(c.segsName, set.segs);
			gwa.Lump("GL_SSECT", set.subsectors).Lump("GL_NODES", set.nodes);
			WriteArchive(Dir, "file0.gwa", gwa.Build());
		}
		auto data = OpenAndLoad("MAP01");
		EXPECT_EQ(P_LoadGLNodes(data.get()), c.loaded) << c.what;
		EXPECT_EQ(numsegs, c.loaded ? 5 : 0) << c.what;
	}
}

TEST_F(GLNodeLumpsTest, AMapFileCarriesItsOwnGLLumps)
{
	GLSet set = RoomGL(3);
	WadBuilder wad;
	FirstTestMap().AddTo(wad, "MAP01");
	wad.Marker("GL_MAP01").Lump("GL_VERT", set.vertexes).Lump("GL_SEGS", set.segs);
	wad.Lump("GL_SSECT", set.subsectors).Lump("GL_NODES", set.nodes);
	// The map is opened straight from the file on disk, and its GL lumps are found in that same
	// file.
	const std::string name = "file:" + WriteArchive(Dir, "map.wad", wad.Build());
	auto data = OpenAndLoad(name.c_str());
	EXPECT_TRUE(P_LoadGLNodes(data.get()));
	EXPECT_EQ(numsegs, 5);
}
