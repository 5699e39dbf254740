// Level setup: one map of the loaded game data becomes the live level. The
// order of the steps is fixed: the translator comes before the lines, the
// compatibility flags before the nodes, slopes before things, polyobjects
// after specials.

#include "maploader/p_setup.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "combat/p_sight.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/files.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "maploader/nodebuild.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_loadtimer.h"
#include "maploader/p_polyspots.h"
#include "maploader/p_terrain.h"
#include "maploader/p_uymfkeys.h"
#include "maploader/p_xlat.h"
#include "maploader/s_precache.h"
#include "maploader/xlat.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "network/a_announcer.h"
#include "objects/dargs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/p_spawnmapthing.h"
#include "quilletscript/qs_script.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_renderer.h"
#include "video/r_translate.h"

bool ForceNodeBuild;
TArray<int> linemap;
TArray<sideinit_t> sidetemp;
int sidecount;
TArray<vertexdata_t> vertexdatas;
TArray<line_t *> linebuffer;

CVAR(Bool, gennodes, false, CVF_SERVERINFO | CVF_GLOBAL)
CVAR(Bool, genglnodes, false, CVF_SERVERINFO)
CVAR(Bool, showloadtimes, false, 0)

namespace
{

// The largest single-precision float: the view height no view has set yet.
constexpr double NO_VIEWZ = 3.4028234663852886e38;

constexpr int NUM_LOAD_TIMES = 18;
const char *const LoadTimeNames[NUM_LOAD_TIMES] = {
	"load vertexes", "load sectors", "load sides", "load lines", "load sides 2", "load lines 2",
	"loop sides", "load subsectors", "load nodes", "load segs", "load blockmap", "load reject",
	"group lines", "flood zones", "load things", "translate teleports", "init polys", "precache",
};

constexpr uint32_t MakeMagic(const char *id)
{
	return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
	    uint32_t(uint8_t(id[3])) << 24;
}

// The 32-bit magic at the start of a slot, 0 when it holds fewer bytes.
uint32_t SlotMagic(MapData *map, int slot)
{
	uint8_t id[4];
	map->Seek(slot);
	if (map->Reader(slot)->Read(id, 4) != 4)
		return 0;
	return MakeMagic(reinterpret_cast<const char *>(id));
}

bool AcceptsMagic(uint32_t magic, std::initializer_list<const char *> accepted)
{
	for (const char *id : accepted)
		if (magic == MakeMagic(id))
			return true;
	return false;
}

void FreeLoadedNodes()
{
	P_FreeSubsectors();
	P_FreeSegs();
	P_FreeNodes();
}

// Extended nodes in NODES, or GL extended nodes in the SSECTORS (YNODES)
// slot when NODES is empty; true when a magic was accepted.
bool LoadExtendedNodes(MapData *map)
{
	int slot;
	uint32_t magic;
	if (map->Size(ML_NODES) > 0)
	{
		slot = ML_NODES;
		magic = SlotMagic(map, slot);
		if (!AcceptsMagic(magic, {"YNOD", "XNOD"}))
			return false;
	}
	else if (map->Size(ML_SSECTORS) > 0)
	{
		slot = ML_SSECTORS;
		magic = SlotMagic(map, slot);
		if (!AcceptsMagic(magic, {"YGLN", "YGL2", "YGL3", "XGLN", "XGL2", "XGL3"}))
			return false;
	}
	else
	{
		return false;
	}
	try
	{
		P_LoadYNodes(*map->Reader(slot), magic);
	}
	catch (const CRecoverableError &error)
	{
		Printf("Error loading nodes: %s\n", error.GetMessage());
		ForceNodeBuild = true;
		FreeLoadedNodes();
	}
	return true;
}

bool IsXNd4(MapData *map)
{
	static const uint8_t xnd4[8] = {'x', 'N', 'd', '4', 0, 0, 0, 0};
	if (map->Size(ML_NODES) < 8)
		return false;
	uint8_t head[8];
	map->Seek(ML_NODES);
	return map->Reader(ML_NODES)->Read(head, 8) == 8 && memcmp(head, xnd4, 8) == 0;
}

void LoadBinaryNodes(MapData *map, cycle_t *times)
{
	if (map->Size(ML_SEGS) == 0 && map->Size(ML_SSECTORS) == 0 && map->Size(ML_NODES) == 0)
	{
		ForceNodeBuild = true;
		return;
	}
	const bool xnd4 = IsXNd4(map);
	times[7].Clock();
	P_LoadSubsectors(map, xnd4);
	times[7].Unclock();
	times[8].Clock();
	if (!ForceNodeBuild)
		P_LoadNodes(map, xnd4);
	times[8].Unclock();
	times[9].Clock();
	if (!ForceNodeBuild)
		P_LoadSegs(map, xnd4);
	times[9].Unclock();
}

// A seg between two parts of one sector takes the side of its line that it
// runs along: the back side when its start lies farther from the line's
// first vertex than its end.
void ChooseSelfReferencingSides()
{
	for (int i = 0; i < numsegs; i++)
	{
		seg_t *seg = &segs[i];
		// Every reader refuses a seg on a side its line lacks.
		assert(seg->linedef == nullptr || seg->sidedef != nullptr);
		if (seg->linedef == nullptr || seg->frontsector != seg->backsector)
			continue;
		const vertex_t *start = seg->linedef->v1;
		const double d1 = (seg->v1->x - start->x) * (seg->v1->x - start->x) +
		    (seg->v1->y - start->y) * (seg->v1->y - start->y);
		const double d2 = (seg->v2->x - start->x) * (seg->v2->x - start->x) +
		    (seg->v2->y - start->y) * (seg->v2->y - start->y);
		seg->sidedef = seg->linedef->sidedef[d1 > d2 ? 1 : 0];
	}
}

} // namespace

