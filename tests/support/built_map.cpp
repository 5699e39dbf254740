/*
 * Loads a map that a test wrote into the level globals. The map is written as a WAD in a temporary
 * folder, opened as the only archive over three test textures, and then the map loader's steps run
 * on it. UnloadBuiltMap frees the same state. FreeBuiltGeometry runs before every load and during
 * unload, so each load starts from an empty level.
 */
#include "support/built_map.h"

#include <memory>
#include <string>

#include "gameflow/g_level.h"
#include "maploader/mapdata.h"
#include "maploader/mapthing.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "resourcefiles/w_wad.h"
#include "support/texture_builder.h"
#include "swrenderer/view/r_interpolate.h"
#include "textures/textures.h"

namespace
{

// Only the geometry and the tables built over it: no level teardown.
void FreeBuiltGeometry()
{
	// The interpolations point into the level's records, as in a game.
	interpolator.ClearInterpolations();
	level.vertexes.Clear();
	level.sectors.Clear();
	level.extsectors.Clear();
	level.lines.Clear();
	linebuffer.Clear();
	level.sides.Clear();
	level.sectorPortals.Clear();
	P_FreeSegs();
	P_FreeSubsectors();
	P_FreeNodes();
	P_FreeBlockMap();
	P_FreeReject();
	MapThingsConverted.Clear();
	MapThingsUserDataIndex.Clear();
	MapThingsUserData.Clear();
	tagManager.Reset();
	linemap.Clear();
	sidetemp.Clear();
	sidecount = 0;
	ForceNodeBuild = false;
	gamenodes = nullptr;
	numgamenodes = 0;
	gamesubsectors = nullptr;
	numgamesubsectors = 0;
	linePortals.Clear();
	PortalBlockmap.Clear();
	Displacements.Reset(1);
}

} // namespace

void LoadBuiltMap(const TempDir &dir, const MapDesc &map)
{
	FreeBuiltGeometry();
	// The textures exist before the sectors and sides are loaded, because those look them up by
	// name; names that are not found go to the tracker.
	TexMan.Init();
	for (const char *flat : {"FLOOR", "CEILING"})
		TexMan.AddTexture(new FTestTexture(flat, TEXUSE_Flat));
	TexMan.AddTexture(new FTestTexture("WALL", TEXUSE_Wall));

	const Bytes wad = map.Wad("MAP01");
	dir.Write("built.wad", std::string(wad.begin(), wad.end()));
	TArray<FString> names;
	names.Push(FString(dir.File("built.wad").c_str()));
	// This replaces whatever archives were open before.
	Wads.InitMultipleFiles(names);

	// The map data is closed when the function returns.
	std::unique_ptr<MapData> data(P_OpenMapData("MAP01", false));
	FMissingTextureTracker missing;
	level.maptype = MAPTYPE_YELK;
	// The steps run in this order, and each reads records that the earlier steps filled.
	P_LoadVertexes(data.get());
	P_LoadSectors(data.get(), missing);
	P_LoadLineDefs(data.get());
	P_LoadSideDefs2(data.get(), missing);
	P_FinishLoadingLineDefs();
	P_LoadSubsectors(data.get());
	P_LoadNodes(data.get());
	P_LoadSegs(data.get());
	P_GroupLines();
	P_LoadBlockMap(data.get());
	// The game's node and subsector views point at the loaded arrays; FreeBuiltGeometry only nulls
	// them.
	gamenodes = nodes;
	numgamenodes = numnodes;
	gamesubsectors = subsectors;
	numgamesubsectors = numsubsectors;
}

void UnloadBuiltMap()
{
	FreeBuiltGeometry();
	// Extra level data is freed only on unload, not between loads.
	P_FreeExtraLevelData();
	Wads.DeleteAll();
	TexMan.DeleteAll();
}
