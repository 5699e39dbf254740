// The statistics of the game in progress and the statistics file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stats.h"
#include "gameflow/g_level.h"
#include "gameflow/g_statistics.h"
#include "objects/serializer.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

// Builds one level entry for the records. Each strncpy copies at most one byte less than its
// field, so the copy never writes the field's last byte, and a name or info text longer than the
// field is cut.
FStatLevelEntry StatTestLevel(const char *name, const char *info, int time)
{
	FStatLevelEntry entry;
	strncpy(entry.Name, name, sizeof(entry.Name) - 1);
	strncpy(entry.Info, info, sizeof(entry.Info) - 1);
	entry.Time = time;
	return entry;
}

// Builds one run in the same way. The skill is narrowed to int16_t to match the run's field. Time
// is in tics, at 35 a second, as the times in StatTestFile show.
FStatRun StatTestRun(const char *date, const char *info, int time, int skill)
{
	FStatRun run;
	strncpy(run.Date, date, sizeof(run.Date) - 1);
	strncpy(run.Info, info, sizeof(run.Info) - 1);
	run.Time = time;
	run.Skill = int16_t(skill);
	return run;
}

// Two episodes, each with two runs, given out of order.
TArray<FStatistics> StatTestRecords()
{
	// The records are pushed in the wrong order on purpose (ZED before MYWAD, late run before
	// early run), so the sorting the save does is tested. The ZED run dated 01.01.2026 has an
	// empty info text, and the expected file shows that such a run is not written.
	TArray<FStatistics> records;
	FStatistics second;
	second.Section = "ZED.MAP05";
	second.EpisodeTitle = "Later Episode";
	second.Runs.Push(StatTestRun("02.01.2026", "   1/   2,   0/   0,  1", 35 * 75, 3));
	second.Runs.Push(StatTestRun("01.01.2026", "", 35, 1));
	FStatistics first;
	first.Section = "MYWAD.MAP01";
	first.EpisodeTitle = "First Episode";
	// 126000 tics is one hour and 2100 is one minute: 126000 + 2100 * 2 + 35 * 3 is 1:02:03,
	// written as 01:02:03.
	FStatRun late = StatTestRun("05.03.2026", "  10/  12,   1/   2,  2", 126000 + 2100 * 2 + 35 * 3, 2);
	late.Levels.Push(StatTestLevel("MAP10", "   4/   5,   0/   1", 2100));
	late.Levels.Push(StatTestLevel("MAP02", "   6/   7,   1/   1", 35 * 9));
	FStatRun early = StatTestRun("28.02.2026", "   3/  12,   0/   2,  1", 70, 2);
	records.Push(second);
	first.Runs.Push(late);
	first.Runs.Push(early);
	records.Push(first);
	return records;
}

// The exact text SaveStatistics gives for StatTestRecords. Episodes are sorted by key, runs by
// date (28.02 comes before 05.03) and levels by name, and each episode ends with a blank line.
// Level names are padded to nine columns and level infos get three trailing spaces. 70 tics shows
// as 00:00:02 and 35 * 75 as 00:01:15. The ZED run keeps position 2 because the run with the empty
// info was counted before it was left out.
const char StatTestFile[] =
    "\"MYWAD.MAP01\" \"First Episode\"\n"
    "{\n"
    "\t 1. 28.02.2026 \"   3/  12,   0/   2,  1\" 00:00:02 2\n"
    "\t 2. 05.03.2026 \"  10/  12,   1/   2,  2\" 01:02:03 2\n"
    "\t{\n"
    "\t\tMAP02    \"   6/   7,   1/   1   \" 00:00:09\n"
    "\t\tMAP10    \"   4/   5,   0/   1   \" 00:01:00\n"
    "\t}\n"
    "}\n"
    "\n"
    "\"ZED.MAP05\" \"Later Episode\"\n"
    "{\n"
    "\t 2. 02.01.2026 \"   1/   2,   0/   0,  1\" 00:01:15 3\n"
    "}\n"
    "\n";