// Returns the builder's old-vertex table.
int *P_BuildNodes(MapData *map, bool buildGL)
{
	const uint32_t startTime = I_FPSTime();
	TArray<FNodeBuilder::FPolyStart> polyspots, anchors;
	P_GetPolySpots(map, polyspots, anchors);
	FNodeBuilder::FLevel leveldata;
	leveldata.Vertices = level.vertexes.Size() > 0 ? &level.vertexes[0] : nullptr;
	leveldata.NumVertices = int(level.vertexes.Size());
	leveldata.Sides = level.sides.Size() > 0 ? &level.sides[0] : nullptr;
	leveldata.NumSides = int(level.sides.Size());
	leveldata.Lines = level.lines.Size() > 0 ? &level.lines[0] : nullptr;
	leveldata.NumLines = int(level.lines.Size());
	leveldata.FindMapBounds();
	FNodeBuilder builder(leveldata, polyspots, anchors, buildGL);
	builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
	const uint32_t endTime = I_FPSTime();
	DPrintf(3, "BSP generation took %.3f sec (%d segs)\n", (endTime - startTime) * 0.001, numsegs);
	return builder.GetOldVertexTable();
}

namespace
{

void ChooseTranslator()
{
	const char *translator = nullptr;
	if (level.info != nullptr && level.info->Translator.IsNotEmpty())
		translator = level.info->Translator.GetChars();
	else if (Args != nullptr && Args->CheckValue("-xlat") != nullptr)
		translator = Args->CheckValue("-xlat");
	else
		translator = gameinfo.translator.GetChars();
	P_LoadTranslator(translator);
}

void LoadBehaviorOrTranslator(MapData *map)
{
	if (map->behaviorPresent)
	{
		const long size = map->Size(ML_BEHAVIOR);
		if (map->Reader(ML_BEHAVIOR) != nullptr && size > 0)
		{
			map->Seek(ML_BEHAVIOR);
			FBehavior::StaticLoadModule(-1, map->Reader(ML_BEHAVIOR), int(size));
		}
		if (!FBehavior::StaticCheckAllGood())
		{
			Printf("ACS scripts unloaded.\n");
			FBehavior::StaticUnloadModules();
		}
		level.maptype = MAPTYPE_ORSEK;
	}
	else
	{
		ChooseTranslator();
		level.maptype = MAPTYPE_YELK;
	}
}

void AdjustLevelFlags(MapData *map)
{
	if (!map->behaviorPresent || map->textMap)
	{
		if (!(level.flags2 & LEVEL2_LAXACTIVATIONMAPINFO))
			level.flags2 &= ~LEVEL2_LAXMONSTERACTIVATION;
	}
	if (!map->behaviorPresent && !map->textMap)
	{
		level.flags2 |= LEVEL2_DUMMYSWITCHES;
		if (gameinfo.gametype == GAME_Calvur)
			level.flags2 |= LEVEL2_RAILINGHACK;
	}
}

void LoadGeometry(MapData *map, FMissingTextureTracker &missingtex, cycle_t *times)
{
	if (map->textMap)
	{
		times[0].Clock();
		P_ParseTextMap(map, missingtex);
		times[0].Unclock();
		return;
	}
	times[0].Clock();
	P_LoadVertexes(map);
	times[0].Unclock();
	times[1].Clock();
	P_LoadSectors(map, missingtex);
	times[1].Unclock();
	times[2].Clock();
	times[2].Unclock();
	times[3].Clock();
	if (map->behaviorPresent)
		P_LoadLineDefs2(map);
	else
		P_LoadLineDefs(map);
	times[3].Unclock();
	times[4].Clock();
	P_LoadSideDefs2(map, missingtex);
	times[4].Unclock();
	times[5].Clock();
	P_FinishLoadingLineDefs();
	times[5].Unclock();
	if (map->behaviorPresent)
		P_LoadThings2(map);
	else
		P_LoadThings(map);
}

void ReportMissingTextures(FMissingTextureTracker &missingtex)
{
	for (auto &pair : missingtex)
	{
		if (pair.Value.Count > 20)
		{
			Printf("\034GMissing texture '\034I%s\034G' is used %d more times\n", pair.Key.GetChars(),
			    pair.Value.Count - 20);
		}
	}
	missingtex.Clear();
}

void SpawnPlayers()
{
	if (*deathmatch)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
			{
				players[i].mo = nullptr;
				G_DeathMatchSpawnPlayer(i);
			}
		}
	}
	else if (level.flags2 & LEVEL2_RANDOMPLAYERSTARTS)
	{
		const int flags = (level.flags2 & LEVEL2_SPAWNWITHWEAPONRAISED) ? 2 : 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
			{
				players[i].mo = nullptr;
				P_SpawnPlayer(G_PickPlayerStart(i, 0), i, flags);
			}
		}
	}
}

