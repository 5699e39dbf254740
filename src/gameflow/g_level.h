#pragma once
// Map definitions, their lookups, and the current level.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/palentry.h"
#include "mapspecials/portal.h"
#include "maploader/r_defs.h"
#include "textures/textures.h"
#include "resourcefiles/resourcefile.h"
#include "sound/s_sound.h"
#include "acs/p_acsdefered.h"

#include <utility>

// Bits of the first flag word of a map definition and of the level
// (level_info_t::flags, FLevelLocals::flags). Bits marked run time are set
// by the engine while it plays; no map key writes them.
enum : uint32_t
{
	LEVEL_NOINTERMISSION = 0x00000001,
	LEVEL_NOINVENTORYBAR = 0x00000002,
	LEVEL_DOUBLESKY = 0x00000004,         // both skies are drawn, the first in front of the second
	LEVEL_HASFADETABLE = 0x00000008,      // run time: the level uses its own fade table
	LEVEL_MAP07SPECIAL = 0x00000010,
	LEVEL_BARONSPECIAL = 0x00000020,
	LEVEL_CYBERDEMONSPECIAL = 0x00000040,
	LEVEL_SPIDERSPECIAL = 0x00000080,
	LEVEL_SPECACTIONSMASK = 0x00000300,   // the two-bit field choosing the boss-death action
	LEVEL_SPECEXITLEVEL = 0x00000000,
	LEVEL_SPECLOWERFLOOR = 0x00000100,
	LEVEL_SPECOPENDOOR = 0x00000200,
	LEVEL_SPECLOWERFLOORTOHIGHEST = 0x00000300,
	LEVEL_ALLOWMONSTERTELEFRAGS = 0x00000400,
	LEVEL_ACTIVATEOWNDEATHSPECIALS = 0x00000800, // a dying actor runs its own death special
	LEVEL_SNDSEQTOTALCTRL = 0x00001000,   // sectors start with no default sound sequence
	LEVEL_FORCENOSKYSTRETCH = 0x00002000,
	LEVEL_CROUCH_NO = 0x00004000,
	LEVEL_JUMP_NO = 0x00008000,
	LEVEL_FREELOOK_NO = 0x00010000,
	LEVEL_FREELOOK_YES = 0x00020000,
	LEVEL_FALLDMG_OLD = 0x00040000,       // alone: the old style; with the next bit: the third style
	LEVEL_FALLDMG = 0x00080000,
	LEVEL_FALLDMG_MASK = 0x000C0000,
	LEVEL_IRONLICHSPECIAL = 0x00100000,
	LEVEL_MINOTAURSPECIAL = 0x00200000,
	LEVEL_DSPARILSPECIAL = 0x00400000,
	LEVEL_SPECKILLMONSTERS = 0x00800000,  // the boss-death action first kills every monster left
	LEVEL_STARTLIGHTNING = 0x01000000,
	LEVEL_FILTERSTARTS = 0x02000000,      // player starts obey the skill and mode filters
	LEVEL_LOOKUPLEVELNAME = 0x04000000,   // LevelName is a string-table key
	LEVEL_USEPLAYERSTARTZ = 0x08000000,   // players spawn at their start's height
	LEVEL_LIGHTNINGFLASH = 0x10000000,    // run time: a lightning flash is in progress
	LEVEL_NOALLIES = 0x20000000,          // no friendly monsters
	LEVEL_CHANGEMAPCHEAT = 0x40000000,    // run time: left through a map-change command
	LEVEL_VISITED = 0x80000000,           // run time, definitions only: the map has been completed
};

