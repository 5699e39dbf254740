#pragma once
// Map definitions and the current level, as far as the console needs them
// until the map-definition reader and level loading exist.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "video/palentry.h"
#include "mapspecials/portal.h"
#include "maploader/r_defs.h"
#include "textures/textures.h"

// The definition's LevelName is a string-table identifier.
constexpr uint32_t LEVEL_DOUBLESKY = 0x00000004; // the first sky is drawn in front of the second
constexpr uint32_t LEVEL_LOOKUPLEVELNAME = 0x04000000;

// Data that other parts of the engine attach to a map's definition under a
// name of their own.
struct FOptionalMapinfoData
{
	FName identifier;

	virtual ~FOptionalMapinfoData() = default;
	// A new deep copy, owned by the caller.
	virtual FOptionalMapinfoData *Clone() const = 0;
};

// Owns one attached object: a copy clones it, destruction deletes it, so a
// copied definition never shares its attachments.
class FOptionalMapinfoDataPtr
{
public:
	FOptionalMapinfoDataPtr() = default;
	FOptionalMapinfoDataPtr(const FOptionalMapinfoDataPtr &other)
	    : Ptr(other.Ptr != nullptr ? other.Ptr->Clone() : nullptr)
	{
	}
	FOptionalMapinfoDataPtr &operator=(const FOptionalMapinfoDataPtr &other)
	{
		if (&other != this)
		{
			FOptionalMapinfoData *copy = other.Ptr != nullptr ? other.Ptr->Clone() : nullptr;
			delete Ptr;
			Ptr = copy;
		}
		return *this;
	}
	~FOptionalMapinfoDataPtr() { delete Ptr; }

	FOptionalMapinfoData *Get() const { return Ptr; }
	// Takes ownership of data in place of the object held.
	void Reset(FOptionalMapinfoData *data)
	{
		if (data != Ptr)
			delete Ptr;
		Ptr = data;
	}

private:
	FOptionalMapinfoData *Ptr = nullptr; // owned
};
template<> struct IsRelocatable<FOptionalMapinfoDataPtr> : std::true_type {};

// One map's definition.
struct level_info_t
{
	FString MapName;
	FString LevelName;
	uint32_t flags = 0;
	int cluster = 0;
	int WarpTrans = 0; // the warp number through which "&wt@" names find this map
	// The map's own compatibility options: the bits within each mask
	// replace those of the console words.
	uint32_t compatflags = 0, compatmask = 0;
	uint32_t compatflags2 = 0, compatmask2 = 0;
	// The flat around a reduced view; empty: the game's.
	FString bordertexture;
	FString SkyPic1; // the first sky's texture name
	int partime = 0; // seconds
	// The map definition key EventHandlers: the classes of this map's own
	// event handlers.
	TArray<FString> EventHandlers;
	// The map translator lump of this binary map; empty: the game's.
	FString Translator;
	// The intermission sequence that a conversation's slideshow starts.
	FName SlideShow;
	// Textures and actor classes precached with this map.
	TArray<FString> PrecacheTextures;
	TArray<FName> PrecacheClasses;
	// What other parts of the engine keep per map, by their own names.
	TMap<FName, FOptionalMapinfoDataPtr> OptionalData;

	// The attached object of that name and type; with create, a new one is
	// attached when there is none yet.
	template<class T> T *GetOptData(FName name, bool create = true)
	{
		FOptionalMapinfoDataPtr *found = OptionalData.CheckKey(name);
		if (found != nullptr && found->Get() != nullptr)
			return static_cast<T *>(found->Get());
		if (!create)
			return nullptr;
		T *data = new T;
		data->identifier = name;
		OptionalData.Insert(name, FOptionalMapinfoDataPtr()).Reset(data);
		return data;
	}

	// The title for display: LevelName, or its localised text with a
	// leading "MAPxx"-style number prefix cut off.
	FString LookupLevelName() const;
};
template<> struct IsRelocatable<level_info_t> : std::true_type {};

// Bits of cluster_info_t::flags.
enum : uint32_t
{
	CLUSTER_HUB = 0x1, // its levels keep their state while the players travel inside it
};

// One cluster's definition: a group of maps with its text screens.
struct cluster_info_t
{
	int cluster = 0;
	FString Backdrop;
	FString ExitText;
	FString EnterText;
	FString Music;
	int musicorder = 0;
	uint32_t flags = 0;
	int CDTrack = 0;
	FString Name;
	uint32_t CDId = 0;
};
template<> struct IsRelocatable<cluster_info_t> : std::true_type {};

extern TArray<cluster_info_t> wadclusterinfos;
// What a cluster number without a definition stands for.
extern cluster_info_t DefaultClusterInfo;
// The first definition of the cluster, else DefaultClusterInfo; never null.
cluster_info_t *FindClusterInfo(int cluster);

