// Loading a map end to end: the first test map and its player, the order
// of a load, the node data each lump set leads to, the errors, the level
// flags, the choice of module or translator, and the printouts.

#include <cstdlib>
#include <cstring>

#include "combat/p_particles.h"
#include "core/m_random.h"
#include "maploader/levelsetup_testing.h"
#include "maploader/mapthing.h"
#include "objects/dargs.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "scripting/vm/events.h"
#include "support/command_line.h"
#include "support/developer_level.h"
#include "support/particle_redraw.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"
#include "writers/acs_assembler.h"
#include "video/r_translate.h"

EXTERN_CVAR(Bool, cl_bbannounce)

// A handler of the current map: it notes when it comes, with what of the
// level and its scripts is there yet.
class DArrivalWitness : public DEventHandler
{
	DECLARE_CLASS(DArrivalWitness, DEventHandler)
public:
	DArrivalWitness() { StandInLog.Record("MapHandlerCreated", int(level.sectors.Size())); }
};
IMPLEMENT_CLASS(DArrivalWitness, false, false)

namespace
{

constexpr double NO_VIEWZ = 3.4028234663852886e38;

// The bytes as a map's BEHAVIOR hands them over.
FBehavior *LoadBehaviorModule(const Bytes &bytes)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return FBehavior::StaticLoadModule(-1, &reader, int(bytes.size()));
}

// The services whose calls show the order of a load.
const std::set<std::string> LoadServices = {
	"S_Start", "Renderer::SetFogParams", "P_Spawn3DFloors",
	"P_SpawnSpecials", "Renderer::PreprocessLevel", "PO_Init", "P_FinalizePortals", "G_DeathMatchSpawnPlayer",
	"G_PickPlayerStart", "Renderer::Precache", "SoundRenderer::LoadSound",
	"P_ResetSightCounters", "P_BackupMapData", "Renderer::RequireGLNodes",
};

// The first test map with a legacy script header: its level information
// sets the fog density to 70 while the map's scripts are loaded, and its
// level script to 140 when it runs at the end of the setup.
MapDesc ScriptedTestMap()
{
	MapDesc map = FirstTestMap();
	map.header = TextBytes("[level info]\nconsolecmd = gr_fogdensity 400\n"
	                       "[scripts]\nruncommand(\"gr_fogdensity 800\");\n");
	return map;
}

class SetupLevelTest : public LevelSetupTest
{
};

TEST_F(SetupLevelTest, FirstTestMapLoadsAndSpawnsThePlayerAtItsStart)
{
	LoadMap(FirstTestMap());
	wminfo.partime = 0;
	players[0].viewz = 0;
	R_OldBlend = 0;
	bodyqueslot = 5;
	P_SetupLevel("MAP01", 0);

	EXPECT_EQ(level.maptype, MAPTYPE_YELK);
	EXPECT_EQ(level.vertexes.Size(), 4u);
	EXPECT_EQ(level.sectors.Size(), 1u);
	EXPECT_EQ(level.lines.Size(), 4u);
	EXPECT_EQ(level.sides.Size(), 4u);
	ASSERT_EQ(numsubsectors, 1);
	EXPECT_EQ(numsegs, 4);
	EXPECT_EQ(gamesubsectors, subsectors);
	EXPECT_EQ(numgamesubsectors, 1);
	EXPECT_EQ(numgamenodes, 0);
	EXPECT_NE(blockmaplump, nullptr);

	APlayerPawn *body = players[0].mo;
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(body->GetClass(), Pawn);
	EXPECT_EQ(body->pos.X, 128);
	EXPECT_EQ(body->pos.Y, 128);
	EXPECT_EQ(body->Sector, &level.sectors[0]);
	EXPECT_EQ(players[0].health, body->health);
	EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 1);

	uint8_t digest[16];
	std::unique_ptr<MapData> again(P_OpenMapData("MAP01", true));
	again->GetChecksum(digest);
	EXPECT_EQ(memcmp(level.checksum, digest, 16), 0);
	EXPECT_EQ(level.lumpnum, Wads.CheckNumForName("MAP01"));

	EXPECT_EQ(wminfo.partime, 180);
	EXPECT_EQ(players[0].viewz, NO_VIEWZ);
	EXPECT_EQ(R_OldBlend, int(0xFFFFFFFF));
	EXPECT_EQ(bodyqueslot, 0);
	// One room is one sound zone.
	EXPECT_EQ(level.sectors[0].ZoneNumber, 0);
	EXPECT_EQ(Zones.Size(), 1u);
	// The set-up tables are gone.
	EXPECT_EQ(MapThingsConverted.Size(), 0u);
	EXPECT_EQ(sidetemp.Size(), 0u);
	EXPECT_EQ(linemap.Size(), 0u);
}