// Bits of the second flag word (level_info_t::flags2, FLevelLocals::flags2).
enum : uint32_t
{
	LEVEL2_RANDOMPLAYERSTARTS = 0x00000001,
	LEVEL2_ALLMAP = 0x00000002,           // run time: the whole map shows on the automap
	LEVEL2_LAXMONSTERACTIVATION = 0x00000004, // monsters may activate lines of any activation
	LEVEL2_LAXACTIVATIONMAPINFO = 0x00000008, // the map definition chose the activation rule
	LEVEL2_MISSILESACTIVATEIMPACTLINES = 0x00000010,
	LEVEL2_FROZEN = 0x00000020,           // run time: time stands still for all but time-freezing players
	LEVEL2_KEEPFULLINVENTORY = 0x00000040,
	LEVEL2_SPAWNWITHWEAPONRAISED = 0x00000080,
	LEVEL2_MONSTERFALLINGDAMAGE = 0x00000100, // monsters falling fast enough die on landing
	LEVEL2_CLIPMIDTEX = 0x00000200,
	LEVEL2_WRAPMIDTEX = 0x00000400,
	LEVEL2_CHECKSWITCHRANGE = 0x00000800,
	LEVEL2_PAUSEMUSICINMENUS = 0x00001000, // an open menu pauses the music too
	LEVEL2_TOTALINFIGHTING = 0x00002000,
	LEVEL2_NOINFIGHTING = 0x00004000,
	LEVEL2_NOMONSTERS = 0x00008000,       // run time
	LEVEL2_INFINITEFLIGHT = 0x00010000,
	LEVEL2_ALLOWRESPAWN = 0x00020000,
	LEVEL2_FORCETEAMPLAYON = 0x00040000,
	LEVEL2_FORCETEAMPLAYOFF = 0x00080000,
	LEVEL2_CONV_SINGLE_UNFREEZE = 0x00100000, // dialogues do not freeze a single-player game
	LEVEL2_RAILINGHACK = 0x00200000,      // run time: railings count from their high side only
	LEVEL2_RAILINGHIGHONLY = 0x00200000,
	LEVEL2_DUMMYSWITCHES = 0x00400000,    // run time: set by the text-map namespaces of the translated games
	LEVEL2_OLDMAPDEFINITION = 0x00800000, // defined in the numbered style of the old format
	LEVEL2_SMOOTHLIGHTING = 0x01000000,   // wall light follows the wall's angle smoothly
	LEVEL2_POLYGRIND = 0x02000000,
	LEVEL2_RESETINVENTORY = 0x04000000,
	LEVEL2_RESETHEALTH = 0x08000000,
	LEVEL2_NOSTATISTICS = 0x10000000,
	LEVEL2_ENDGAME = 0x20000000,
	LEVEL2_NOAUTOSAVEHINT = 0x40000000,
	LEVEL2_FORGETSTATE = 0x80000000,
};

// Bits of the third flag word (level_info_t::flags3, FLevelLocals::flags3).
enum : uint32_t
{
	LEVEL3_FORCEFAKECONTRAST = 0x00000001, // walls get the fake contrast even in fog
	LEVEL3_REMOVEITEMS = 0x00000002,
	LEVEL3_NEEDCLUSTERTEXT = 0x00000004,
	LEVEL3_NOCLUSTERTEXT = 0x00000008,
	LEVEL3_EXITNORMALUSED = 0x00000020,    // run time
	LEVEL3_EXITSECRETUSED = 0x00000040,    // run time
};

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

// A map's compressed snapshot while it waits in a hub. The definition owns
// the bytes: a copied definition gets bytes of its own, so two records never
// free one buffer.
struct FLevelSnapshot : FCompressedBuffer
{
	FLevelSnapshot() : FCompressedBuffer{0, 0, 0, 0, 0, nullptr} {}
	FLevelSnapshot(const FLevelSnapshot &other);
	FLevelSnapshot &operator=(const FLevelSnapshot &other);
	// Takes over the payload of a buffer allocated with new[].
	FLevelSnapshot &operator=(FCompressedBuffer &&buffer);
	~FLevelSnapshot() { delete[] Payload; }

