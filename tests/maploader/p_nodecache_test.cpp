// The GL node check and the node cache: where cache files go, what a load
// writes and the next one reads, files that must not be trusted, the
// caching threshold, and emptying the cache.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "maploader/levelsetup_testing.h"
#include "platform/m_specialpaths.h"
#include "support/developer_level.h"
#include "support/zip_builder.h"

EXTERN_CVAR(Bool, gl_cachenodes)
EXTERN_CVAR(Float, gl_cachetime)

namespace
{

// The BSP and geometry a load ends with, as numbers.
struct FTreeSnapshot
{
	std::vector<std::pair<double, double>> vertices;
	std::vector<std::pair<long, long>> lineEnds;
	std::vector<std::vector<long>> segs;
	std::vector<std::pair<long, long>> subsectors;
	std::vector<std::vector<long>> nodes;

	bool operator==(const FTreeSnapshot &) const = default;
};

long Index(const void *p, const void *base, size_t size)
{
	return p == nullptr ? -1 : long((static_cast<const char *>(p) - static_cast<const char *>(base)) / long(size));
}

FTreeSnapshot Snapshot()
{
	FTreeSnapshot s;
	const vertex_t *v0 = level.vertexes.Data();
	for (const vertex_t &v : level.vertexes)
		s.vertices.push_back({v.x, v.y});
	for (const line_t &line : level.lines)
		s.lineEnds.push_back({Index(line.v1, v0, sizeof(vertex_t)), Index(line.v2, v0, sizeof(vertex_t))});
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		s.segs.push_back({Index(seg.v1, v0, sizeof(vertex_t)), Index(seg.v2, v0, sizeof(vertex_t)),
		    Index(seg.partner, segs, sizeof(seg_t)), Index(seg.linedef, level.lines.Data(), sizeof(line_t)),
		    Index(seg.sidedef, level.sides.Data(), sizeof(side_t))});
	}
	for (int i = 0; i < numsubsectors; i++)
		s.subsectors.push_back({Index(subsectors[i].firstseg, segs, sizeof(seg_t)), long(subsectors[i].numsegs)});
	for (int i = 0; i < numnodes; i++)
	{
		const node_t &node = nodes[i];
		std::vector<long> values = {node.x, node.y, node.dx, node.dy};
		for (const auto &box : node.bbox)
			for (float f : box)
				values.push_back(long(f));
		for (void *child : node.children)
		{
			if (IsLeafChild(child))
				values.push_back(1000000 + Index(reinterpret_cast<char *>(child) - 1, subsectors, sizeof(subsector_t)));
			else
				values.push_back(Index(child, nodes, sizeof(node_t)));
		}
		s.nodes.push_back(values);
	}
	return s;
}

// Three rooms in an L, so that the builder makes nodes; no prebuilt ones.
MapDesc BuiltMap()
{
	MapDesc map;
	map.AddRoom(0, 0, 128, 128, 0, 128);
	map.AddRoom(128, 0, 256, 128, 8, 128);
	map.AddRoom(0, 128, 128, 256, 16, 128);
	map.JoinRooms(0, 1);
	map.JoinRooms(0, 2);
	MapThing start;
	start.x = 32;
	start.y = 32;
	start.type = 1;
	map.things.push_back(start);
	return map;
}

class NodeCacheTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		const char *home = getenv("HOME");
		SavedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
		Recorder.GLNodes = true;
		SavedCacheTime = gl_cachetime;
		SavedCacheNodes = gl_cachenodes;
	}

	void TearDown() override
	{
		gl_cachetime = SavedCacheTime;
		gl_cachenodes = SavedCacheNodes;
		setenv("HOME", SavedHome.c_str(), 1);
		LevelSetupTest::TearDown();
	}

	std::string CacheFile(const char *mapname = "MAP01")
	{
		std::unique_ptr<MapData> map(P_OpenMapData(mapname, false));
		return MakeNodeCachePath(map.get(), false).GetChars();
	}

	static bool Exists(const std::string &path)
	{
		struct stat info;
		return stat(path.c_str(), &info) == 0;
	}

	static std::string ReadFile(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	static void WriteFile(const std::string &path, const std::string &bytes)
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << bytes;
	}

	// Loads the map, printing nothing, and says whether the builder ran.
	bool LoadAndBuild(const char *mapname = "MAP01")
	{
		DeveloperLevel dev(3);
		testing::internal::CaptureStdout();
		P_SetupLevel(mapname, 0);
		Output = testing::internal::GetCapturedStdout();
		return Output.find("BSP generation took") != std::string::npos;
	}

	TempDir Home;
	std::string SavedHome;
	std::string Output;
	float SavedCacheTime = 0;
	bool SavedCacheNodes = true;
};