TEST_F(SetupLevelTest, ALoadRunsItsStepsInOrder)
{
	LoadMap(ScriptedTestMap());
	// The sounds are precached after the textures.
	FPrecachedSound sound;
	// The particles of the level before are there until the level's scripts
	// are prepared, and gone when its textures are precached.
	FParticleRedraw pool;
	P_SpawnParticle(DVector3(1, 2, 3), DVector3(), DVector3(), 0xff0000, 1, 10, 2, 0, 0);
	const auto liveParticles = [] { StandInLog.Record("LiveParticles", int(FParticleRedraw::Made().size())); };
	Recorder.Preprocessed = liveParticles;
	Recorder.PrecacheSeen = liveParticles;
	P_SetupLevel("MAP01", 0);
	Recorder.Preprocessed = nullptr;
	Recorder.PrecacheSeen = nullptr;
	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->Destroy();
	QS_Close();
	const std::vector<std::string> expected = {
		"Renderer::RequireGLNodes()",
		"S_Start()",
		StandInCall("Renderer::SetFogParams", 70).GetChars(),
		"P_Spawn3DFloors()",
		"P_SpawnSpecials()",
		"Renderer::PreprocessLevel()",
		"LiveParticles(1)",
		"PO_Init()",
		"P_FinalizePortals()",
		StandInCall("Renderer::SetFogParams", 140).GetChars(),
		"Renderer::Precache()",
		"LiveParticles(0)",
		sound.LoadNote(),
		"P_ResetSightCounters(true)",
		"P_BackupMapData()",
	};
	std::set<std::string> services = LoadServices;
	services.insert("LiveParticles");
	EXPECT_EQ(CallsOf(services), expected);
}

TEST_F(SetupLevelTest, TwoRoomsWithPlainNodesPutThePlayerInItsRoom)
{
	LoadMap(TwoRoomMap());
	P_SetupLevel("MAP01", 0);
	ASSERT_FALSE(ForceNodeBuild);
	EXPECT_EQ(numnodes, 1);
	EXPECT_EQ(numsubsectors, 2);
	EXPECT_EQ(gamenodes, nodes);
	EXPECT_EQ(numgamenodes, 1);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->Sector, &level.sectors[1]);
	EXPECT_EQ(P_PointInSubsector(64, 64)->sector, &level.sectors[0]);
}

TEST_F(SetupLevelTest, ASecondLoadFreesTheFirstLevel)
{
	LoadFiles({TwoRoomMap().Wad("MAP01"), FirstTestMap().Wad("MAP02")});
	P_SetupLevel("MAP01", 0);
	ASSERT_EQ(level.sectors.Size(), 2u);
	ASSERT_EQ(CountActors(RUNTIME_CLASS(AActor)), 1);
	P_SetupLevel("MAP02", 0);
	EXPECT_EQ(level.sectors.Size(), 1u);
	EXPECT_EQ(level.lines.Size(), 4u);
	EXPECT_EQ(numsubsectors, 1);
	EXPECT_EQ(numnodes, 0);
	// The first level's body went with it; the new one stands at the new
	// start.
	EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 1);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos.X, 128);
	EXPECT_EQ(players[0].mo->Sector, &level.sectors[0]);
}

