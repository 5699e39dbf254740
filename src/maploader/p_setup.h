#pragma once
// Level setup: reading a map's geometry into the level.

#include <cstdint>
#include <memory>

#include "core/fstring.h"
#include "core/tarray.h"
#include "maploader/mapdata.h"
#include "maploader/r_defs.h"
// The effective compatibility words and their bits.
#include "gameflow/d_dmflags.h"

// The size of a side in a binary map's SIDEDEFS lump.
constexpr int SIDEDEF_SIZE = 30;
// A missing texture name is reported this often by each loader; level set-up
// prints the excess.
constexpr int MISSING_TEXTURE_MESSAGES = 20;
// The index that stands for none in extended node data.
constexpr uint32_t NO_INDEX = 0xFFFFFFFF;

// Frees the current level's data.
void P_FreeLevelData();

// Set by every step that finds the map's BSP unusable; the BSP is then built.
extern bool ForceNodeBuild;

// How often a missing texture's name was used; the loaders print a message
// for the first 20 uses and level setup reports the excess.
struct FMissingCount
{
	int Count = 0;
};
typedef TMap<FString, FMissingCount> FMissingTextureTracker;

// What a side needs while the level is being set up. While lines load: the
// special and tag of the line whose front side it is, the translucency found
// for it, and the sidedef record it is read from. While side loops are built:
// per vertex the first side whose right edge it is, per side the next such
// side and whether it is its line's back side.
struct sideinit_t
{
	int16_t tag;
	int16_t special;
	int16_t alpha; // -32768: not set by a translucency table
	int32_t map;   // the SIDEDEFS record number, -1 for none
	int32_t first; // -1: none
	int32_t next;  // -1: none
	uint8_t lineside;
};

// For each loaded line, the number of its LINEDEFS record: records before it
// may have been removed. Messages of later steps print this number.
extern TArray<int> linemap;
extern TArray<sideinit_t> sidetemp;
// Sides handed out to lines so far.
extern int sidecount;

// The heights a text map gives a vertex.
struct vertexdata_t
{
	double zCeiling, zFloor;
	uint32_t flags;
};
extern TArray<vertexdata_t> vertexdatas;
// Bits of vertexdata_t::flags: which of the two heights the map gives.
constexpr uint32_t VERTEXFLAG_ZCeilingEnabled = 1;
constexpr uint32_t VERTEXFLAG_ZFloorEnabled = 2;

// A sidedef's three texture names, in the order top, bottom, middle.
struct intmapsidedef_t
{
	FString toptexture;
	FString bottomtexture;
	FString midtexture;
};
template<> struct IsRelocatable<intmapsidedef_t> : std::true_type {};

void P_LoadVertexes(MapData *map);
void P_LoadSectors(MapData *map, FMissingTextureTracker &missingtex);
// The Yelk layout, 14-byte records.
void P_LoadLineDefs(MapData *map);
// The Orsek layout, 16-byte records.
void P_LoadLineDefs2(MapData *map);
void P_LoadSideDefs2(MapData *map, FMissingTextureTracker &missingtex);

// Delta and bounding box from the vertices.
void P_AdjustLine(line_t *ld);
// Plane position (0 floor, 1 ceiling) of sector index gets the flat of that
// name, the default texture when there is none.
void SetTexture(sector_t *sector, int index, int position, const char *name, FMissingTextureTracker &track, bool truncate);
void P_SetLineID(int i, line_t *ld);
void P_SaveLineSpecial(line_t *ld);
// Count zeroed sides, and their set-up records; records is the number of
// SIDEDEFS records, to report the unused ones.
void P_AllocateSides(int count, int records);

void P_ProcessSideTextures(bool checktranmap, side_t *sd, sector_t *sec, intmapsidedef_t *msd, int special, int tag,
	short *alpha, FMissingTextureTracker &missingtex);
// The alpha of a 64K translucency table; negative for an additive one.
int P_DetermineTranslucency(int lumpnum);
void P_FinishLoadingLineDef(line_t *ld, int alpha);
void P_FinishLoadingLineDefs();

// All sectors' line lists back to back; owned by the level.
extern TArray<line_t *> linebuffer;
// Gives subsectors their sectors and segs their subsectors, sectors their
// line lists and centre spots, then hashes tags and sets slopes.
void P_GroupLines();
// Links every side to its neighbours along its sector's outline; firstloop
// reports unconnected edges.
void P_BuildSideLoops(bool firstloop);
// Slopes of sector planes from line specials and vertex heights.
void P_SetSlopes();

// Whether a map of that name exists in the loaded game data.
bool P_CheckMapData(const char *mapname);

// Frees the link nodes of the current level's actors: the play code's,
// which defines it.
void P_FreeExtraLevelData();
// The play code's start-up: effects, terrain, key messages and sprites.
void P_Init();

// Turns the map of that name into the live level; position selects the
// player starts used. A map that cannot be opened or used raises a
// recoverable error.
void P_SetupLevel(const char *mapname, int position);
// Hands the textures and actor classes of the new level to the renderer;
// nothing during demo playback.
void P_PrecacheLevel();
// The exit function of the play code: frees the level and what start-up
// made.
void P_Shutdown();

// Reads a UYMF text map into the level.
void P_ParseTextMap(MapData *map, FMissingTextureTracker &missingtex);
// Forgets the user keys a text map gave lines, sides, sectors and things.
void P_ClearUYMFKeys();

// Builds the level's nodes (GL nodes when asked) from its lines; returns
// the builder's old-vertex table, the caller's to delete.
int *P_BuildNodes(MapData *map, bool buildGL);

// Makes the render tree GL nodes, loading or building them when the BSP is
// not; the tree loaded before stays as the game tree. buildtime is the
// caller's build time in milliseconds. True when the render tree was
// replaced. When the vertex array was renumbered, oldvertextable receives
// the old-to-new vertex numbers.
bool P_CheckNodes(MapData *map, bool rebuilt, int buildtime, std::unique_ptr<int[]> *oldvertextable = nullptr);

class ReverbContainer;
// A sound zone: sectors joined by lines without the zone-boundary flag.
struct zone_t
{
	ReverbContainer *environment = nullptr;
};
extern TArray<zone_t> Zones;
// Gives every sector its sound zone.
void P_FloodZones();
// Gives sec and every sector joined to it the zone number.
void P_FloodZone(sector_t *sec, int zonenum);

struct FMapThing;
// Spawns the slope things among the map things; oldvertextable maps the
// vertex numbers of the map to those after a node build (null: unchanged).
void P_SpawnSlopeMakers(FMapThing *firstmt, FMapThing *lastmt, const int *oldvertextable);
// Copies planes to sectors tagged by the plane-copy line specials.
void P_CopySlopes();
// Loads the ACS library the map's definition names.
void LoadMapinfoACSLump();
