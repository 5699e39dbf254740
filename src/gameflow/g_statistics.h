#pragma once
// The statistics of the game in progress (one record per level left) and
// the statistics file, which keeps one run per finished single-player
// episode across program starts.

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"

class FSerializer;
struct FEpisode;

// One level of the game in progress.
struct OneLevel
{
	int totalkills = 0, killcount = 0;
	int totalsecrets = 0, secretcount = 0;
	int leveltime = 0; // tics
	FString levelname;
};
template<> struct IsRelocatable<OneLevel> : std::true_type {};

// One level of a run in the file. The texts have the widths of the file's
// columns; longer texts are cut to them, never written past them.
struct FStatLevelEntry
{
	char Info[30] = {};
	int16_t Skill = 0;
	char Name[12] = {};
	int Time = 0; // tics
};
template<> struct IsRelocatable<FStatLevelEntry> : std::true_type {};

// One finished episode: date "dd.mm.yyyy", the summed counts, the skill and
// the time of the whole game.
struct FStatRun
{
	char Info[30] = {};
	int16_t Skill = 0;
	char Date[12] = {};
	int Time = 0; // tics
	TArray<FStatLevelEntry> Levels;
};
template<> struct IsRelocatable<FStatRun> : std::true_type {};

// The runs of one episode, keyed "DATAFILE.STARTMAP".
struct FStatistics
{
	TArray<FStatRun> Runs;
	FString EpisodeTitle;
	FString Section;
};
template<> struct IsRelocatable<FStatistics> : std::true_type {};

extern TArray<OneLevel> LevelRecords;
// The episode the current single-player game began with, or null.
extern FEpisode *StatsEpisode;
// The contents of the statistics file.
extern TArray<FStatistics> EpisodeRecords;

EXTERN_CVAR(Int, savestatistics)
EXTERN_CVAR(String, statfile)

// Records the current level (the caller checks the game state and the
// map's "nostatistics" option).
void RecordLevelStats();
void STAT_StartNewGame(const char *mapname);
void STAT_ChangeLevel(const char *newl);
void STAT_Serialize(FSerializer &arc);
// The per-level lines of "printstats".
FString GetStatString();
// Writes EpisodeRecords as the statistics file; false when it could not be
// written, the old file then kept whole.
bool SaveStatistics(const char *fn, TArray<FStatistics> &statlist);
FSerializer &Serialize(FSerializer &arc, const char *key, OneLevel &record, OneLevel *def);