TEST_F(SetupLevelTest, FailedLoadsLeaveNothingBehindAndTheNextLoadWorks)
{
	MapDesc badSides = FirstTestMap();
	badSides.linedefs[2].front = 99;
	const Bytes textmap = WadBuilder()
	                          .Marker("MAP03")
	                          .Lump("TEXTMAP", TextBytes("namespace = \"Yelk\";\nsidedef { sector = 5; }\n"))
	                          .Marker("ENDMAP")
	                          .Build();
	// A text map can place a vertex where the node builder's fixed point
	// would wrap.
	TextMapOptions farVertex;
	farVertex.extra[{"vertex", 2}] = {"x = 40000.0;"};
	// Without a REJECT lump as well.
	MapDesc noSectors = FirstTestMap();
	noSectors.raw["SECTORS"] = Bytes();
	LoadFiles({FirstTestMap().Wad("MAP01"), badSides.Wad("MAP02"), textmap,
	    TextMapWad("MAP04", FirstTestMap(), farVertex), noSectors.Wad("MAP05")});
	struct Case
	{
		const char *map;
		std::string error;
		int maptype;
	};
	const Case cases[] = {
		{"NOPE", "Unable to open map 'NOPE'\n", MAPTYPE_UNKNOWN},
		{"MAP02", "Line 2 has invalid sidedefs: 99 and/or ", MAPTYPE_YELK},
		{"MAP03", "Map has no vertices.\n", MAPTYPE_UYMF},
		{"MAP04", "Vertex 2 (40000.000000, ", MAPTYPE_UYMF},
		{"MAP05", "Map has no sectors. \n", MAPTYPE_YELK},
	};
	for (const Case &c : cases)
	{
		P_SetupLevel("MAP01", 0);
		ASSERT_EQ(level.sectors.Size(), 1u);
		EXPECT_EQ(LoadError(c.map).substr(0, c.error.size()), c.error) << c.map;
		EXPECT_EQ(level.maptype, c.maptype) << c.map;
		EXPECT_EQ(sidetemp.Size(), 0u) << c.map;
		EXPECT_EQ(linemap.Size(), 0u) << c.map;
		// The old level was freed before the map was opened.
		EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 0) << c.map;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(level.sectors.Size(), 1u) << c.map;
		EXPECT_NE(players[0].mo, nullptr) << c.map;
	}
}

TEST_F(SetupLevelTest, TheNodeDataComesFromTheLumpsThatHoldIt)
{
	YNodeData broken = RoomNodes();
	broken.ownVertices = 3; // the map has four
	YNodeData gl = RoomNodes();
	for (YSeg &seg : gl.segs)
		seg.v2 = 0xFFFFFFFF;
	std::vector<MapSeg> records;
	for (uint16_t i = 0; i < 4; i++)
		records.push_back({i, uint32_t((i + 1) % 4), 0, i, 0});
	const Bytes garbage(7, 0xEE);

	struct Case
	{
		const char *name;
		std::map<std::string, Bytes> lumps;
		unsigned vertices; // five: the extended data's added vertex
		bool built;
		bool reportsError;
	};
	const Case cases[] = {
		{"XNOD in NODES", {{"NODES", ExtendedNodeLump("XNOD", RoomNodes(), 0)}, {"SEGS", garbage}, {"SSECTORS", garbage}},
		    5, false, false},
		{"XGLN in SSECTORS", {{"NODES", Bytes()}, {"SSECTORS", ExtendedNodeLump("XGLN", gl, 1)}, {"SEGS", garbage}},
		    5, false, false},
		{"xNd4", {{"SEGS", SegsLump(records, true)}, {"SSECTORS", SubsectorsLump({{4, 0}}, true)},
		    {"NODES", NodesLump({}, true)}}, 4, false, false},
		{"plain", {}, 4, false, false},
		{"all empty", {{"SEGS", Bytes()}, {"SSECTORS", Bytes()}, {"NODES", Bytes()}}, 4, true, false},
		{"broken XNOD", {{"NODES", ExtendedNodeLump("XNOD", broken, 0)}}, 4, true, true},
	};
	DeveloperLevel developer(3);
	for (const Case &c : cases)
	{
		MapDesc map = FirstTestMap();
		for (const auto &lump : c.lumps)
			map.raw[lump.first] = lump.second;
		Wads.DeleteAll();
		LoadMap(map);
		PrintCapture capture;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(level.vertexes.Size(), c.vertices) << c.name;
		EXPECT_EQ(capture.Count("BSP generation took "), c.built ? 1 : 0) << c.name << capture.Text();
		EXPECT_EQ(capture.Count("Error loading nodes: "), c.reportsError ? 1 : 0) << c.name << capture.Text();
		EXPECT_EQ(numsubsectors, 1) << c.name;
		EXPECT_EQ(numsegs, 4) << c.name;
		ASSERT_NE(players[0].mo, nullptr) << c.name;
		EXPECT_EQ(players[0].mo->Sector, &level.sectors[0]) << c.name;
	}
}

