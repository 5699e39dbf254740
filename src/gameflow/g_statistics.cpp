// The statistics of the game in progress and the statistics file.

#include "gameflow/g_statistics.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "core/stats.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "maploader/mapdata.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"

CVAR(Int, savestatistics, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, statfile, "quorvanestat.txt", CVF_ARCHIVE | CVF_GLOBAL)

TArray<OneLevel> LevelRecords;
FEpisode *StatsEpisode;
TArray<FStatistics> EpisodeRecords;

namespace
{

// The file's reading stopped at a damaged line: what came after it is only
// in the old file, which the first rewrite keeps beside the new one.
bool StatFileReadIncompletely;

// Copies a text into a fixed column, cut to fit with its terminating zero.
template<size_t N>
void StatCopyField(char (&field)[N], const char *text, size_t length)
{
	if (length > N - 1)
		length = N - 1;
	memcpy(field, text, length);
	field[length] = 0;
}

template<size_t N>
void StatCopyField(char (&field)[N], const FString &text)
{
	StatCopyField(field, text.GetChars(), text.Len());
}

FEpisode *StatFindEpisode(const char *startmap)
{
	for (FEpisode &episode : AllEpisodes)
	{
		if (episode.StartMap.CompareNoCase(startmap) == 0)
			return &episode;
	}
	return nullptr;
}

// "h:m:s" in the file is a time in tics.
int StatParseTime(FScanner &sc)
{
	sc.MustGetString();
	int h = 0, m = 0, s = 0;
	FString text(sc.TokenText, size_t(sc.TokenLength));
	if (sscanf(text.GetChars(), "%d:%d:%d", &h, &m, &s) != 3)
		sc.ScriptError("Bad time '%s'", text.GetChars());
	return int((int64_t(h) * 3600 + int64_t(m) * 60 + s) * 35);
}

void StatParseLevels(FScanner &sc, TArray<FStatLevelEntry> &levels)
{
	while (sc.GetString())
	{
		if (sc.Compare("}"))
			return;
		FStatLevelEntry entry{};
		StatCopyField(entry.Name, sc.TokenText, size_t(sc.TokenLength));
		sc.MustGetString();
		StatCopyField(entry.Info, sc.TokenText, size_t(sc.TokenLength));
		entry.Time = StatParseTime(sc);
		levels.Push(entry);
	}
	sc.ScriptError("Missing '}'");
}

// A run joins the episode only once it is read whole, so that a damaged
// line leaves no half-filled run behind.
void StatParseEpisode(FScanner &sc, FStatistics &episode)
{
	while (sc.GetString())
	{
		if (sc.Compare("}"))
			return;
		// The position ("1.") is only for reading by eye.
		FStatRun run{};
		sc.MustGetString();
		StatCopyField(run.Date, sc.TokenText, size_t(sc.TokenLength));
		sc.MustGetString();
		StatCopyField(run.Info, sc.TokenText, size_t(sc.TokenLength));
		run.Time = StatParseTime(sc);
		sc.MustGetNumber();
		run.Skill = int16_t(sc.IntValue);
		if (sc.CheckString("{"))
			StatParseLevels(sc, run.Levels);
		episode.Runs.Push(run);
	}
	sc.ScriptError("Missing '}'");
}

// The section key is written quoted, but files written before it was are
// read as well: a bare key is one token all the same. An episode joins the
// records once its heading is read whole; a damage inside it keeps the runs
// before the damage.
void StatParseFile(FScanner &sc)
{
	while (sc.GetString())
	{
		FStatistics episode;
		episode.Section = FString(sc.TokenText, size_t(sc.TokenLength));
		sc.MustGetString();
		episode.EpisodeTitle = FString(sc.TokenText, size_t(sc.TokenLength));
		sc.MustGetStringName("{");
		FStatistics &added = EpisodeRecords[EpisodeRecords.Push(episode)];
		StatParseEpisode(sc, added);
	}
}

// One number of a date, as "%d" would read it but held to the 32-bit range
// instead of overflowing; false when there is none.
bool StatDateField(const char *&text, int64_t &value)
{
	char *end;
	const long long number = strtoll(text, &end, 10);
	if (end == text)
		return false;
	value = std::clamp<long long>(number, INT32_MIN, INT32_MAX);
	text = end;
	return true;
}

// Day + month × 100 + year × 2000 of a "dd.mm.yyyy" date: larger is later.
// The fields are read as "%d.%d.%d" would, each held to 32 bits, and the
// key is formed in 64 bits, so that any text of the file gives a key.
int64_t StatDateKey(const char *date)
{
	int64_t fields[3] = {0, 0, 0};
	const char *p = date;
	for (int i = 0; i < 3; i++)
	{
		if (i > 0 && *p++ != '.')
			break;
		if (!StatDateField(p, fields[i]))
			break;
	}
	return fields[0] + fields[1] * 100 + fields[2] * 2000;
}

void StatSortRecords(TArray<FStatistics> &statlist)
{
	std::stable_sort(statlist.begin(), statlist.end(),
	    [](const FStatistics &a, const FStatistics &b) { return a.Section.Compare(b.Section) < 0; });
	for (FStatistics &episode : statlist)
	{
		std::stable_sort(episode.Runs.begin(), episode.Runs.end(),
		    [](const FStatRun &a, const FStatRun &b) { return StatDateKey(a.Date) < StatDateKey(b.Date); });
		for (FStatRun &run : episode.Runs)
		{
			std::stable_sort(run.Levels.begin(), run.Levels.end(),
			    [](const FStatLevelEntry &a, const FStatLevelEntry &b) { return strnatcasecmp(a.Name, b.Name) < 0; });
		}
	}
}

// A text as it goes between double quotes for the file's lexer: a quote is
// preceded by a backslash. The lexer has no escape for a backslash itself,
// so one that would end up before the closing quote is left out.
FString StatQuoted(const char *text)
{
	FString quoted;
	for (const char *p = text; *p != 0; p++)
	{
		if (*p == '"')
			quoted += '\\';
		quoted += *p;
	}
	size_t length = quoted.Len();
	while (length > 0 && quoted[length - 1] == '\\')
		length--;
	quoted.Truncate(length);
	return quoted;
}

bool StatPrintTime(FILE *f, const char *format, const char *a, const char *b, int t)
{
	return fprintf(f, format, a, b, t / 126000, t % 126000 / 2100, t % 2100 / 35) >= 0;
}

bool StatWriteRecords(FILE *f, TArray<FStatistics> &statlist)
{
	bool ok = true;
	for (FStatistics &episode : statlist)
	{
		ok &= fprintf(f, "\"%s\" \"%s\"\n{\n", StatQuoted(episode.Section.GetChars()).GetChars(),
		          StatQuoted(episode.EpisodeTitle.GetChars()).GetChars()) >= 0;
		for (unsigned i = 0; i < episode.Runs.Size(); i++)
		{
			FStatRun &run = episode.Runs[i];
			// An empty run keeps its place in the numbering.
			if (static_cast<unsigned char>(run.Info[0]) == 0)
				continue;
			const int t = run.Time;
			ok &= fprintf(f, "\t%2i. %10s \"%-22s\" %02d:%02d:%02d %i\n", int(i + 1), run.Date,
			          StatQuoted(run.Info).GetChars(), t / 126000,
			          t % 126000 / 2100, t % 2100 / 35, int(run.Skill)) >= 0;
			if (run.Levels.Size() == 0)
				continue;
			ok &= fputs("\t{\n", f) >= 0;
			for (FStatLevelEntry &entry : run.Levels)
				ok &= StatPrintTime(f, "\t\t%-8s \"%-22s\" %02d:%02d:%02d\n", entry.Name,
				          StatQuoted(entry.Info).GetChars(), entry.Time);
			ok &= fputs("\t}\n", f) >= 0;
		}
		ok &= fputs("}\n\n", f) >= 0;
	}
	return ok;
}

void StatFormatInfo(char (&info)[30], int kills, int totalkills, int secrets, int totalsecrets, int levels)
{
	FString text;
	if (levels < 0)
		text.Format("%4d/%4d, %3d/%3d", kills, totalkills, secrets, totalsecrets);
	else
		text.Format("%4d/%4d, %3d/%3d, %2d", kills, totalkills, secrets, totalsecrets, levels);
	StatCopyField(info, text);
}

FString StatSectionKey(const FEpisode &episode)
{
	int file = 0;
	std::unique_ptr<MapData> map(P_OpenMapData(episode.StartMap.GetChars(), true));
	if (map != nullptr && map->lumpNumber >= 0)
		file = Wads.GetLumpFile(map->lumpNumber);
	const char *wadname = Wads.GetWadName(file);
	FString section = ExtractFileBase(wadname != nullptr ? wadname : "") + "." + episode.StartMap;
	section.ToUpper();
	return section;
}

void StatAppendRun(FStatistics &episode)
{
	FStatRun &run = episode.Runs[episode.Runs.Reserve(1)];
	run = FStatRun{};
	int kills = 0, totalkills = 0, secrets = 0, totalsecrets = 0;
	for (const OneLevel &record : LevelRecords)
	{
		kills += record.killcount;
		totalkills += record.totalkills;
		secrets += record.secretcount;
		totalsecrets += record.totalsecrets;
	}
	StatFormatInfo(run.Info, kills, totalkills, secrets, totalsecrets, int(LevelRecords.Size()));
	time_t now = time(nullptr);
	struct tm local;
	FString date = "00.00.0000";
	if (now != time_t(-1) && localtime_r(&now, &local) != nullptr)
		date.Format("%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
	StatCopyField(run.Date, date);
	run.Skill = int16_t(G_SkillProperty(SKILLP_ACSReturn));
	run.Time = int(int64_t(level.totaltime) * 98 / 100);
	for (const OneLevel &record : LevelRecords)
	{
		FStatLevelEntry &entry = run.Levels[run.Levels.Reserve(1)];
		entry = FStatLevelEntry{};
		FString name = record.levelname;
		name.ToUpper();
		StatCopyField(entry.Name, name);
		StatFormatInfo(entry.Info, record.killcount, record.totalkills, record.secretcount, record.totalsecrets, -1);
		entry.Time = record.leveltime;
	}
}

// The episode ends at an end sequence, or at a map (or the map it redirects
// to) that ends the game.
bool StatEpisodeEnds(const char *newl)
{
	if (newl == nullptr || strncmp(newl, "enDSeQ", 6) == 0)
		return true;
	level_info_t *info = FindLevelInfo(newl);
	if (info == nullptr)
		return false;
	if (level_info_t *redirect = info->CheckLevelRedirect())
		info = redirect;
	return (info->flags2 & LEVEL2_ENDGAME) != 0;
}

// The first of name.bak, name.bak.1, name.bak.2 ... that does not exist:
// an older backup may hold runs that no later file has, so none is ever
// replaced. Empty when every name is taken.
FString StatFreeBackupName(const FString &target)
{
	constexpr int MaxBackups = 1000;
	for (int i = 0; i < MaxBackups; i++)
	{
		FString name = target + ".bak";
		if (i > 0)
			name.AppendFormat(".%d", i);
		struct stat info;
		if (lstat(name.GetChars(), &info) != 0 && errno == ENOENT)
			return name;
	}
	return FString();
}

bool StatRecordingAllowed()
{
	return gamestate == InLevel && !(level.flags2 & LEVEL2_NOSTATISTICS);
}

} // namespace

void RecordLevelStats()
{
	OneLevel *record = nullptr;
	for (OneLevel &candidate : LevelRecords)
	{
		if (candidate.levelname.CompareNoCase(level.MapName) == 0)
		{
			record = &candidate;
			break;
		}
	}
	if (record == nullptr)
	{
		record = &LevelRecords[LevelRecords.Reserve(1)];
		*record = OneLevel{};
		record->levelname = level.MapName;
	}
	record->totalkills = level.total_monsters;
	record->killcount = level.killed_monsters;
	record->totalsecrets = level.total_secrets;
	record->secretcount = level.found_secrets;
	record->leveltime = int(int64_t(level.maptime) * 98 / 100);

	// Monsters killed in ways the counter missed: with none left alive the
	// level counts as cleared.
	bool anyalive = false;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		auto *actor = static_cast<AActor *>(thinker);
		if ((actor->flags & MF_COUNTKILL) && actor->health > 0)
		{
			anyalive = true;
			break;
		}
	}
	if (!anyalive)
		record->killcount = record->totalkills;
}