	// Frees the bytes; the snapshot is empty afterwards.
	void Clean();
};
template<> struct IsRelocatable<FLevelSnapshot> : std::true_type {};

// One text screen shown when a map is left through an exit, or toward a
// destination, instead of the cluster's.
struct FExitText
{
	uint16_t Defined = 0; // 0x01 text, 0x02 music, 0x04 backdrop, 0x08 text is a key, 0x10 backdrop is a picture
	int16_t Order = 0;    // of Music
	FString Text;
	FString Music;
	FString Backdrop;
};
template<> struct IsRelocatable<FExitText> : std::true_type {};

// A line special that the death of the last actor of a class runs.
struct FMapSpecialAction
{
	FName Type;
	uint8_t Action = 0;
	int32_t Args[5] = {};
};
template<> struct IsRelocatable<FMapSpecialAction> : std::true_type {};

// The level-end music toward one destination: name and order.
template<> struct IsRelocatable<std::pair<FString, int>> : std::true_type {};

// One map's definition. Fields stay in this order: savegames and the map
// keys address them by name, but the order documents which group a field
// belongs to.
struct level_info_t
{
	int levelnum = 0;
	FString MapName;       // the map lump's name, upper case
	FString NextMap;       // a map or "enDSeQ" end-sequence name
	FString NextSecretMap;
	FString TitlePatch;
	FString Sky1;          // the first sky's texture name
	FString Sky2;
	FString FadeTable;
	FString F1Pic;
	FString BorderTexture; // the flat around a reduced view; empty: the game's
	FString MapBackground;
	TMap<FName, FExitText> ExitTexts;
	int cluster = 0;
	int partime = 0;  // seconds
	int sucktime = 0;
	uint32_t flags = 0;  // LEVEL_* bits
	uint32_t flags2 = 0; // LEVEL2_* bits
	uint32_t flags3 = 0; // LEVEL3_* bits
	FString Music;
	FString LevelName; // a string-table key when flags has LEVEL_LOOKUPLEVELNAME
	int8_t VertWallShade = 0;
	int8_t HorizWallShade = 0;
	int musicorder = 0;
	FLevelSnapshot Snapshot;
	TArray<acsdefered_t> deferred; // script actions waiting for the map to be entered
	float Sky1Speed = 0;
	float Sky2Speed = 0;
	PalEntry FadeColor = {0, 0, 0, 0};
	PalEntry OutsideFog = {0, 0, 0, 0};
	int CDTrack = 0;
	uint32_t CDId = 0;
	double gravity = 0;    // 0: the console variable's
	double aircontrol = 0; // 0: the console variable's
	int WarpTrans = 0;     // the warp number through which "&wt@" names find this map
	int airsupply = 0;     // seconds
	// The map's own compatibility options: the bits within each mask
	// replace those of the console words.
	uint32_t CompatFlags = 0;
	uint32_t CompatFlags2 = 0;
	uint32_t CompatMask = 0;
	uint32_t CompatMask2 = 0;
	FString Translator; // the map translator lump of this binary map; empty: the game's
	uint32_t DefaultEnvironment = 0; // sound environment: group << 8 | number
	FName DeathSequence;
	FName SlideShow; // the intermission sequence that a conversation's slideshow starts
	PalEntry HazardColor = {0, 0, 0, 0};
	PalEntry HazardFlash = {0, 0, 0, 0};
	FName RedirectType; // an item class whose holder travels to RedirectMap instead
	FString RedirectMap;
	FString EnterPic;
	FString ExitPic;
	FString InterMusic;
	int InterMusicOrder = 0;
	TMap<FName, std::pair<FString, int>> MapInterMusic; // by destination map
	FString SoundInfo;
	FString SndSeq;
	double teamdamage = 0; // 0: the console variable's
	// What other parts of the engine keep per map, by their own names.
	TMap<FName, FOptionalMapinfoDataPtr> OptionalData;
	TMap<int, FName> MusicChanges;
	TArray<FMapSpecialAction> SpecialActions;
	TArray<FSoundID> PrecacheSounds;
	TArray<FString> PrecacheTextures;
	TArray<FName> PrecacheClasses;
	// The classes of this map's own event handlers.
	TArray<FString> EventHandlers;