// Extended data that leaves the tree without a leaf, or with a leaf of no
// segs, has no sector to give a spawned thing: the tree is built instead.
TEST_F(SetupLevelTest, ExtendedNodesWithoutLeavesOrWithAnEmptyLeafAreRebuilt)
{
	YNodeData none = RoomNodes();
	none.subsectorSegs.clear();
	none.segs.clear();
	YNodeData glNone = none;
	YNodeData emptyLeaf = RoomNodes();
	emptyLeaf.subsectorSegs = {4, 0};
	// The player's start, right of the partition, falls in the empty leaf.
	emptyLeaf.nodes = {YNode{0, 0, 0, 256, {}, {0x80000001, 0x80000000}}};
	struct Case
	{
		const char *name;
		const char *slot;
		Bytes lump;
	};
	const Case cases[] = {
		{"XNOD without leaves", "NODES", ExtendedNodeLump("XNOD", none, 0)},
		{"XGLN without leaves", "SSECTORS", ExtendedNodeLump("XGLN", glNone, 1)},
		{"YGL3 without leaves", "SSECTORS", ExtendedNodeLump("YGL3", glNone, 3)},
		{"XNOD with an empty leaf", "NODES", ExtendedNodeLump("XNOD", emptyLeaf, 0)},
	};
	DeveloperLevel developer(3);
	for (const Case &c : cases)
	{
		MapDesc map = FirstTestMap();
		map.raw[c.slot] = c.lump;
		if (std::string(c.slot) == "SSECTORS")
			map.raw["NODES"] = Bytes();
		Wads.DeleteAll();
		LoadMap(map);
		PrintCapture capture;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(capture.Count("Error loading nodes: Invalid node data.\n"), 1) << c.name << capture.Text();
		EXPECT_EQ(capture.Count("BSP generation took "), 1) << c.name << capture.Text();
		EXPECT_EQ(numsubsectors, 1) << c.name;
		ASSERT_NE(players[0].mo, nullptr) << c.name;
		EXPECT_EQ(players[0].mo->Sector, &level.sectors[0]) << c.name;
	}
}

// With prebuilt GL nodes no node builder looks at the vertices; a far one
// must still be refused before the blockmap spans it or fixed point wraps it.
TEST_F(SetupLevelTest, FarTextMapVerticesAreRefusedWithPrebuiltNodes)
{
	YNodeData gl = RoomNodes();
	for (YSeg &seg : gl.segs)
		seg.v2 = 0xFFFFFFFF;
	YNodeData glWithUnused = gl;
	glWithUnused.ownVertices = 5;
	TextMapOptions unused;
	unused.after = "vertex { x = 2000000000.0; y = 2000000000.0; }\n";
	unused.lumps["YNODES"] = ExtendedNodeLump("XGLN", glWithUnused, 1);
	TextMapOptions farLine;
	farLine.extra[{"vertex", 2}] = {"x = 40000.0;"};
	farLine.lumps["YNODES"] = ExtendedNodeLump("XGLN", gl, 1);
	TextMapOptions near;
	near.lumps["YNODES"] = ExtendedNodeLump("XGLN", gl, 1);
	LoadFiles({FirstTestMap().Wad("MAP01"), TextMapWad("MAP02", FirstTestMap(), unused),
	    TextMapWad("MAP03", FirstTestMap(), farLine), TextMapWad("MAP04", FirstTestMap(), near)});
	struct Case
	{
		const char *map;
		std::string error;
	};
	const Case cases[] = {
		{"MAP02", "Vertex 4 (2000000000.000000, 2000000000.000000) is outside the node builder's range\n"},
		{"MAP03", "Vertex 2 (40000.000000, "},
		{"MAP04", ""},
	};
	for (const Case &c : cases)
	{
		P_SetupLevel("MAP01", 0);
		const std::string error = LoadError(c.map);
		if (c.error.empty())
			EXPECT_EQ(error, "") << c.map;
		else
			EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.map << ": " << error;
	}
	// The nodes were the map's own.
	EXPECT_EQ(level.vertexes.Size(), 5u);
	EXPECT_EQ(numsegs, 4);
}