TEST_F(NodeCacheTest, TheFileNameKeepsTheMapFilesPath)
{
	LoadMap(BuiltMap());
	const std::string cache = M_GetCachePath(false).GetChars();
	EXPECT_EQ(cache.rfind(Home.Path(), 0), 0u) << cache;
	const std::string wad = Wads.GetWadFullName(Wads.GetLumpFile(Wads.CheckNumForName("MAP01")));
	ASSERT_EQ(wad[0], '/');
	// The file's absolute path follows the cache folder's "/": two slashes.
	EXPECT_EQ(CacheFile(), cache + "/" + wad + "/MAP01.kqc");
}

TEST_F(NodeCacheTest, AMapInAnArchiveNamesItsEntryWithPercentSigns)
{
	// An archive not named after the folder keeps the WAD as an entry: the
	// map is that entry, so the archive is the folder and the entry's path
	// the file.
	const Bytes zip = MapZip(BuiltMap(), "E1M1");
	Dir.Write("pack.zip", std::string(zip.begin(), zip.end()));
	TArray<FString> names;
	names.Push(FString(Dir.File("pack.zip").c_str()));
	Wads.InitMultipleFiles(names);
	const std::string path = CacheFile("E1M1");
	EXPECT_EQ(path, std::string(M_GetCachePath(false).GetChars()) + "/" + Dir.File("pack.zip") + "/maps%e1m1.wad.kqc");
}

TEST_F(NodeCacheTest, AMapInANestedWADNamesTheWADAndItsMarker)
{
	// In an archive named like the folder, the WAD is opened as a file of
	// its own: the map is its marker, and the file holding it is
	// "archive:entry".
	const Bytes zip = MapZip(BuiltMap(), "E1M1");
	Dir.Write("maps.zip", std::string(zip.begin(), zip.end()));
	TArray<FString> names;
	names.Push(FString(Dir.File("maps.zip").c_str()));
	Wads.InitMultipleFiles(names);
	const std::string path = CacheFile("E1M1");
	EXPECT_EQ(path, std::string(M_GetCachePath(false).GetChars()) + "/" + Dir.File("maps.zip") + "/maps%e1m1.wad:E1M1.kqc");
}

TEST_F(NodeCacheTest, BuiltNodesAreWrittenAndTheNextLoadReadsThem)
{
	gl_cachetime = 0;
	LoadMap(BuiltMap());
	ASSERT_TRUE(LoadAndBuild());
	EXPECT_NE(Output.find("Caching nodes\n"), std::string::npos) << Output;
	const FTreeSnapshot built = Snapshot();
	ASSERT_TRUE(Exists(CacheFile()));
	ASSERT_GT(built.nodes.size(), 0u);

	EXPECT_FALSE(LoadAndBuild()) << Output;
	EXPECT_TRUE(hasglnodes);
	EXPECT_TRUE(Snapshot() == built);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->Sector, &level.sectors[0]);
}

TEST_F(NodeCacheTest, TheFileHoldsItsHeaderFieldByField)
{
	gl_cachetime = 0;
	LoadMap(BuiltMap());
	LoadAndBuild();
	const std::string bytes = ReadFile(CacheFile());
	const unsigned numlines = level.lines.Size();
	ASSERT_GT(bytes.size(), 28 + 8 * numlines);
	EXPECT_EQ(bytes.substr(0, 4), "CACH");
	EXPECT_EQ(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8, int(numlines));
	EXPECT_EQ(bytes.substr(8, 16), std::string(reinterpret_cast<const char *>(level.checksum), 16));
	for (unsigned i = 0; i < numlines; i++)
	{
		const unsigned at = 24 + 8 * i;
		EXPECT_EQ(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8, level.lines[i].v1 - level.vertexes.Data()) << i;
		EXPECT_EQ(uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8, level.lines[i].v2 - level.vertexes.Data()) << i;
	}
	EXPECT_EQ(bytes.substr(24 + 8 * numlines, 4), "YGL3");
}