// Monsters in end-of-level damage sectors cannot all be killed.
void UncountEndMonsters()
{
	if (!(*dmflags2 & DF2_NO_COUNT_END_MONSTERS))
		return;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (AActor *actor = static_cast<AActor *>(it.Next()))
	{
		if (!(actor->flags & MF_COUNTKILL) || actor->Sector == nullptr)
			continue;
		const sector_t *sector = actor->Sector;
		if (sector->damageamount > 0 && (sector->Flags & 0x300) == 0x300)
			actor->ClearCounters();
	}
}

// The set-up tables and the map outlive no load, whether it ends or fails.
struct FSetupTables
{
	std::unique_ptr<MapData> map;
	std::unique_ptr<int[]> oldvertextable;

	~FSetupTables()
	{
		map.reset();
		oldvertextable.reset();
		linemap.Clear();
		linemap.ShrinkToFit();
		sidetemp.Clear();
		sidetemp.ShrinkToFit();
	}
};

// Before the map is opened: what the old level left in the players, the
// translations and the view.
void ResetForLoad()
{
	level.maptype = MAPTYPE_UNKNOWN;
	wminfo.partime = 180;
	if (!savegamerestore)
	{
		for (player_t &player : players)
			player.killcount = player.secretcount = player.itemcount = 0;
	}
	for (player_t &player : players)
		player.mo = nullptr;
	TArray<FRemapTable *> &scripted = translationtables[TRANSLATION_LevelScripted];
	for (FRemapTable *table : scripted)
		delete table;
	scripted.Clear();
	players[consoleplayer].viewz = NO_VIEWZ;

	S_Start();
	C_MidPrint(nullptr, nullptr);
	P_FreeLevelData();
}