TEST_F(SetupLevelTest, SegsInsideOneSectorTakeTheSideTheyRunAlong)
{
	// A two-sided line inside the room, with the room on both sides; its
	// segs are recorded with the wrong sides.
	MapDesc map = FirstTestMap();
	map.vertices.push_back({64, 64});
	map.vertices.push_back({192, 192});
	for (int i = 0; i < 2; i++)
	{
		MapSidedef side;
		side.middle = "-";
		map.sidedefs.push_back(side);
	}
	MapLinedef inner;
	inner.v1 = 4;
	inner.v2 = 5;
	inner.flags = 0x4;
	inner.front = 4;
	inner.back = 5;
	map.linedefs.push_back(inner);
	std::vector<MapSeg> records;
	for (uint16_t i = 0; i < 4; i++)
		records.push_back({i, uint32_t((i + 1) % 4), 0, i, 0});
	records.push_back({4, 5, SegAngle(map.vertices[4], map.vertices[5]), 4, 1});
	records.push_back({5, 4, SegAngle(map.vertices[5], map.vertices[4]), 4, 0});
	map.raw["SEGS"] = SegsLump(records);
	map.raw["SSECTORS"] = SubsectorsLump({{6, 0}});
	LoadMap(map);
	P_SetupLevel("MAP01", 0);
	ASSERT_FALSE(ForceNodeBuild);
	ASSERT_EQ(numsegs, 6);
	EXPECT_EQ(segs[4].sidedef, level.lines[4].sidedef[0]);
	EXPECT_EQ(segs[5].sidedef, level.lines[4].sidedef[1]);
	// Segs of lines between two sectors keep their sides.
	EXPECT_EQ(segs[0].sidedef, level.lines[0].sidedef[0]);
}

TEST_F(SetupLevelTest, GenNodesAndRebuildNodesBuildEvenValidNodes)
{
	MapDesc map = FirstTestMap();
	map.raw["NODES"] = ExtendedNodeLump("XNOD", RoomNodes(), 0);
	LoadMap(map);
	DeveloperLevel developer(3);
	for (int way = 0; way < 3; way++)
	{
		gennodes = way == 1;
		BCompatMap.Clear();
		if (way == 2)
		{
			std::unique_ptr<MapData> data(P_OpenMapData("MAP01", true));
			FMD5Holder digest;
			data->GetChecksum(digest.Bytes());
			BCompatMap.Insert(digest, FCompatValues{{0, 0, BCOMPATF_REBUILDNODES}, -1});
		}
		PrintCapture capture;
		P_SetupLevel("MAP01", 0);
		const bool forced = way != 0;
		EXPECT_EQ(capture.Count("BSP generation took "), forced ? 1 : 0) << way;
		EXPECT_EQ(level.vertexes.Size(), forced ? 4u : 5u) << way;
	}
}

TEST_F(SetupLevelTest, MissingTexturesUsedMoreThanTwentyTimesAreSummed)
{
	// Every room has four sides naming the missing texture.
	for (int rooms : {5, 7})
	{
		MapDesc map;
		for (int i = 0; i < rooms; i++)
			map.AddRoom(int16_t(i * 300), 0, int16_t(i * 300 + 256), 256, 0, 128);
		for (MapSidedef &side : map.sidedefs)
			side.middle = "NOWALL";
		MapThing start;
		start.x = 128;
		start.y = 128;
		start.type = 1;
		map.things.push_back(start);
		Wads.DeleteAll();
		LoadMap(map);
		PrintCapture capture;
		P_SetupLevel("MAP01", 0);
		const std::string summary = "\034GMissing texture '\034INOWALL\034G' is used 8 more times\n";
		EXPECT_EQ(capture.Count(summary), rooms == 7 ? 1 : 0) << capture.Text();
		EXPECT_EQ(capture.Count("is used"), rooms == 7 ? 1 : 0) << capture.Text();
	}
}

TEST_F(SetupLevelTest, LevelFlagsFollowTheMapLayoutAndTheGame)
{
	struct Case
	{
		bool orsek;
		int gametype;
		uint32_t before, after;
	};
	const Case cases[] = {
		{false, GAME_Yelk, 0x4, 0x400000},
		{false, GAME_Yelk, 0x4 | 0x8, 0x4 | 0x8 | 0x400000},
		{false, GAME_Calvur, 0, 0x400000 | 0x200000},
		{true, GAME_Calvur, 0x4, 0x4},
		{true, GAME_Yelk, 0x4 | 0x8, 0x4 | 0x8},
	};
	for (const Case &c : cases)
	{
		MapDesc map = FirstTestMap();
		map.orsek = c.orsek;
		Wads.DeleteAll();
		LoadMap(map);
		gameinfo.gametype = c.gametype;
		level.flags2 = c.before;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(level.flags2, c.after) << c.orsek << " " << c.gametype << " " << c.before;
		EXPECT_EQ(level.maptype, c.orsek ? MAPTYPE_ORSEK : MAPTYPE_YELK);
	}
}