namespace
{

int32_t Int32At(const std::string &bytes, size_t at)
{
	return int32_t(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
	    | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
}

void PutInt16(std::string &out, int16_t value)
{
	out += char(value & 0xFF);
	out += char(uint16_t(value) >> 8);
}

// The same node data in the older GL layout: partitions as whole units in
// 16 bits instead of 16.16 in 32; everything before the nodes is alike.
std::string OlderLayout(const std::string &body)
{
	size_t at = 4;
	const int32_t vertices = Int32At(body, at);
	at += 4 + 8 * size_t(vertices);
	const int32_t subsectors = Int32At(body, at);
	at += 4 + 4 * size_t(subsectors);
	const int32_t numsegs = Int32At(body, at);
	at += 4 + 13 * size_t(numsegs);
	const int32_t numnodes = Int32At(body, at);
	at += 4;
	std::string out = body.substr(0, at);
	for (int32_t i = 0; i < numnodes; i++)
	{
		for (int k = 0; k < 4; k++)
		{
			const int32_t fixed = Int32At(body, at + 4 * size_t(k));
			EXPECT_EQ(fixed & 0xFFFF, 0) << "node " << i;
			PutInt16(out, int16_t(fixed >> 16));
		}
		out += body.substr(at + 16, 24);
		at += 40;
	}
	EXPECT_EQ(at, body.size());
	return out;
}

} // namespace

TEST_F(NodeCacheTest, TheOlderGLLayoutIsReadToo)
{
	gl_cachetime = 0;
	LoadMap(BuiltMap());
	ASSERT_TRUE(LoadAndBuild());
	const FTreeSnapshot built = Snapshot();
	const std::string good = ReadFile(CacheFile());
	const size_t header = 24 + 8 * size_t(level.lines.Size());
	ASSERT_EQ(good.substr(header, 4), "YGL3");

	// The body unpacked, turned into the older layout and packed again.
	std::string body(1 << 16, '\0');
	uLongf bodysize = body.size();
	ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(body.data()), &bodysize,
	              reinterpret_cast<const Bytef *>(good.data() + header + 4), good.size() - header - 4),
	    Z_OK);
	body.resize(bodysize);
	const std::string older = OlderLayout(body);
	std::string packed(compressBound(older.size()), '\0');
	uLongf packedsize = packed.size();
	ASSERT_EQ(compress(reinterpret_cast<Bytef *>(packed.data()), &packedsize,
	              reinterpret_cast<const Bytef *>(older.data()), older.size()),
	    Z_OK);
	packed.resize(packedsize);
	WriteFile(CacheFile(), good.substr(0, header) + "YGL2" + packed);

	gl_cachetime = 1e9f;
	EXPECT_FALSE(LoadAndBuild()) << Output;
	EXPECT_EQ(Output.find("Error loading nodes"), std::string::npos) << Output;
	EXPECT_TRUE(hasglnodes);
	EXPECT_TRUE(Snapshot() == built);
}