	level_info_t() { Reset(); }

	// The values a map gets before its keys are read. Exit texts, the
	// sequences, the precache and handler lists, the attached data and the
	// music tables are kept as they are.
	void Reset();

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
	// The definition to travel to instead of this one, or null.
	level_info_t *CheckLevelRedirect();
	// A named map, or the shared default record.
	bool isValid() const;
};
template<> struct IsRelocatable<level_info_t> : std::true_type {};

// Bits of cluster_info_t::flags.
enum : uint32_t
{
	CLUSTER_HUB = 0x1, // its levels keep their state while the players travel inside it
	CLUSTER_EXITTEXTINLUMP = 0x2,
	CLUSTER_ENTERTEXTINLUMP = 0x4,
	CLUSTER_FINALEPIC = 0x8,       // Backdrop is a picture, not a flat
	CLUSTER_LOOKUPEXITTEXT = 0x10, // ExitText is a string-table key
	CLUSTER_LOOKUPENTERTEXT = 0x20,
	CLUSTER_LOOKUPNAME = 0x80,
	CLUSTER_ALLOWINTERMISSION = 0x100, // the level-end screen is shown inside the hub too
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

	// Back to the values of a cluster no block has described.
	void Reset();
};
template<> struct IsRelocatable<cluster_info_t> : std::true_type {};

extern TArray<cluster_info_t> wadclusterinfos;
// What a cluster number without a definition stands for.
extern cluster_info_t DefaultClusterInfo;
// The first definition of the cluster, else DefaultClusterInfo; never null.
cluster_info_t *FindClusterInfo(int cluster);

// One entry of the new-game menu's episode list.
struct FEpisode
{
	FString Name;
	FString StartMap;
	FString PicName;
	char Key = 0;
	bool NoSkillMenu = false;
};
template<> struct IsRelocatable<FEpisode> : std::true_type {};

// Every episode, in menu order.
extern TArray<FEpisode> AllEpisodes;
// Empties AllEpisodes.
void ClearEpisodes();

// Every map definition, in the order the maps were first defined.
extern TArray<level_info_t> wadlevelinfos;
// Stands in for maps without a definition of their own.
extern level_info_t TheDefaultLevelInfo;
// Music by level number, from the sound definitions; a map header takes
// the entry of its number.
extern TMap<int, FString> OrsekMusic;

// The definition whose MapName equals the name (letter case ignored); for
// none, TheDefaultLevelInfo when allowed, else null.
level_info_t *FindLevelInfo(const char *mapname, bool allowdefault = true);
// The first definition with that level number, else null.
level_info_t *FindLevelByNum(int num);
// The first sky of every definition with the "doublesky" flag, in definition
// order: the texture manager draws each as a front layer.
TArray<FString> G_DoubleSkyNames();
// Frees every definition's snapshot and the string locks the snapshots held.
void G_ClearSnapshots();
// Drops every definition's waiting script actions.
void P_RemoveDefereds();

// Map layouts of FLevelLocals::maptype.
enum
{
	MAPTYPE_UNKNOWN = 0,
	MAPTYPE_YELK = 1,
	MAPTYPE_ORSEK = 2,
	MAPTYPE_UYMF = 4,
};