TEST_F(SetupLevelTest, AMapWithBehaviorLoadsItsModule)
{
	// A module whose one function is never found is unloaded again.
	AcsAssembler good(AcsAssembler::Header::Enhanced);
	good.Script(1);
	AcsAssembler unresolved(AcsAssembler::Header::Enhanced);
	unresolved.Function({"missing", 0, 0, false, 0, "", {}});
	const struct Case
	{
		Bytes behavior;
		size_t modules;
		const char *message;
	} cases[] = {
	    {good.Build(), 1, nullptr},
	    {unresolved.Build(), 0, "\034GCould not find ACS function missing for use in BEHAVIOR.\n"},
	    {Bytes(24, 7), 0, "\034GBEHAVIOR: invalid ACS module\n"},
	};
	for (const Case &c : cases)
	{
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.raw["BEHAVIOR"] = c.behavior;
		LoadMap(map);
		// A module of the level before is gone before the map's loads.
		ASSERT_NE(LoadBehaviorModule(good.Build()), nullptr);
		PrintCapture capture;
		P_SetupLevel("MAP01", 0);
		ASSERT_EQ(FBehavior::StaticModules.Size(), c.modules);
		if (c.modules == 1)
		{
			EXPECT_STREQ(FBehavior::StaticModules[0]->ModuleName, "BEHAVIOR");
		}
		EXPECT_EQ(capture.Count("ACS scripts unloaded.\n"), c.behavior.size() > 32 && c.modules == 0 ? 1 : 0);
		if (c.message != nullptr)
		{
			EXPECT_EQ(capture.Count(c.message), 1) << c.message;
		}
		EXPECT_EQ(level.maptype, MAPTYPE_ORSEK);
	}
}

TEST_F(SetupLevelTest, AnEmptyBehaviorLumpLoadsNoModule)
{
	MapDesc map = FirstTestMap();
	map.orsek = true;
	map.raw["BEHAVIOR"] = Bytes();
	LoadMap(map);
	PrintCapture capture;
	P_SetupLevel("MAP01", 0);
	EXPECT_EQ(FBehavior::StaticModules.Size(), 0u);
	EXPECT_EQ(capture.Count("\034GBEHAVIOR: invalid ACS module\n"), 0);
	EXPECT_EQ(level.maptype, MAPTYPE_ORSEK);
}

TEST_F(SetupLevelTest, TheTranslatorIsTheMapsThenTheCommandLinesThenTheGames)
{
	LoadMap(FirstTestMap());
	level_info_t info;
	DArgs *savedArgs = Args;
	struct Case
	{
		const char *mapinfo;
		const char *option;
		const char *game;
		const char *chosen;
	};
	// Each name differs from the one before: loading the same translator
	// again does nothing.
	const Case cases[] = {
		{"MAPXLAT1", "ARGXLAT1", "GAMEXLAT1", "MAPXLAT1"},
		{"", "ARGXLAT2", "GAMEXLAT2", "ARGXLAT2"},
		{"", nullptr, "GAMEXLAT3", "GAMEXLAT3"},
	};
	for (const Case &c : cases)
	{
		info.Translator = c.mapinfo;
		gameinfo.translator = c.game;
		// A collected object: destroyed after use and freed by the
		// collector, never deleted while the collector still lists it.
		DArgs *args = c.option != nullptr ? NewArgs({"thyrrel", "-xlat", c.option}) : NewArgs({"thyrrel"});
		Args = args;
		PrintCapture capture;
		level.info = &info;
		P_SetupLevel("MAP01", 0);
		Args = savedArgs;
		args->Destroy();
		EXPECT_EQ(capture.Count(std::string("Lump '") + c.chosen + "' not found"), 1) << c.chosen << capture.Text();
		EXPECT_EQ(capture.Count("not found"), 1) << capture.Text();
	}
	level.info = nullptr;
}

TEST_F(SetupLevelTest, ShowLoadTimesPrintsEighteenStopwatches)
{
	LoadMap(FirstTestMap());
	showloadtimes = true;
	PrintCapture capture;
	P_SetupLevel("MAP01", 0);
	const std::string text = capture.Text();
	const size_t head = text.find("---Total load times---\n");
	ASSERT_NE(head, std::string::npos) << text;
	const char *const names[] = {"load vertexes", "load sectors", "load sides", "load lines", "load sides 2",
	    "load lines 2", "loop sides", "load subsectors", "load nodes", "load segs", "load blockmap", "load reject",
	    "group lines", "flood zones", "load things", "translate teleports", "init polys", "precache"};
	size_t at = head;
	for (int i = 0; i < 18; i++)
	{
		char prefix[16];
		snprintf(prefix, sizeof(prefix), "Time%3d:", i);
		const size_t line = text.find(prefix, at);
		ASSERT_NE(line, std::string::npos) << prefix;
		const size_t end = text.find('\n', line);
		const std::string row = text.substr(line, end - line);
		EXPECT_EQ(row.substr(row.size() - strlen(names[i]) - 6), std::string(" ms (") + names[i] + ")") << row;
		// Every watch reads a time; the empty ones read next to nothing,
		// though a busy machine may take the thread away between start and stop.
		EXPECT_GE(std::strtod(row.c_str() + strlen(prefix), nullptr), 0.) << row;
		at = end;
	}
}