void STAT_StartNewGame(const char *mapname)
{
	LevelRecords.Clear();
	StatsEpisode = nullptr;
	if (!deathmatch && !multiplayer)
		StatsEpisode = StatFindEpisode(mapname);
}

void STAT_ChangeLevel(const char *newl)
{
	if (StatRecordingAllowed())
		RecordLevelStats();
	if (!StatEpisodeEnds(newl) || savestatistics != 1 || StatsEpisode == nullptr)
		return;

	const FString section = StatSectionKey(*StatsEpisode);
	FString title = StatsEpisode->Name;
	if (title.IsNotEmpty() && title[0] == '$')
		title = GStrings(title.GetChars() + 1);
	FStatistics *episode = nullptr;
	for (FStatistics &candidate : EpisodeRecords)
	{
		if (candidate.Section.CompareNoCase(section) == 0)
		{
			episode = &candidate;
			break;
		}
	}
	if (episode == nullptr)
	{
		episode = &EpisodeRecords[EpisodeRecords.Reserve(1)];
		*episode = FStatistics{};
		episode->Section = section;
		episode->EpisodeTitle = title;
	}
	StatAppendRun(*episode);
	SaveStatistics(*statfile, EpisodeRecords);
}

void ReadStatistics()
{
	EpisodeRecords.Clear();
	StatFileReadIncompletely = false;
	FILE *f = fopen(*statfile, "rb");
	if (f == nullptr)
		return;
	FString text;
	char chunk[4096];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
		text.AppendCStrPart(chunk, got);
	const bool readerror = ferror(f) != 0;
	fclose(f);
	if (readerror)
	{
		StatFileReadIncompletely = true;
		return;
	}
	FScanner sc;
	sc.OpenString(*statfile, text);
	try
	{
		StatParseFile(sc);
	}
	catch (const CRecoverableError &)
	{
		// The runs read so far stay; the rest is only in the old file.
		StatFileReadIncompletely = true;
	}
}

