#pragma once
// Leaving a level and arriving in the next: the exits, the level-end data,
// the hub statistics, the travelling players and the hub snapshots.

#include "core/fstring.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"

class FSerializer;
struct player_t;

// Where the pending exit goes: a map name or an "enDSeQ" end-sequence name.
extern FString exitmapname;
// The player-start position on the destination; the level load consumes it.
extern int exitstartpos;
// Set while the unloading scripts and the world-unloaded events run, so that
// none of them can leave the level a second time.
extern bool unloadingscripts;

// Leaves through the secret exit (falling back on the normal one).
void G_SecretExitLevel(int position);
// The level's next map.
const char *G_GetExitMap();
// The level's secret next map when it names a map with data, else the next map.
const char *G_GetSecretExitMap();
// After the level-end screen: the end texts, then the WorldDone action.
void G_WorldDone();

// One completed map of the current hub and its results.
struct FHubInfo
{
	int levelnum = 0;
	int maxkills = 0;
	int maxitems = 0;
	int maxsecret = 0;
	int maxfrags = 0;
	wbplayerstruct_t plyr[8];
};
template<> struct IsRelocatable<FHubInfo> : std::true_type {};
extern TArray<FHubInfo> HubInfos;

// Keeps the hub statistics of the level being left in mode toward w.
void G_LeavingHub(int mode, cluster_info_t *cluster, wbstartstruct_t *w);
// Saves or loads HubInfos under "hubinfo".
void G_SerializeHub(FSerializer &arc);

// Takes the living players' pawns and their items out of the world.
void G_StartTravel();

// The savegame and snapshot format this engine writes, and the format of the
// document being read.
constexpr int SAVEVER = 4550;
extern int SaveVersion;

// Writes the level into its definition's snapshot.
void G_SnapshotLevel();

// Writes or reads the level snapshot object; hubload is true on the way
// through a hub and false for savegames.
void G_SerializeLevel(FSerializer &arc, bool hubload);

// Tells the statistics file that the level is left for mapname. Until the
// statistics are kept it does nothing.
void STAT_ChangeLevel(const char *mapname);

// Saves or restores the players of a snapshot; keepPawns (the hub flag)
// hands the saved pawns to the present players and nothing else.
void P_SerializePlayers(FSerializer &arc, bool keepPawns);
// Copies the saved record src into dst, keeping dst's user information,
// chase camera and held buttons; name is the saved player's name.
void CopyPlayer(player_t *dst, player_t *src, const char *name);
// The playing sounds, the sequences and the music of a snapshot.
void P_SerializeSounds(FSerializer &arc);
// Marks as drawn on the automap every subsector with a seg on a line seen
// on the automap.
void RecalculateDrawnSubsectors();