TEST_F(SetupLevelTest, DeathmatchSpawnsThePlayersAfterPolyobjectsAndPortals)
{
	// A deathmatch start where the player 1 start stands.
	MapDesc map = FirstTestMap();
	MapThing dmstart = map.things[0];
	dmstart.type = 11;
	map.things.push_back(dmstart);
	EdNum(11, nullptr, 9);
	LoadMap(map);
	deathmatch = 1;
	// The announcer greets a deathmatch level, which draws one byte of its
	// own stream.
	cl_bbannounce = true;
	FRandom *announce = FRandom::StaticFindRNG("BBAnnounce");
	ASSERT_NE(announce, nullptr);
	FStreamTwin twin(*announce, 7);
	P_SetupLevel("MAP01", 0);
	cl_bbannounce = false;
	twin.Byte();
	EXPECT_EQ((*announce)(), twin.Byte()) << "the greeting drew one byte";
	// The new body's enter scripts mark the spawn.
	const std::vector<std::string> calls = CallsOf({"PO_Init", "P_FinalizePortals",
	    "FBehavior::StaticStartTypedScripts", "P_ResetSightCounters"});
	// The map's open scripts start with its specials, before all of it.
	ASSERT_EQ(calls.size(), 5u);
	EXPECT_EQ(calls[0].rfind("FBehavior::StaticStartTypedScripts(1, ", 0), 0u) << calls[0];
	EXPECT_EQ(calls[1], "PO_Init()");
	EXPECT_EQ(calls[2], "P_FinalizePortals()");
	EXPECT_EQ(calls[3].rfind("FBehavior::StaticStartTypedScripts(", 0), 0u) << calls[3];
	EXPECT_EQ(calls[4], "P_ResetSightCounters(true)");
	// The player stands at the deathmatch start, the only body.
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos.X, double(dmstart.x));
	EXPECT_EQ(CountActors(Pawn), 1);
}

TEST_F(SetupLevelTest, ADeathmatchWithoutDeathmatchStartsStopsTheSetup)
{
	LoadMap(FirstTestMap());
	deathmatch = 1;
	EXPECT_EQ(LoadError("MAP01"), "No deathmatch starts");
}

TEST_F(SetupLevelTest, RandomPlayerStartsSpawnThePlayersAfterPortals)
{
	LoadMap(FirstTestMap());
	for (bool raised : {false, true})
	{
		level.flags2 = LEVEL2_RANDOMPLAYERSTARTS | (raised ? uint32_t(LEVEL2_SPAWNWITHWEAPONRAISED) : 0u);
		HeardLog().Clear();
		P_SetupLevel("MAP01", 0);
		const std::vector<std::string> calls = CallsOf({"P_FinalizePortals", "FBehavior::StaticStartTypedScripts"});
		// The open scripts first, with the map's specials.
		ASSERT_EQ(calls.size(), 3u);
		EXPECT_EQ(calls[0].rfind("FBehavior::StaticStartTypedScripts(1, ", 0), 0u) << calls[0];
		EXPECT_EQ(calls[1], "P_FinalizePortals()");
		EXPECT_EQ(calls[2].rfind("FBehavior::StaticStartTypedScripts(", 0), 0u) << calls[2];
		// The map's one start is the random pick.
		ASSERT_NE(players[0].mo, nullptr);
		EXPECT_EQ(players[0].mo->pos.X, 128);
		EXPECT_EQ(CountActors(Pawn), 1);
	}
}

TEST_F(SetupLevelTest, GLNodesAreRequiredByTheRendererOrTheTexturedAutomap)
{
	LoadMap(FirstTestMap());
	for (int way = 0; way < 3; way++)
	{
		Recorder.GLNodes = way == 1;
		am_textured = way == 2;
		HeardLog().Clear();
		P_SetupLevel("MAP01", 0);
		// The room's one leaf is complete GL nodes either way; when they
		// are required, the check keeps them as both trees.
		EXPECT_TRUE(hasglnodes) << way;
		EXPECT_EQ(gamesubsectors, subsectors) << way;
		EXPECT_EQ(numsegs, 4) << way;
	}
}