// From the opened map to its scripts: the ACS module or translator, the
// compatibility settings and the level flags they depend on.
void PrepareMap(MapData *map, const char *mapname)
{
	E_InitStaticHandlers(true);

	map->GetChecksum(level.checksum);
	level.lumpnum = map->lumpNumber;
	hasglnodes = false;

	ForceNodeBuild = *gennodes;
	FBehavior::StaticUnloadModules();
	LoadBehaviorOrTranslator(map);
	if (map->textMap)
		level.maptype = MAPTYPE_UYMF;

	CheckCompatibility(map);
	if (ib_compatflags & BCOMPATF_REBUILDNODES)
		ForceNodeBuild = true;
	T_LoadScripts(map);
	AdjustLevelFlags(map);

	FBehavior::StaticLoadDefaultModules();
	LoadMapinfoACSLump();
	P_LoadCalvurConversations(map, mapname);
}

void LoadFixedGeometry(MapData *map, cycle_t *times)
{
	FMissingTextureTracker missingtex;
	LoadGeometry(map, missingtex, times);
	SetCompatibilityParams();
	times[6].Clock();
	P_BuildSideLoops(true);
	times[6].Unclock();
	linemap.Clear();
	linemap.ShrinkToFit();
	ReportMissingTextures(missingtex);
}

// The map's own nodes while they are usable, else GL nodes; true when the
// side loops must be built again.
bool LoadNodes(MapData *map, std::unique_ptr<int[]> &oldvertextable, cycle_t *times)
{
	bool reloop = false;
	if (!LoadExtendedNodes(map))
	{
		if (map->textMap)
			ForceNodeBuild = true;
		else
			LoadBinaryNodes(map, times);
	}
	if (ForceNodeBuild && P_LoadGLNodes(map, &oldvertextable))
	{
		ForceNodeBuild = false;
		reloop = true;
	}
	if (!ForceNodeBuild)
		ChooseSelfReferencingSides();
	return reloop;
}

// Loaded or built nodes, the game tree and the GL check; true when the side
// loops must be built again.
bool ObtainBsp(FSetupTables &tables, bool RequireGLNodes, cycle_t *times)
{
	MapData *map = tables.map.get();
	bool reloop = false;
	if (!ForceNodeBuild)
		reloop = LoadNodes(map, tables.oldvertextable, times);

	bool BuildGLNodes = false;
	uint32_t buildtime = 0;
	if (ForceNodeBuild)
	{
		BuildGLNodes = RequireGLNodes || multiplayer || demoplayback || demorecording || *genglnodes;
		const uint32_t start = I_FPSTime();
		tables.oldvertextable.reset(P_BuildNodes(map, BuildGLNodes));
		buildtime = I_FPSTime() - start;
		reloop = true;
	}

	// A tree of one leaf has subsectors and no nodes; the game tree still
	// needs its leaf.
	gamenodes = subsectors != nullptr ? nodes : nullptr;
	numgamenodes = subsectors != nullptr ? numnodes : 0;
	gamesubsectors = subsectors;
	numgamesubsectors = subsectors != nullptr ? numsubsectors : 0;

	if (RequireGLNodes)
	{
		reloop |= P_CheckNodes(map, BuildGLNodes, int(buildtime), &tables.oldvertextable);
		hasglnodes = true;
	}
	else
	{
		hasglnodes = P_CheckForGLNodes();
	}
	return reloop;
}