TEST_F(NodeCacheTest, FilesThatDoNotFitAreBuiltOverAndTheLevelKeepsItsGeometry)
{
	gl_cachetime = 1e9f; // nothing is rewritten
	LoadMap(BuiltMap());
	const FTreeSnapshot built = [&] {
		gl_cachetime = 0;
		LoadAndBuild();
		gl_cachetime = 1e9f;
		return Snapshot();
	}();
	const std::string good = ReadFile(CacheFile());
	const unsigned numlines = level.lines.Size();

	struct Case
	{
		const char *what;
		std::string bytes;
		bool message;
	};
	std::string badMagic = good, badCount = good, badMd5 = good, badVertex = good;
	badMagic[0] = 'X';
	badCount[4]++;
	badMd5[8] ^= 1;
	// Line 1's end vertex is 10,000.
	badVertex[24 + 12] = char(10000 & 255);
	badVertex[24 + 13] = char(10000 >> 8);
	std::string badFormat = good;
	badFormat[24 + 8 * numlines + 3] = '9';
	const Case cases[] = {
		{"wrong magic", badMagic, false},
		{"wrong line count", badCount, false},
		{"wrong checksum", badMd5, false},
		{"unknown format", badFormat, false},
		{"vertex out of range", badVertex, false},
		{"truncated in the line table", good.substr(0, 30), false},
		{"truncated body", good.substr(0, good.size() - 10), true},
	};
	for (const Case &c : cases)
	{
		WriteFile(CacheFile(), c.bytes);
		EXPECT_TRUE(LoadAndBuild()) << c.what;
		EXPECT_EQ(Output.find("Error loading nodes: ") != std::string::npos, c.message) << c.what << ": " << Output;
		// The build starts from the map's own vertices, so it ends as the
		// first one did.
		EXPECT_TRUE(Snapshot() == built) << c.what;
	}
}

TEST_F(NodeCacheTest, AFailedReadPutsTheVerticesBack)
{
	gl_cachetime = 0;
	LoadMap(BuiltMap());
	LoadAndBuild();
	const std::string good = ReadFile(CacheFile());
	std::unique_ptr<MapData> map(P_OpenMapData("MAP01", false));

	// The level as the loader has it before the BSP: the map's own vertices.
	P_FreeLevelData();
	P_LoadVertexes(map.get());
	FMissingTextureTracker missing;
	P_LoadSectors(map.get(), missing);
	P_LoadLineDefs(map.get());
	P_LoadSideDefs2(map.get(), missing);
	P_FinishLoadingLineDefs();
	const FTreeSnapshot before = Snapshot();

	WriteFile(CacheFile(), good.substr(0, good.size() - 10));
	testing::internal::CaptureStdout();
	EXPECT_FALSE(ReadNodeCache(map.get()));
	const std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output.rfind("Error loading nodes: ", 0), 0u) << output;
	EXPECT_TRUE(Snapshot() == before);
	EXPECT_EQ(segs, nullptr);
	EXPECT_EQ(nodes, nullptr);

	// Read whole, the lines take the cached ends and the table says where
	// each old vertex went.
	WriteFile(CacheFile(), good);
	std::unique_ptr<int[]> table;
	ASSERT_TRUE(ReadNodeCache(map.get(), &table));
	ASSERT_NE(table, nullptr);
	for (size_t i = 0; i < before.lineEnds.size(); i++)
	{
		const line_t &line = level.lines[unsigned(i)];
		EXPECT_EQ(table[before.lineEnds[i].first], line.v1 - level.vertexes.Data()) << i;
		EXPECT_EQ(table[before.lineEnds[i].second], line.v2 - level.vertexes.Data()) << i;
		EXPECT_EQ(line.v1->x, before.vertices[size_t(before.lineEnds[i].first)].first) << i;
		EXPECT_EQ(line.v1->y, before.vertices[size_t(before.lineEnds[i].first)].second) << i;
	}
}

TEST_F(NodeCacheTest, OnlyBuildsAsLongAsTheThresholdAreCached)
{
	LoadMap(BuiltMap());
	gl_cachenodes = false;
	LoadAndBuild();
	ASSERT_FALSE(Exists(CacheFile()));
	gl_cachenodes = true;
	std::unique_ptr<MapData> map(P_OpenMapData("MAP01", false));

	struct Case
	{
		float cachetime;
		int ms;
		bool cached;
		const char *message;
	};
	// The default is the float nearest 0.6, a little above it.
	const Case cases[] = {
		{0.6f, 600, false, "Not caching nodes (time = 0.600000)\n"},
		{0.6f, 601, true, "Caching nodes\n"},
		{0.6f, 0, false, "Not caching nodes (time = 0.000000)\n"},
		{0, 0, true, "Caching nodes\n"},
	};
	for (const Case &c : cases)
	{
		remove(CacheFile().c_str());
		gl_cachetime = c.cachetime;
		DeveloperLevel dev(3);
		testing::internal::CaptureStdout();
		// The nodes were just built as GL nodes: straight to the cache step.
		EXPECT_FALSE(P_CheckNodes(map.get(), true, c.ms)) << c.ms;
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.ms;
		EXPECT_EQ(Exists(CacheFile()), c.cached) << c.ms;
	}

	// Nodes that are GL nodes already are not built again.
	remove(CacheFile().c_str());
	gl_cachetime = 0.6f;
	const FTreeSnapshot before = Snapshot();
	EXPECT_FALSE(P_CheckNodes(map.get(), false, 0));
	EXPECT_TRUE(Snapshot() == before);
	EXPECT_FALSE(Exists(CacheFile()));
}