// Points the statfile variable at a file in a fresh temporary folder for each test, and sets back
// the old value afterwards.
class StatisticsFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		savedstatfile = *statfile;
		statfile = Dir.File("stats.txt").c_str();
	}
	// The restored file is read so that no "read incompletely" state from a damaged test file
	// carries into the next test. Clearing again then drops whatever that read loaded, so every
	// test starts with no records.
	void TearDown() override
	{
		statfile = savedstatfile.GetChars();
		EpisodeRecords.Clear();
		// Forget that any file was read incompletely.
		ReadStatistics();
		EpisodeRecords.Clear();
	}
	TempDir Dir;
	FString savedstatfile;
};

TEST_F(StatisticsFileTest, TheFileIsWrittenSortedInItsColumns)
{
	TArray<FStatistics> records = StatTestRecords();
	// SaveStatistics sorts the array it is given in place as well as writing it (the date test
	// reads the order back from records after saving).
	ASSERT_TRUE(SaveStatistics(*statfile, records));
	EXPECT_EQ(Dir.Read("stats.txt"), StatTestFile);
}

// A level's time of an hour or more carries the hours in their own field:
// the minutes stay below 60.
TEST_F(StatisticsFileTest, ALevelOfAnHourOrMoreIsWrittenInHoursMinutesAndSeconds)
{
	struct Case
	{
		int tics;
		const char *shown;
	};
	// With 35 tics a second, 126000 - 1 tics is 3599 whole seconds, so the leftover tic fraction
	// is dropped and it shows as 00:59:59. The third case adds 34 tics, less than a second, to
	// 2:59:59, so it too shows no rounding up.
	const Case cases[] = {
	    {126000 - 1, "00:59:59"},
	    {126000, "01:00:00"},
	    {126000 * 2 + 2100 * 59 + 35 * 59 + 34, "02:59:59"},
	    {126000 * 10 + 2100 * 7 + 35 * 5, "10:07:05"},
	};
	for (const Case &c : cases)
	{
		TArray<FStatistics> records;
		FStatistics episode;
		episode.Section = "MYWAD.MAP01";
		episode.EpisodeTitle = "Long Episode";
		FStatRun run = StatTestRun("01.01.2026", "   1/   1,   0/   0,  1", 35, 1);
		run.Levels.Push(StatTestLevel("MAP01", "   1/   1,   0/   0", c.tics));
		episode.Runs.Push(run);
		records.Push(episode);
		ASSERT_TRUE(SaveStatistics(*statfile, records));
		// The level line is looked for anywhere in the file: the map name is padded to nine
		// columns and the info gets three trailing spaces.
		const std::string line = std::string("\t\tMAP01    \"   1/   1,   0/   0   \" ") + c.shown + "\n";
		EXPECT_NE(Dir.Read("stats.txt").find(line), std::string::npos) << Dir.Read("stats.txt");
	}
}

TEST_F(StatisticsFileTest, ReadingBackGivesTheSameRecordsAndTheSameFile)
{
	Dir.Write("stats.txt", StatTestFile);
	ReadStatistics();
	ASSERT_EQ(EpisodeRecords.Size(), 2u);
	EXPECT_EQ(EpisodeRecords[0].Section, "MYWAD.MAP01");
	EXPECT_EQ(EpisodeRecords[0].EpisodeTitle, "First Episode");
	ASSERT_EQ(EpisodeRecords[0].Runs.Size(), 2u);
	// Index 1 is the 05.03.2026 run, because the file lists its runs sorted by date.
	const FStatRun &run = EpisodeRecords[0].Runs[1];
	EXPECT_STREQ(run.Date, "05.03.2026");
	EXPECT_STREQ(run.Info, "  10/  12,   1/   2,  2");
	// 01:02:03 read back is (3600 + 120 + 3) * 35 = 130305 tics, the same value StatTestRecords
	// built.
	EXPECT_EQ(run.Time, (3600 + 2 * 60 + 3) * 35);
	EXPECT_EQ(run.Skill, 2);
	ASSERT_EQ(run.Levels.Size(), 2u);
	EXPECT_STREQ(run.Levels[1].Name, "MAP10");
	EXPECT_EQ(run.Levels[1].Time, 60 * 35);
	// The run with an empty info text was not written, so it is gone.
	EXPECT_EQ(EpisodeRecords[1].Runs.Size(), 1u);

	// The file is saved, read back and saved again, and the last two saves must match. Only the
	// first 40 characters are compared with the hand-written file, because the ZED run is numbered
	// 1 once the run with the empty info is gone.
	const std::string first = Dir.Read("stats.txt");
	ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
	const std::string second = Dir.Read("stats.txt");
	EpisodeRecords.Clear();
	ReadStatistics();
	ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
	EXPECT_EQ(Dir.Read("stats.txt"), second);
	EXPECT_EQ(second.substr(0, 40), first.substr(0, 40));
}