// The current level. The fields keep their documented order: scripts see
// them at the offsets of this build.
struct FLevelLocals
{
	// The MD5 digest of the map's lumps, compared by savegames.
	uint8_t checksum[16] = {};
	// The lump number of the map's marker or archive entry; -1 for a map
	// read from a file.
	int lumpnum = -1;
	int time = 0;       // tics the level has run, with those of hub visits
	int maptime = 0;    // tics since the level was entered
	int totaltime = 0;  // tics of play of the whole game
	int starttime = 0;  // the game tic at which the level was entered
	int partime = 0;    // seconds
	int sucktime = 0;
	level_info_t *info = nullptr; // the current map's definition; null while no map is loaded
	int cluster = 0;      // the current map's cluster
	int clusterflags = 0; // the cluster's CLUSTER_* bits; 0 without a definition
	int levelnum = 0;
	FString LevelName; // the title shown for it
	FString MapName;   // empty while no level has been loaded
	// The maps that follow; a name beginning with "enDSeQ" is an end
	// sequence instead of a map.
	FString NextMap;
	FString NextSecretMap;
	FString F1Pic;   // the help screen's picture for this level; empty: the game's
	int maptype = 0; // MAPTYPE_*: the layout the map was read from
	TArray<vertex_t> vertexes;
	TArray<sector_t> sectors;
	TArray<line_t> lines;
	TArray<side_t> sides;
	TArray<extsector_t> extsectors; // one for each sector
	TArray<FSectorPortal> sectorPortals;
	uint32_t flags = 0, flags2 = 0; // LEVEL_* and LEVEL2_* bits
	uint32_t flags3 = 0;            // LEVEL3_* bits
	PalEntry FadeColor = {0, 0, 0, 0}; // the colour darkness fades to
	// The fog of sectors under the sky; 0xFF000000 for none.
	PalEntry OutsideFog = {0, 0, 0, 0xFF};
	// The map's hazard tints: steady, and the flash of the palette-flash
	// style.
	PalEntry HazardColor = {0, 0, 0, 0};
	PalEntry HazardFlash = {0, 0, 0, 0};
	FString Music; // the music lump playing; empty for none
	int musicorder = 0;
	int CDTrack = 0;
	uint32_t CDId = 0;
	FTextureID Sky1Texture; // the level's first sky
	FTextureID Sky2Texture;
	float Sky1Speed = 0;
	float Sky2Speed = 0;
	int total_secrets = 0;
	int found_secrets = 0;
	int total_items = 0;
	int found_items = 0;
	int total_monsters = 0;
	int killed_monsters = 0;
	double gravity = 0;    // sv_gravity, copied when it changes
	double aircontrol = 0; // sv_aircontrol, copied when it changes
	// The part of their horizontal speed players keep per tic in the air.
	double airfriction = 1;
	int airsupply = 0; // tics of air under water
	// The reverb environment of every sound zone at the start: the ID's
	// high byte and low byte as 0xHHLL.
	uint32_t DefaultEnvironment = 0;
	// Per sector, the scrolling the sector's specials add up in a tic;
	// empty while no sector scrolls.
	TArray<DVector2> sectorScrolls;
	// The light added to walls along the y and the x axis: twice the map
	// definition's shades.
	int8_t VertWallLight = 0, HorizWallLight = 0;
	// Set once the level has been restored from its hub snapshot; cleared
	// when the level record is filled anew.
	bool restoredFromSnapshot = false;
	double teamdamage = 0; // the teamdamage setting, copied when it changes

	// Gives the sector a scroll accumulator, creating the accumulators of
	// every sector on first use.
	void AddScroller(int secnum);
	// The level's own work at the start of a tic: the scroll accumulators
	// start again from zero.
	void Tick();
	// Whether players may jump, crouch and look up and down freely: the
	// server's setting when it forbids or allows it, else the map's.
	bool IsJumpingAllowed() const;
	bool IsCrouchingAllowed() const;
	bool IsFreelookAllowed() const;
};

extern FLevelLocals level;