TEST_F(NodeCacheTest, SettingsAreArchivedGlobally)
{
	for (const char *name : {"gl_cachenodes", "gl_cachetime"})
	{
		FBaseCVar *var = FindCVar(name, nullptr);
		ASSERT_NE(var, nullptr) << name;
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL)) << name;
	}
	EXPECT_EQ(gl_cachenodes.GetGenericRepDefault(CVT_Bool).AsBool, true);
	EXPECT_EQ(gl_cachetime.GetGenericRepDefault(CVT_Float).AsFloat, 0.6f);
}

TEST_F(NodeCacheTest, ClearNodeCacheEmptiesTheFolderAndKeepsIt)
{
	const int savedState = gamestate;
	gamestate = FullConsole;
	// Nothing to do without the folder.
	C_DoCommand("clearnodecache");
	const std::string cache = M_GetCachePath(true).GetChars();

	TempDir outside;
	outside.Write("keep.txt", "kept");
	CreatePath((cache + "/a/b").c_str());
	WriteFile(cache + "/a/b/MAP01.kqc", "x");
	WriteFile(cache + "/top.kqc", "y");
	ASSERT_EQ(symlink(outside.Path().c_str(), (cache + "/link").c_str()), 0);

	// Menus and scripts may not run it.
	UnsafeExecutionContext = true;
	testing::internal::CaptureStdout();
	C_DoCommand("clearnodecache");
	const std::string refused = testing::internal::GetCapturedStdout();
	UnsafeExecutionContext = false;
	EXPECT_NE(refused.find("Cannot execute unsafe command"), std::string::npos) << refused;
	EXPECT_TRUE(Exists(cache + "/top.kqc"));

	C_DoCommand("clearnodecache");
	gamestate = savedState;

	EXPECT_TRUE(Exists(cache));
	EXPECT_FALSE(Exists(cache + "/a"));
	EXPECT_FALSE(Exists(cache + "/top.kqc"));
	struct stat info;
	EXPECT_NE(lstat((cache + "/link").c_str(), &info), 0);
	// The link went, not what it pointed at.
	EXPECT_EQ(outside.Read("keep.txt"), "kept");
}

} // namespace

namespace
{

TEST_F(NodeCacheTest, PlainNodesStayAsTheGameTreeAndGLNodesAreBuilt)
{
	// The plain nodes of two joined rooms: leaves that are not closed
	// outlines, so not GL nodes.
	LoadMap(TwoRoomMap());
	gl_cachetime = 1e9f;
	ASSERT_TRUE(LoadAndBuild());
	EXPECT_NE(Output.find("Not caching nodes (time = "), std::string::npos) << Output;
	EXPECT_FALSE(Exists(CacheFile()));
	EXPECT_TRUE(hasglnodes);
	EXPECT_TRUE(P_CheckForGLNodes());

	// The game walks the map's own tree: one node, two leaves, each with
	// its room's sector.
	ASSERT_NE(gamenodes, nodes);
	EXPECT_EQ(numgamenodes, 1);
	ASSERT_EQ(numgamesubsectors, 2);
	EXPECT_EQ(gamesubsectors[0].sector, &level.sectors[1]);
	EXPECT_EQ(gamesubsectors[1].sector, &level.sectors[0]);
	EXPECT_EQ(P_PointInSubsector(64, 64)->sector, &level.sectors[0]);
	EXPECT_EQ(P_PointInSubsector(192, 64)->sector, &level.sectors[1]);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->Sector, &level.sectors[1]);
}

} // namespace