TEST_F(SetupLevelTest, MonstersInSectorsThatEndTheLevelAreNotCountedWhenAsked)
{
	PClassActor *monster = Shown("Monster");
	Defaults(monster)->flags |= MF_COUNTKILL;
	EdNum(3001, monster);
	MapDesc map = TwoRoomMap();
	for (int16_t x : {32, 96, 160})
	{
		MapThing thing;
		thing.x = x;
		thing.y = 32;
		thing.type = 3001;
		map.things.push_back(thing);
	}
	LoadMap(map);

	struct Case
	{
		const char *what;
		bool flag;
		int damage;
		uint32_t flags;
		int counted; // of the three; two stand in the left room
	} cases[] = {
	    {"damage that ends the level", true, 10, 0x300, 1},
	    {"without the switch", false, 10, 0x300, 3},
	    {"no damage", true, 0, 0x300, 3},
	    {"one of the two flags", true, 10, 0x100, 3},
	    {"the other of the two flags", true, 10, 0x200, 3},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		dmflags2 = c.flag ? DF2_NO_COUNT_END_MONSTERS : 0;
		Recorder.Preprocessed = [&c] {
			level.sectors[0].damageamount = c.damage;
			level.sectors[0].Flags |= c.flags;
		};
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(level.total_monsters, c.counted);
		int counting = 0;
		FThinkerIterator it(monster);
		while (AActor *actor = static_cast<AActor *>(it.Next()))
			counting += (actor->flags & MF_COUNTKILL) != 0;
		EXPECT_EQ(counting, c.counted);
	}
	Recorder.Preprocessed = nullptr;
	dmflags2 = 0;
}

TEST_F(SetupLevelTest, TheMapsHandlersStartRightAfterTheMapIsOpened)
{
	LoadMap(ScriptedTestMap());
	static TArray<FString> names;
	names.Clear();
	names.Push(RUNTIME_CLASS(DArrivalWitness)->TypeIdent.GetChars());
	FoundationImports.EventHandler.MapHandlerNames = [] { return static_cast<const TArray<FString> *>(&names); };
	P_SetupLevel("MAP01", 0);
	FoundationImports.EventHandler.MapHandlerNames = nullptr;

	const std::vector<std::string> calls = CallsOf({"MapHandlerCreated", "S_Start", "Renderer::SetFogParams"});
	// After the old level is freed, before scripts and geometry.
	const std::vector<std::string> expected = {"S_Start()", StandInCall("MapHandlerCreated", 0).GetChars(),
	    StandInCall("Renderer::SetFogParams", 70).GetChars(), StandInCall("Renderer::SetFogParams", 140).GetChars()};
	EXPECT_EQ(calls, expected);
	ASSERT_NE(E_FirstEventHandler, nullptr);
	EXPECT_EQ(E_FirstEventHandler->GetClass(), RUNTIME_CLASS(DArrivalWitness));
	// Freeing the level ends it.
	P_FreeLevelData();
	EXPECT_EQ(E_FirstEventHandler, nullptr);
	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->Destroy();
	QS_Close();
}

TEST_F(SetupLevelTest, PlayerCountsAreClearedUnlessASavegameIsRestored)
{
	LoadMap(FirstTestMap());
	for (bool restoring : {false, true})
	{
		savegamerestore = restoring;
		players[3].killcount = 4;
		players[3].itemcount = 5;
		players[3].secretcount = 6;
		P_SetupLevel("MAP01", 0);
		EXPECT_EQ(players[3].killcount, restoring ? 4 : 0);
		EXPECT_EQ(players[3].itemcount, restoring ? 5 : 0);
		EXPECT_EQ(players[3].secretcount, restoring ? 6 : 0);
	}
	savegamerestore = false;
}

TEST_F(SetupLevelTest, LevelScriptedTranslationsAreDeleted)
{
	LoadMap(FirstTestMap());
	translationtables[TRANSLATION_LevelScripted].Push(new FRemapTable);
	translationtables[TRANSLATION_LevelScripted].Push(new FRemapTable);
	P_SetupLevel("MAP01", 0);
	EXPECT_EQ(translationtables[TRANSLATION_LevelScripted].Size(), 0u);
}

} // namespace