bool SaveStatistics(const char *fn, TArray<FStatistics> &statlist)
{
	StatSortRecords(statlist);
	const FString target = ReplacementTarget(fn);
	if (StatFileReadIncompletely)
	{
		const FString backup = StatFreeBackupName(target);
		if (backup.IsNotEmpty() && rename(target.GetChars(), backup.GetChars()) == 0)
		{
			Printf("Statistics file %s was not read completely; the old file is kept as %s\n", fn, backup.GetChars());
			StatFileReadIncompletely = false;
		}
		else
		{
			return false;
		}
	}
	FFileReplacement replacement(fn);
	FILE *f = replacement.File();
	if (f == nullptr)
		return false;
	if (!StatWriteRecords(f, statlist))
	{
		replacement.Discard();
		return false;
	}
	return replacement.Commit();
}

void STAT_Serialize(FSerializer &arc)
{
	FString startlevel;
	if (arc.isWriting() && StatsEpisode != nullptr)
		startlevel = StatsEpisode->StartMap;
	if (!arc.BeginObject("statistics"))
		return;
	Serialize(arc, "startlevel", startlevel, nullptr);
	if (arc.isReading())
		StatsEpisode = StatFindEpisode(startlevel.GetChars());
	Serialize(arc, "levels", LevelRecords, static_cast<TArray<OneLevel> *>(nullptr));
	arc.EndObject();
}