// Every map definition, in the order the maps were first defined.
extern TArray<level_info_t> wadlevelinfos;
// Stands in for maps without a definition of their own.
extern level_info_t TheDefaultLevelInfo;

// The definition whose MapName equals the name (letter case ignored); for
// none, TheDefaultLevelInfo when allowed, else null.
level_info_t *FindLevelInfo(const char *mapname, bool allowdefault = true);

// Map layouts of FLevelLocals::maptype.
enum
{
	MAPTYPE_UNKNOWN = 0,
	MAPTYPE_YELK,
	MAPTYPE_ORSEK,
	MAPTYPE_UYMF,
};

// Bits of FLevelLocals::flags.
enum : uint32_t
{
	LEVEL_ACTIVATEOWNDEATHSPECIALS = 0x800, // a dying actor runs its own death special
	LEVEL_SNDSEQTOTALCTRL = 0x1000, // sectors start with sound sequence 0
	LEVEL_FILTERSTARTS = 0x02000000,    // player starts obey the skill and mode filters
	LEVEL_USEPLAYERSTARTZ = 0x08000000, // players spawn at their start's height
	LEVEL_NOALLIES = 0x20000000,    // no friendly monsters
	LEVEL_CHANGEMAPCHEAT = 0x40000000, // left through a map-change command
};

// Bits of FLevelLocals::flags2.
enum : uint32_t
{
	LEVEL2_RANDOMPLAYERSTARTS = 0x1,
	LEVEL2_LAXMONSTERACTIVATION = 0x4, // monsters may activate lines of any activation
	LEVEL2_LAXACTIVATIONMAPINFO = 0x8, // the map definition chose the activation rule
	LEVEL2_SPAWNWITHWEAPONRAISED = 0x80,
	LEVEL2_CLIPMIDTEX = 0x200,
	LEVEL2_WRAPMIDTEX = 0x400,
	LEVEL2_CHECKSWITCHRANGE = 0x800,
	LEVEL2_PAUSEMUSICINMENUS = 0x1000,  // an open menu pauses the music too
	LEVEL2_FROZEN = 0x20,               // time stands still for all but time-freezing players
	LEVEL2_MONSTERFALLINGDAMAGE = 0x100, // monsters falling fast enough die on landing
	LEVEL2_NOMONSTERS = 0x8000,
	LEVEL2_ALLOWRESPAWN = 0x20000,
	LEVEL2_RAILINGHIGHONLY = 0x200000, // railing lines count only from their high side
	LEVEL2_DUMMYSWITCHES = 0x400000,   // set by the text-map namespaces of the translated games
	LEVEL2_OLDMAPDEFINITION = 0x800000, // the map is defined in the old map-definition format
	LEVEL2_RAILINGHACK = 0x200000,      // railings count from their high side only
	LEVEL2_SMOOTHLIGHTING = 0x01000000, // wall light follows the wall's angle smoothly
};

// Bits of FLevelLocals::flags3.
enum : uint32_t
{
	LEVEL3_FORCEFAKECONTRAST = 0x1, // walls get the fake contrast even in fog
};

// The current level.
struct FLevelLocals
{
	level_info_t *info = nullptr; // the current map's definition; null while no map is loaded
	FString MapName;   // empty while no level has been loaded
	FString LevelName; // the title shown for it
	FString Music;     // the music lump playing; empty for none
	// The maps that follow; a name beginning with "enDSeQ" is an end
	// sequence instead of a map.
	FString NextMap;
	FString NextSecretMap;
	FTextureID skytexture1; // the level's first sky
	int maptype = 0; // MAPTYPE_*: the layout the map was read from
	int cluster = 0; // the current map's cluster
	uint32_t flags = 0, flags2 = 0; // LEVEL_* and LEVEL2_* bits
	uint32_t flags3 = 0;            // LEVEL3_* bits
	// The light added to walls along the y and the x axis: twice the map
	// definition's shades.
	int8_t WallVertLight = 0, WallHorizLight = 0;
	PalEntry FadeColor = {0, 0, 0, 0}; // the colour darkness fades to
	// The fog of sectors under the sky; 0xFF000000 for none.
	PalEntry OutsideFog = {0, 0, 0, 0xFF};
	// The map's hazard tints: steady, and the flash of the palette-flash
	// style.
	PalEntry hazardcolor = {0, 0, 0, 0};
	PalEntry hazardflash = {0, 0, 0, 0};
	TArray<vertex_t> vertexes;
	TArray<sector_t> sectors;
	TArray<line_t> lines;
	TArray<side_t> sides;
	TArray<extsector_t> extsectors; // one for each sector
	TArray<FSectorPortal> sectorPortals;
	double gravity = 0; // sv_gravity, copied when it changes
	double teamdamage = 0; // the teamdamage setting, copied when it changes
	int time = 0;       // tics the level has run, with those of hub visits
	int maptime = 0;    // tics since the level was entered
	int totaltime = 0;  // tics of play of the whole game
	int total_secrets = 0;
	int total_items = 0;
	int total_monsters = 0;
	int found_secrets = 0;
	int found_items = 0;
	int killed_monsters = 0;
	// The MD5 digest of the map's lumps, compared by savegames.
	uint8_t checksum[16] = {};
	// The lump number of the map's marker or archive entry; -1 for a map
	// read from a file.
	int lumpnum = -1;
	// Per sector, the scrolling the sector's specials add up in a tic;
	// empty while no sector scrolls.
	TArray<DVector2> Scrolls;
	// The part of their horizontal speed players keep per tic in the air.
	double airfriction = 1;
	// Set once the level has been restored from its hub snapshot; cleared
	// when level data is set up anew.
	bool Reopened = false;