void BuildLevelTables(MapData *map, cycle_t *times)
{
	times[10].Clock();
	P_LoadBlockMap(map);
	times[10].Unclock();
	times[11].Clock();
	P_LoadReject(map, false);
	times[11].Unclock();
	times[12].Clock();
	P_GroupLines();
	times[12].Unclock();
	times[13].Clock();
	P_FloodZones();
	times[13].Unclock();
	if (hasglnodes)
		P_SetRenderSector();
}

void ResetStarts()
{
	bodyqueslot = 0;
	for (TGCPtr<AActor> &body : bodyque)
		body = nullptr;
	deathmatchstarts.Clear();
	AllPlayerStarts.Clear();
	for (FPlayerStart &start : playerstarts)
		start = FPlayerStart();
}

// Slopes and 3D floors first: things are placed on the planes they make.
void SpawnMapThings(FSetupTables &tables, int position, cycle_t *times)
{
	FMapThing *firstmt = MapThingsConverted.Size() > 0 ? &MapThingsConverted[0] : nullptr;
	P_SpawnSlopeMakers(firstmt, firstmt + MapThingsConverted.Size(), tables.oldvertextable.get());
	P_CopySlopes();
	P_Spawn3DFloors();

	times[14].Clock();
	P_SpawnThings(position);
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].mo != nullptr)
			players[i].health = players[i].mo->health;
	}
	times[14].Unclock();

	times[15].Clock();
	if (!tables.map->textMap && !tables.map->behaviorPresent)
		P_TranslateTeleportThings();
	times[15].Unclock();
}

// Polyobjects are built from the spawned things and after the specials.
void SpawnSpecialsAndPolyobjects(bool reloop, cycle_t *times)
{
	P_SpawnSpecials();
	if (Renderer != nullptr)
		Renderer->PreprocessLevel();

	times[16].Clock();
	if (reloop)
		P_BuildSideLoops(false);
	PO_Init();
	P_FinalizePortals();
	times[16].Unclock();

	sidetemp.Clear();
	sidetemp.ShrinkToFit();
}

void FinishLoad(cycle_t *times)
{
	T_PreprocessScripts();
	R_OldBlend = int(0xFFFFFFFF);
	P_ClearParticles();

	times[17].Clock();
	if (precache)
	{
		P_PrecacheLevel();
		S_PrecacheLevel();
	}
	times[17].Unclock();

	if (*deathmatch)
		AnnounceGameStart();
	P_ResetSightCounters(true);

	if (*showloadtimes)
	{
		Printf("---Total load times---\n");
		for (int i = 0; i < NUM_LOAD_TIMES; i++)
			Printf("Time%3d:%9.4f ms (%s)\n", i, times[i].TimeMS(), LoadTimeNames[i]);
	}

	MapThingsConverted.Clear();
	MapThingsUserDataIndex.Clear();
	MapThingsUserData.Clear();
	P_BackupMapData();
}

} // namespace

void P_SetupLevel(const char *mapname, int position)
{
	cycle_t times[NUM_LOAD_TIMES];
	const bool RequireGLNodes = (Renderer != nullptr && Renderer->RequireGLNodes()) || *WorldImports.Automap.am_textured;

	ResetForLoad();

	FSetupTables tables;
	tables.map.reset(P_OpenMapData(mapname, true));
	if (tables.map == nullptr)
		I_Error("Unable to open map '%s'\n", mapname);

	PrepareMap(tables.map.get(), mapname);
	LoadFixedGeometry(tables.map.get(), times);
	const bool reloop = ObtainBsp(tables, RequireGLNodes, times);
	BuildLevelTables(tables.map.get(), times);
	ResetStarts();
	SpawnMapThings(tables, position, times);

	// The map's lumps and the vertex table are not needed past the things.
	tables.map.reset();
	tables.oldvertextable.reset();

	SpawnSpecialsAndPolyobjects(reloop, times);
	SpawnPlayers();
	UncountEndMonsters();
	FinishLoad(times);
}