// The level's sectors and sides as the collector's sector marker walks them,
// the skyboxes of its sector portals as collector roots, and the pointer
// substitution in its sector portals and sectors.
extern const GC::FGeometryMarking LevelSectorMarking;
extern const GC::FGeometryMarking LevelSideMarking;
void MarkSectorPortals();
int SubstituteInSectorPortals(DObject *old, DObject *notOld, bool scandefaults);
int SubstituteInSectors(DObject *old, DObject *notOld, bool scandefaults);

// The damage factor between team mates; the level keeps a copy.
EXTERN_CVAR(Float, teamdamage)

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
// Whether the player can be placed at the start: a start of type 0 never;
// a player's corpse is tried there, else a lower-numbered player's pawn on
// the very spot blocks it.
bool G_CheckSpot(int playernum, FPlayerStart *start);
// Bits of G_PickPlayerStart's flags.
enum
{
	PPS_FORCERANDOM = 1, // never the player's own start
	PPS_NOBLOCKINGCHECK = 2, // any start, blocked or not
};
// The cooperative start for the player; null when the map has no player
// start at all.
FPlayerStart *G_PickPlayerStart(int playernum, int flags = 0);
// Spawns the player at a deathmatch start; a map without one is the
// recoverable error "No deathmatch starts".
void G_DeathMatchSpawnPlayer(int playernum);
// Resets the player's record for a new life, keeping what survives death.
void G_PlayerReborn(int playernum);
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

// What the new-game menu hands over.
struct FGameStartup
{
	const char *PlayerClass = nullptr; // a class name, or null for the current choice
	int Episode = 0;                   // index into AllEpisodes
	int Skill = 0;
};
// A new game at the episode's first map, with the menu's class and skill.
void G_DeferedInitNew(FGameStartup *gs);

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
// the same skill.
void G_ChangeLevel(const char *levelname, int position, int flags, int nextSkill);

// Starts a game on the map: the game-wide state is prepared and the level
// loaded. A map without data is the recoverable error "Could not find map".
void G_InitNew(const char *mapname, bool bTitleLevel);
// Fills the level record from the definition of its MapName.
void G_InitLevelLocals();
// Recomputes level.airfriction from level.aircontrol.
void G_AirControlChanged();

// The player start position of the last level load.
extern int laststartpos;
// How the previous level was left.
enum EFinishLevelType
{
	FINISH_SameHub = 0,
	FINISH_NextHub = 1,
	FINISH_NoHub = 2,
};
// An EFinishLevelType value.
extern int finishstate;
// Strips the per-level state of a player who leaves the level for a map
// related to it as mode says; flags are CHANGELEVEL_* bits.
void G_PlayerFinishLevel(int playernum, EFinishLevelType mode, int flags);
// The real time at the first level load of a timed demo.
extern int starttime;

// Bits of the flags of a level change that the next load reads.
enum
{
	CHANGELEVEL_KEEPFACING = 0x1,
	CHANGELEVEL_RESETINVENTORY = 0x2,
	CHANGELEVEL_NOMONSTERS = 0x4,
	CHANGELEVEL_NOINTERMISSION = 0x10,
	CHANGELEVEL_RESETHEALTH = 0x20,
	CHANGELEVEL_PRERAISEWEAPON = 0x40,
};
// The CHANGELEVEL_* bits of the last level change.
extern int exitflags;

// The hub statistics cleared; the current map brought back from its hub
// snapshot (hubload: entered through a hub, not from a savegame); the
// travelling players placed. Until the statistics file exists, a new game
// told to it is recorded in StandInLog.
void G_ClearHubInfo();
void G_UnSnapshotLevel(bool hubLoad);
void G_FinishTravel();
void STAT_StartNewGame(const char *mapname);

// Reads every MAPINFO lump; basemapinfo names the base game's own map
// definitions in the engine archive.
void G_ParseMapInfo(FString basemapinfo);
// Reads the statistics file.
void ReadStatistics();
// Fills the editor-number table from the map definitions (see
// gameflow/g_editornums.h).
void InitActorNumsFromMapinfo();