FSerializer &Serialize(FSerializer &arc, const char *key, OneLevel &record, OneLevel *)
{
	if (arc.BeginObject(key))
	{
		Serialize(arc, "totalkills", record.totalkills, nullptr);
		Serialize(arc, "killcount", record.killcount, nullptr);
		Serialize(arc, "totalsecrets", record.totalsecrets, nullptr);
		Serialize(arc, "secretcount", record.secretcount, nullptr);
		Serialize(arc, "leveltime", record.leveltime, nullptr);
		Serialize(arc, "levelname", record.levelname, nullptr);
		arc.EndObject();
	}
	return arc;
}

FString GetStatString()
{
	FString text;
	for (const OneLevel &record : LevelRecords)
	{
		text.AppendFormat("Level %s - Kills: %d/%d - Secrets: %d/%d - Time: %d:%02d\n", record.levelname.GetChars(),
		    record.killcount, record.totalkills, record.secretcount, record.totalsecrets, record.leveltime / 2100,
		    record.leveltime / 35 % 60);
	}
	return text;
}

CCMD(printstats)
{
	if (StatRecordingAllowed())
		RecordLevelStats();
	Printf("%s", GetStatString().GetChars());
}

CCMD(finishgame)
{
	if (gamestate != InLevel && gamestate != Intermission && gamestate != Finale)
	{
		Printf("Cannot use 'finishgame' while not in a game!\n");
		return;
	}
	Net_WriteByte(DEM_FINISHGAME);
}

// The "statistics" page of the "stat" command.
class Stat_statistics : public FStat
{
public:
	Stat_statistics() : FStat("statistics") {}
	FString GetStats() override
	{
		if (StatRecordingAllowed())
			RecordLevelStats();
		return GetStatString();
	}
};
static Stat_statistics Istaticstat_statistics;