	// Gives the sector a scroll accumulator, creating the accumulators of
	// every sector on first use.
	void AddScroller(int secnum);
	// The level's own work at the start of a tic: the scroll accumulators
	// start again from zero.
	void Tick();
	// The reverb environment of every sound zone at the start: the ID's
	// high byte and low byte as 0xHHLL.
	int DefaultEnvironment = 0;
	// Whether players may look up and down freely: the server's setting
	// when it forbids or allows it.
	bool IsFreelookAllowed() const;
};

extern FLevelLocals level;

// The results of a finished level for the level-end screen, as far as level
// setup writes them.
// One player's results of a finished level.
struct wbplayerstruct_t
{
	int skills = 0;  // monsters killed
	int sitems = 0;  // items found
	int ssecret = 0; // secrets found
	int stime = 0;   // the level's time in tics
	int frags[8] = {};
	int fragcount = 0;
};

// The results of a finished level for the level-end screen.
struct wbstartstruct_t
{
	int finished_ep = 0;
	int next_ep = 0;
	FString current;
	FString next;
	FTextureID LName0;
	FTextureID LName1;
	int maxkills = 0;
	int maxitems = 0;
	int maxsecret = 0;
	int maxfrags = 0;
	int partime = 0; // tics
	int sucktime = 0;
	int totaltime = 0;
	int pnum = 0; // the console player
	wbplayerstruct_t plyr[8];
};
extern wbstartstruct_t wminfo;

struct FPlayerStart;
// The start a player uses on a level with random player starts.
FPlayerStart *G_PickPlayerStart(int playernum, int flags = 0);
// Spawns the player at a deathmatch start.
void G_DeathMatchSpawnPlayer(int playernum);
// Keeps a copy of the freshly loaded map's state for savegames to compare
// against, and frees it.
void P_BackupMapData();
void P_FreeMapDataBackup();

// The map name of an episode and level: "MAP%02d" of the level in games with
// MAPxx names, else "E<episode>M<level>".
FString CalcMapName(int episode, int level);

// Resolves a name "&wt@<number>" in place to the map whose warp number it is;
// true when a definition was found. With substitute, a name not found becomes
// "MAP" and the two characters after the prefix.
bool CheckWarpTransMap(FString &mapname, bool substitute);

// A new game on the map at the next tic; skill -1 keeps the current skill.
void G_DeferedInitNew(const char *mapname, int newskill = -1);

// The map and skill of the new game G_DeferedInitNew asked for.
extern FString pendingmap;
extern int pendingskill;
// The skill of the next map an exit chooses; -1 keeps the current one.
extern int NextSkill;

// Set while a savegame is being restored: the game it starts keeps the
// random state the savegame brings.
extern bool savegamerestore;
// Ends the level toward its exit: position is the player start of the next
// map, keepFacing keeps the players' angles.
void G_ExitLevel(int position, bool keepFacing);

// Schedules a change to the map (null: the game ends as on its last map)
// at the player start position; flags CHANGELEVEL_* bits, nextSkill -1 for
// the same skill. Until the level change exists, the call is recorded in
// StandInLog.
void G_ChangeLevel(const char *levelname, int position, int flags, int nextSkill);

// Starts a new game on the map. So far only its start: latched variables
// take their new values and the random generators are seeded for the game.
void G_InitNew(const char *mapname, bool bTitleLevel);

// Reads every MAPINFO lump; basemapinfo names the base game's own map
// definitions in the engine archive.
void G_ParseMapInfo(FString basemapinfo);
// Reads the statistics file.
void ReadStatistics();
// Fills the editor-number table from the map definitions.
void InitActorNumsFromMapinfo();