TEST_F(StatisticsFileTest, AFileWithBareSectionKeysStillReads)
{
	// Files were written with the key unquoted before.
	std::string bare = StatTestFile;
	// Each key occurs once in StatTestFile, so replacing the first occurrence of its quoted form
	// turns it bare.
	for (const char *key : {"MYWAD.MAP01", "ZED.MAP05"})
	{
		const std::string quoted = std::string("\"") + key + "\"";
		bare.replace(bare.find(quoted), quoted.size(), key);
	}
	Dir.Write("stats.txt", bare);
	ReadStatistics();
	ASSERT_EQ(EpisodeRecords.Size(), 2u);
	EXPECT_EQ(EpisodeRecords[0].Section, "MYWAD.MAP01");
	EXPECT_EQ(EpisodeRecords[0].Runs.Size(), 2u);
	EXPECT_EQ(EpisodeRecords[1].Section, "ZED.MAP05");
	EXPECT_EQ(EpisodeRecords[1].EpisodeTitle, "Later Episode");
	// Rewritten in the quoted form, with nothing set aside; the run left
	// alone in its episode is numbered anew.
	FPrintCapture capture;
	ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
	EXPECT_EQ(capture.Text(), "");
	std::string renumbered = StatTestFile;
	// The five characters are the tab, space, digit, dot and space that begin a run line.
	renumbered.replace(renumbered.find("\t 2. 02.01.2026"), 5, "\t 1. ");
	EXPECT_EQ(Dir.Read("stats.txt"), renumbered);
}

TEST_F(StatisticsFileTest, KeysAndTextsWithSpacesQuotesAndBackslashesReadBack)
{
	struct Case
	{
		const char *section;
		const char *title;
		const char *info;
		const char *readSection; // what reading gives back
		const char *readTitle;
	};
	const Case cases[] = {
	    {"MY GAME.MAP01", "Plain", "info", "MY GAME.MAP01", "Plain"},
	    {"SIMPLE.MAP01", "The \"Last\" Stand", "a \"b\" c", "SIMPLE.MAP01", "The \"Last\" Stand"},
	    {"Q\"UOTE.MAP01", "\"", "\"", "Q\"UOTE.MAP01", "\""},
	    {"BACK\\SLASH.MAP01", "a \\\" b", "x", "BACK\\SLASH.MAP01", "a \\\" b"},
	    // The lexer has no escape for a backslash before the closing quote.
	    {"END\\", "ends in \\\\", "y\\", "END", "ends in "},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.section);
		TArray<FStatistics> records;
		FStatistics episode;
		episode.Section = c.section;
		episode.EpisodeTitle = c.title;
		FStatRun run = StatTestRun("01.02.2026", c.info, 35, 1);
		run.Levels.Push(StatTestLevel("MAP01", c.info, 35));
		episode.Runs.Push(run);
		records.Push(episode);
		ASSERT_TRUE(SaveStatistics(*statfile, records));
		// After each save and read there is exactly one episode, so a read replaces the records of
		// the earlier case instead of adding to them.
		ReadStatistics();
		ASSERT_EQ(EpisodeRecords.Size(), 1u) << Dir.Read("stats.txt");
		EXPECT_EQ(EpisodeRecords[0].Section, c.readSection);
		EXPECT_EQ(EpisodeRecords[0].EpisodeTitle, c.readTitle);
		ASSERT_EQ(EpisodeRecords[0].Runs.Size(), 1u) << Dir.Read("stats.txt");
		ASSERT_EQ(EpisodeRecords[0].Runs[0].Levels.Size(), 1u) << Dir.Read("stats.txt");
		// A run time of 35 tics is written as 00:00:01 and reads back as 35.
		EXPECT_EQ(EpisodeRecords[0].Runs[0].Time, 35);
	}
}

TEST_F(StatisticsFileTest, AReadErrorKeepsOnlyWholeEpisodesAndRuns)
{
	struct Case
	{
		const char *what;
		const char *text;
		unsigned episodes;
		unsigned runs; // of the last episode kept
	};
	// Each damaged text keeps one whole run of A.MAP01 ahead of the damage. The cut-off or bad
	// second run, and any levels it started, are dropped.
	const Case cases[] = {
	    // A key with a space, as bare keys were written: no episode of its
	    // two words is made up.
	    {"a bare key with a space", "MY GAME.MAP01 \"Title\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:01 1\n}\n", 0, 0},
	    {"a heading cut short", "\"A.MAP01\" \"T\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:01 1\n}\n\"B.MAP01\"", 1, 1},
	    {"a run cut short", "\"A.MAP01\" \"T\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:01 1\n\t 2. 02.01.2026 \"i\"", 1, 1},
	    {"a bad time", "\"A.MAP01\" \"T\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:01 1\n\t 2. 02.01.2026 \"i\" soon 1\n}\n",
	        1, 1},
	    {"a level list cut short",
	        "\"A.MAP01\" \"T\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:01 1\n\t 2. 02.01.2026 \"i\" 00:00:01 1\n\t{\n\t\tMAP01 \"x\"",
	        1, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Dir.Write("stats.txt", c.text);
		ReadStatistics();
		ASSERT_EQ(EpisodeRecords.Size(), c.episodes);
		// With no episode kept, Last() has nothing to return, so the remaining checks are skipped.
		if (c.episodes == 0)
			continue;
		EXPECT_EQ(EpisodeRecords.Last().Section, "A.MAP01");
		ASSERT_EQ(EpisodeRecords.Last().Runs.Size(), c.runs);
		EXPECT_STREQ(EpisodeRecords.Last().Runs[0].Date, "01.01.2026");
		EXPECT_EQ(EpisodeRecords.Last().Runs[0].Levels.Size(), 0u);
	}
}

TEST_F(StatisticsFileTest, RunsAreSortedByAnyDateTheFileHolds)
{
	// Dates are read as numbers: ones far out of range sort at the ends
	// instead of overflowing the key.
	TArray<FStatistics> records;
	FStatistics episode;
	episode.Section = "D.MAP01";
	episode.EpisodeTitle = "Dates";
	// Each run's info is its own date, so no run has an empty info and all six are written and
	// read back.
	for (const char *date : {"1.734862315", "05.03.2026", "-9999999999", "1.7.9999999", "x", "04.03.2026"})
		episode.Runs.Push(StatTestRun(date, date, 35, 1));
	records.Push(episode);
	ASSERT_TRUE(SaveStatistics(*statfile, records));
	std::vector<std::string> order;
	// The order is taken from records after the save, which sorted them in place.
	for (const FStatRun &run : records[0].Runs)
		order.push_back(run.Date);
	EXPECT_EQ(order, (std::vector<std::string>{"-9999999999", "x", "04.03.2026", "05.03.2026", "1.7.9999999",
	                     "1.734862315"}));
	ReadStatistics();
	ASSERT_EQ(EpisodeRecords.Size(), 1u);
	EXPECT_EQ(EpisodeRecords[0].Runs.Size(), 6u);
}

TEST_F(StatisticsFileTest, OverlongFieldsAreCutToTheirColumns)
{
	// This file has a bare key, "\t1." with no space after the tab, and one-digit time fields. The
	// reader still takes all of them.
	Dir.Write("stats.txt", "S.MAP01 \"T\"\n{\n"
	                       "\t1. 01.01.2026-and-more \"an info text of far more than twenty-nine characters\" 0:0:1 1\n"
	                       "\t{\n\t\tAVERYLONGMAPNAME \"x\" 0:0:2\n\t}\n}\n");
	ReadStatistics();
	ASSERT_EQ(EpisodeRecords.Size(), 1u);
	ASSERT_EQ(EpisodeRecords[0].Runs.Size(), 1u);
	const FStatRun &run = EpisodeRecords[0].Runs[0];
	// The date is kept to 11 characters, the info to 29 and the level name to 11.
	EXPECT_STREQ(run.Date, "01.01.2026-");
	EXPECT_STREQ(run.Info, "an info text of far more than");
	ASSERT_EQ(run.Levels.Size(), 1u);
	EXPECT_STREQ(run.Levels[0].Name, "AVERYLONGMA");
}

TEST_F(StatisticsFileTest, ADamagedFileIsKeptBesideTheRewrittenOne)
{
	// Cutting 40 characters off the end and adding a lone quote puts the damage inside the second
	// episode.
	const std::string damaged = std::string(StatTestFile).substr(0, strlen(StatTestFile) - 40) + "\"\n";
	Dir.Write("stats.txt", damaged);
	ReadStatistics();
	// The first episode was read before the damage.
	ASSERT_GE(EpisodeRecords.Size(), 1u);
	EXPECT_EQ(EpisodeRecords[0].Section, "MYWAD.MAP01");
	EXPECT_EQ(EpisodeRecords[0].Runs.Size(), 2u);

	// The first save after an incomplete read copies the old file to ".bak" and says so once.
	FPrintCapture capture;
	ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
	const std::string target = Dir.File("stats.txt");
	EXPECT_EQ(capture.Text(), FStringf("Statistics file %s was not read completely; the old file is kept as %s.bak\n",
	                              target.c_str(), target.c_str())
	                              .GetChars());
	EXPECT_EQ(Dir.Read("stats.txt.bak"), damaged);
	// Only the first rewrite keeps a copy.
	FPrintCapture again;
	ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
	EXPECT_EQ(again.Text(), "");
	EXPECT_EQ(Dir.Read("stats.txt.bak"), damaged);
}

TEST_F(StatisticsFileTest, NoBackupIsEverReplaced)
{
	// Each damaged file read is kept under the next free name.
	const std::string target = Dir.File("stats.txt");
	std::vector<std::string> damaged;
	for (int i = 0; i < 3; i++)
	{
		// Every text is cut right after "\t 2.", inside a run. The varying seconds digit lets each
		// backup be told apart from the others.
		damaged.push_back("\"A.MAP01\" \"T\"\n{\n\t 1. 01.01.2026 \"i\" 00:00:0" + std::to_string(i) + " 1\n\t 2.");
		Dir.Write("stats.txt", damaged.back());
		ReadStatistics();
		FPrintCapture capture;
		ASSERT_TRUE(SaveStatistics(*statfile, EpisodeRecords));
		// The first copy is named ".bak". Later ones get ".bak." followed by the next unused
		// number.
		const std::string backup = target + (i == 0 ? ".bak" : ".bak." + std::to_string(i));
		EXPECT_EQ(capture.Text(), "Statistics file " + target + " was not read completely; the old file is kept as " +
		                              backup + "\n");
	}
	EXPECT_EQ(Dir.Read("stats.txt.bak"), damaged[0]);
	EXPECT_EQ(Dir.Read("stats.txt.bak.1"), damaged[1]);
	EXPECT_EQ(Dir.Read("stats.txt.bak.2"), damaged[2]);
}

TEST_F(StatisticsFileTest, AFailedWriteKeepsTheOldFile)
{
	Dir.Write("stats.txt", StatTestFile);
	TArray<FStatistics> records = StatTestRecords();
	// A longer title makes sure the output is bigger than the 64-byte limit set below.
	records[0].EpisodeTitle = "A title long enough to pass the limit of the file size";
	// With SIGXFSZ ignored, writing past the limit fails as an error instead of ending the
	// process.
	auto oldhandler = signal(SIGXFSZ, SIG_IGN);
	rlimit oldlimit;
	getrlimit(RLIMIT_FSIZE, &oldlimit);
	rlimit limit = oldlimit;
	limit.rlim_cur = 64;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	const bool written = SaveStatistics(*statfile, records);
	// The limit and the handler are set back before any check, so the test framework's own output
	// is not limited.
	setrlimit(RLIMIT_FSIZE, &oldlimit);
	signal(SIGXFSZ, oldhandler);
	EXPECT_FALSE(written);
	// The old contents survive the failed save unchanged.
	EXPECT_EQ(Dir.Read("stats.txt"), StatTestFile);
}

TEST_F(StatisticsFileTest, AStatisticsFileReachedThroughALinkStaysALink)
{
	Dir.Write("real/stats.txt", "");
	ASSERT_EQ(symlink(Dir.File("real/stats.txt").c_str(), Dir.File("stats.txt").c_str()), 0);
	TArray<FStatistics> records = StatTestRecords();
	ASSERT_TRUE(SaveStatistics(*statfile, records));
	struct stat info;
	// lstat looks at the link itself rather than its target, so this shows the save did not
	// replace the link with a plain file.
	ASSERT_EQ(lstat(Dir.File("stats.txt").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ(Dir.Read("real/stats.txt"), StatTestFile);
}

// TearDown resets the level fields these tests set and returns the game state to Startup.
class LevelStatisticsTest : public ::testing::Test
{
protected:
	// Other game flow tests end levels too, and each end records it.
	void SetUp() override { LevelRecords.Clear(); }

	void TearDown() override
	{
		LevelRecords.Clear();
		level.MapName = "";
		level.maptime = 0;
		level.total_monsters = level.killed_monsters = level.total_secrets = level.found_secrets = 0;
		gamestate = Startup;
	}
};

TEST_F(LevelStatisticsTest, ClearingTheEpisodesForgetsTheGamesEpisode)
{
	// AllEpisodes is saved and restored, since the test adds an episode and then clears them all.
	TArray<FEpisode> saved = AllEpisodes;
	FEpisode episode;
	episode.StartMap = "MAP01";
	AllEpisodes.Push(episode);
	StatsEpisode = &AllEpisodes.Last();
	ClearEpisodes();
	EXPECT_EQ(StatsEpisode, nullptr);
	// A savegame written now must not read the freed episode.
	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	// This write would read the freed episode if StatsEpisode had been left pointing into the
	// cleared array.
	STAT_Serialize(arc);
	AllEpisodes = saved;
}

TEST_F(LevelStatisticsTest, ALevelIsRecordedOnceWithItsTimeScaled)
{
	level.MapName = "MAP03";
	level.maptime = 350;
	level.total_monsters = 5;
	level.killed_monsters = 2;
	level.total_secrets = 3;
	level.found_secrets = 1;
	RecordLevelStats();
	level.maptime = 700;
	// The second call for the same map updates its one record instead of adding another.
	RecordLevelStats();
	ASSERT_EQ(LevelRecords.Size(), 1u);
	// The stored time is scaled: 700 tics gives 686, and 350 gives 343 below, that is 49/50 of
	// maptime in both cases.
	EXPECT_EQ(LevelRecords[0].leveltime, 686);
	// No counted monster is alive: the level counts as cleared.
	EXPECT_EQ(LevelRecords[0].killcount, 5);
	EXPECT_EQ(LevelRecords[0].secretcount, 1);

	gamestate = InLevel;
	level.maptime = 350;
	FPrintCapture capture;
	C_DoCommand("printstats");
	// The printed time comes from the refreshed record: 343 / 35 is 9 whole seconds, so it shows
	// 0:09.
	EXPECT_EQ(capture.Text(), "Level MAP03 - Kills: 5/5 - Secrets: 1/3 - Time: 0:09\n");
	EXPECT_EQ(LevelRecords[0].leveltime, 343);
}

TEST_F(LevelStatisticsTest, TheRecordsTravelInSavegames)
{
	LevelRecords.Resize(2);
	LevelRecords[0].levelname = "MAP01";
	LevelRecords[0].totalkills = 9;
	LevelRecords[1].levelname = "MAP02";
	LevelRecords[1].leveltime = 1234;
	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	STAT_Serialize(writer);
	FCompressedBuffer out = writer.GetCompressedOutput();
	std::string text(out.UnpackedSize, '\0');
	ASSERT_TRUE(out.Decompress(text.data()));
	// The compressed output's payload is freed by the caller here.
	delete[] out.Payload;
	// Every field of every record is written, including the ones left at zero, together with an
	// empty "startlevel".
	EXPECT_EQ(text, "{\"statistics\":{\"startlevel\":\"\",\"levels\":[{\"totalkills\":9,\"killcount\":0,\"totalsecrets\":0,"
	                "\"secretcount\":0,\"leveltime\":0,\"levelname\":\"MAP01\"},{\"totalkills\":0,\"killcount\":0,"
	                "\"totalsecrets\":0,\"secretcount\":0,\"leveltime\":1234,\"levelname\":\"MAP02\"}]}}");

	LevelRecords.Clear();
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size()));
	STAT_Serialize(reader);
	ASSERT_EQ(LevelRecords.Size(), 2u);
	EXPECT_EQ(LevelRecords[0].totalkills, 9);
	EXPECT_EQ(LevelRecords[1].levelname, "MAP02");
	EXPECT_EQ(LevelRecords[1].leveltime, 1234);

	// Without "levels" the records are emptied.
	const std::string empty = "{\"statistics\":{\"startlevel\":\"\"}}";
	FSerializer second;
	ASSERT_TRUE(second.OpenReader(empty.data(), empty.size()));
	STAT_Serialize(second);
	EXPECT_EQ(LevelRecords.Size(), 0u);
}

// The on-screen page refreshes the current level's record first, as
// "printstats" does, and shows the same lines; a map without statistics
// adds no record of its own.
TEST_F(LevelStatisticsTest, TheStatisticsPageShowsWhatPrintstatsPrints)
{
	FStat *page = FStat::FindStat("statistics");
	ASSERT_NE(page, nullptr);
	EXPECT_STREQ(page->GetName(), "statistics");
	gamestate = InLevel;
	level.MapName = "MAP04";
	level.maptime = 35 * 75;
	level.total_monsters = 6;
	level.killed_monsters = 2;
	level.total_secrets = 1;
	const std::string shown = page->GetStats().GetChars();
	// 35 * 75 tics scaled by 49/50 is about 2572, and 2572 / 35 is 73 whole seconds, shown as
	// 1:13. The kills show 6/6 because no counted monster is alive.
	EXPECT_EQ(shown, "Level MAP04 - Kills: 6/6 - Secrets: 0/1 - Time: 1:13\n");
	{
		FPrintCapture capture;
		C_DoCommand("printstats");
		EXPECT_EQ(capture.Text(), shown);
	}

	level.MapName = "MAP05";
	// A map flagged to have no statistics neither changes the page nor adds a record. The flag is
	// cleared afterwards because TearDown does not reset flags2.
	level.flags2 |= LEVEL2_NOSTATISTICS;
	EXPECT_EQ(std::string(page->GetStats().GetChars()), shown);
	EXPECT_EQ(LevelRecords.Size(), 1u);
	level.flags2 &= ~LEVEL2_NOSTATISTICS;

	// Outside a level nothing is refreshed.
	gamestate = FullConsole;
	level.maptime = 0;
	EXPECT_EQ(std::string(page->GetStats().GetChars()), shown);
}

TEST_F(LevelStatisticsTest, FinishgameNeedsAGame)
{
	gamestate = FullConsole;
	FPrintCapture capture;
	// In the full console, with no game running, the command only prints its refusal.
	C_DoCommand("finishgame");
	EXPECT_EQ(capture.Text(), "Cannot use 'finishgame' while not in a game!\n");
}

} // namespace
