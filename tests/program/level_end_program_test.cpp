// The way from map to map and out of the game in the real program on the
// test game: leaving the first map shows the level-end statistics screen
// with the kills, items, secrets and time the program counted (read back
// from the screen's digits and compared with what the console reports),
// stage by stage, and a key goes on to the second map; the last map's exit,
// after its fight, shows its own counts, then the closing page, which gives
// way to the title page by itself.
//
// The test's mod gives the statistics screen a one-colour backdrop, so that
// what the screen draws shows against it. Screenshots and the program's
// logs are kept in the build tree (tests/screenshots/level_end_*).

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/fight_script.h"
#include "support/game_end_reading.h"
#include "support/level_end_window.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"
#include "writers/image_writer.h"

namespace
{

constexpr uint8_t BackdropIndex = 4;

// The statistics screen's rows in the 320x200 screen: the kills, items and
// secrets percentages end at x 270 from y 50 down; the time ends at x 152
// on y 168.
constexpr int CountsLeft = 150, CountsTop = 44, CountsRight = 300, CountsBottom = 120;
constexpr int TimeLeft = 60, TimeTop = 162, TimeRight = 160, TimeBottom = 190;

// The mod: the statistics screen's backdrop, under the default name and the
// one the test game's maps name for their exits, in one colour.
std::string WriteBackdropMod(const TempDir &dir)
{
	WadBuilder wad;
	wad.Lump("INTERPIC", SolidPatch(320, 200, BackdropIndex));
	wad.Lump("TGINTER", SolidPatch(320, 200, BackdropIndex));
	const std::string mod = dir.Path() + "/backdrop.wad";
	WriteBytes(mod, wad.Build());
	return mod;
}

// What "printstats" printed last after the mark: the current level's line.
struct FPrintedCounts
{
	int Kills = -1, TotalKills = -1, Secrets = -1, TotalSecrets = -1, Seconds = -1;
};

FPrintedCounts PrintedCounts(const std::string &section)
{
	FPrintedCounts counts;
	const std::regex line(R"(Kills: (\d+)/(\d+) - Secrets: (\d+)/(\d+) - Time: (\d+):(\d+))");
	for (auto it = std::sregex_iterator(section.begin(), section.end(), line); it != std::sregex_iterator(); ++it)
	{
		counts.Kills = std::stoi((*it)[1]);
		counts.TotalKills = std::stoi((*it)[2]);
		counts.Secrets = std::stoi((*it)[3]);
		counts.TotalSecrets = std::stoi((*it)[4]);
		counts.Seconds = std::stoi((*it)[5]) * 60 + std::stoi((*it)[6]);
	}
	return counts;
}

// The count items "countitems" found still lying in the level.
int ItemsLeft(const std::string &section)
{
	std::smatch match;
	static const std::regex line(R"((\d+) match\(s\) found\.)");
	return std::regex_search(section, match, line) ? std::stoi(match[1]) : -1;
}

// The count items picked up, by their messages: the test game's pellets,
// mending kits and plating count.
int PickedUp(const std::string &out)
{
	int picked = 0;
	for (const char *message : {"Picked up a mending kit.", "Picked up some pellets.", "Picked up the plating."})
		picked += int(PlayableCount(out, message));
	return picked;
}

// A row's share, as the screen shows it: a level without any counts as all
// done.
int Percent(int done, int total)
{
	return total == 0 ? 100 : done * 100 / total;
}

// The screen's numbers: one per count row, the time as its minutes and
// seconds; and the same lines read as text, with the marks between the
// numbers.
struct FShownCounts
{
	std::vector<std::vector<int>> Rows;
	std::vector<int> Time;
	std::vector<std::string> RowTexts;
	std::string TimeText;

	int Row(size_t i) const { return i < Rows.size() && Rows[i].size() == 1 ? Rows[i][0] : -1; }
	int Seconds() const { return Time.size() == 2 ? Time[0] * 60 + Time[1] : -1; }
	std::string Describe() const
	{
		std::string text = "rows:";
		for (const auto &row : Rows)
		{
			text += " [";
			for (int n : row)
				text += " " + std::to_string(n);
			text += " ]";
		}
		text += " time:";
		for (int n : Time)
			text += " " + std::to_string(n);
		text += " texts:";
		for (const std::string &row : RowTexts)
			text += " \"" + row + "\"";
		return text + " \"" + TimeText + "\"";
	}
};

FShownCounts ShownCounts(const FPlayableShot &shot)
{
	FShownCounts shown;
	shown.Rows = ReadScreenRows(shot, BackdropIndex, CountsLeft, CountsTop, CountsRight, CountsBottom);
	shown.Time = ReadScreenNumbers(shot, BackdropIndex, TimeLeft, TimeTop, TimeRight, TimeBottom);
	shown.RowTexts = ReadScreenTextRows(shot, BackdropIndex, CountsLeft, CountsTop, CountsRight, CountsBottom);
	shown.TimeText = ReadScreenText(shot, BackdropIndex, TimeLeft, TimeTop, TimeRight, TimeBottom);
	return shown;
}

// The marks are drawn with glyphs of their own, a blank cell apart from the
// digits (which touch each other): each share ends in its percent sign, and
// the time's colon parts its minutes from its two-digit seconds.
void ExpectMarksShown(const FShownCounts &shown, const std::string &path)
{
	ASSERT_EQ(shown.RowTexts.size(), 3u) << shown.Describe() << " " << path;
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ(shown.RowTexts[i], std::to_string(shown.Row(i)) + " %") << shown.Describe() << " " << path;
	const int seconds = shown.Seconds();
	ASSERT_GE(seconds, 0) << shown.Describe() << " " << path;
	const std::string time =
	    std::to_string(seconds / 60) + " : " + char('0' + seconds % 60 / 10) + char('0' + seconds % 10);
	EXPECT_EQ(shown.TimeText, time) << shown.Describe() << " " << path;
}

double BackdropShare(const FPlayableShot &shot)
{
	long count = 0;
	for (uint8_t index : shot.Pixels)
		count += index == BackdropIndex;
	return shot.Pixels.empty() ? 0 : double(count) / double(shot.Pixels.size());
}

// Screenshots a second (name_1, name_2 ...) until the statistics screen
// shows: its backdrop fills most of the window.
bool WaitForStatistics(FPlayableWindow &window, FPlayableShot &shot, const std::string &name, int seconds = 30)
{
	for (int second = 1; second <= seconds; second++)
	{
		std::string error;
		if (!window.Screenshot(shot, name + "_" + std::to_string(second), error))
		{
			ADD_FAILURE() << error;
			return false;
		}
		if (BackdropShare(shot) > 0.5)
			return true;
		if (!window.Keys({"sleep 1"}, error))
			ADD_FAILURE() << error;
	}
	return false;
}

// Presses the key until the screen shows every count and the time (a
// press while the screen wipes in is not seen); at most a few times, and
// never again once everything shows, since the next press leaves.
bool ShowEveryCount(FPlayableWindow &window, FPlayableShot &shot, FShownCounts &shown, const std::string &key)
{
	for (int press = 1; press <= 4; press++)
	{
		std::string error;
		if (!window.Keys({"keydown " + key, "sleep 0.15", "keyup " + key, "sleep 1.0"}, error) ||
		    !window.Screenshot(shot, "statistics_" + std::to_string(press), error))
		{
			ADD_FAILURE() << error;
			return false;
		}
		shown = ShownCounts(shot);
		if (shown.Rows.size() == 3 && shown.Time.size() >= 2)
			return true;
	}
	return false;
}

void ExpectCleanEnd(FPlayableWindow &window)
{
	std::string error;
	ProgramResult result;
	EXPECT_TRUE(window.RequestClose(error)) << error;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}

TEST(LevelEndProgram, LeavingTheFirstMapShowsItsCountsThenAKeyGoesToTheSecond)
{
	TempDir dir;
	const std::string mod = WriteBackdropMod(dir);
	// Three monsters come into the first room, two of them die: the kills
	// are two of three. The player walks on towards the room's pellets. The
	// counts are printed, and the map is left for the next, at fixed tics.
	// (The window waits for the ready line, which the file gives, as its
	// waits hold back the command line's.)
	dir.Write("level.cfg", "use_mouse 0\n"
	                       "wait 35\n"
	                       "echo " + std::string(FPlayableWindow::ReadyText) + "\n"
	                       "summon Lunger\nsummon Lunger\nsummon Lobber\n"
	                       "wait 5\n"
	                       "kill Lunger\n"
	                       "+forward\nwait 8\n-forward\n"
	                       "wait 50\n"
	                       "echo LevelEndCounted\n"
	                       "printstats\ncountitems\n"
	                       "changemap MAP02\n");
	const std::string folder = PlayableArtefactFolder("level_end_first_map");
	FPlayableWindow window({"-warp", "1", "-file", mod, "+exec", dir.File("level.cfg")}, folder);
	FPlayableLogKeeper logs(window, folder, "program");
	ASSERT_EQ(window.StartError(), "");
	ASSERT_TRUE(window.WaitForCount("LevelEndCounted", 1, 60)) << window.Output();

	// The screen starts and counts up.
	FPlayableShot counting;
	ASSERT_TRUE(WaitForStatistics(window, counting, "counting")) << counting.Path;
	const FShownCounts early = ShownCounts(counting);

	// A press of the use key shows every count at once; the screen then
	// waits for the next.
	FPlayableShot stats;
	FShownCounts shown;
	ASSERT_TRUE(ShowEveryCount(window, stats, shown, "space")) << shown.Describe() << " " << stats.Path;
	std::string error;
	ASSERT_TRUE(window.Keys({"sleep 1.0"}, error)) << error;
	EXPECT_EQ(window.Output().find("map02 - Twelve Sectors"), std::string::npos)
	    << "the screen moved on by itself:\n" << window.Output();

	const std::string section = window.Output().substr(window.Output().find("LevelEndCounted"));
	const FPrintedCounts printed = PrintedCounts(section);
	ASSERT_EQ(printed.TotalKills, 3) << section;
	ASSERT_EQ(printed.Kills, 2) << section;
	const int left = ItemsLeft(section);
	ASSERT_GE(left, 0) << section;
	const int picked = PickedUp(window.Output());

	EXPECT_EQ(shown.Row(0), Percent(printed.Kills, printed.TotalKills)) << shown.Describe() << " " << stats.Path;
	EXPECT_EQ(shown.Row(1), Percent(picked, picked + left)) << shown.Describe() << " " << stats.Path;
	EXPECT_EQ(shown.Row(2), Percent(printed.Secrets, printed.TotalSecrets)) << shown.Describe() << " " << stats.Path;
	// The map ends a tic or two after the counts were printed.
	EXPECT_GE(shown.Seconds(), printed.Seconds) << shown.Describe() << " " << stats.Path << "\n" << section;
	EXPECT_LE(shown.Seconds(), printed.Seconds + 1) << shown.Describe() << " " << stats.Path << "\n" << section;
	ExpectMarksShown(shown, stats.Path);

	// While counting, no row showed more than at the end, and something
	// showed less.
	for (size_t i = 0; i < early.Rows.size() && i < 3; i++)
		EXPECT_LE(early.Row(i), shown.Row(i)) << early.Describe() << " " << counting.Path;
	EXPECT_NE(counting.Pixels, stats.Pixels) << counting.Path;

	// Keys go on: the next location, then the second map.
	ASSERT_TRUE(PressOnToMap(window, "map02 - Twelve Sectors", true)) << window.Output();
	ASSERT_TRUE(window.Keys({"sleep 1.0"}, error)) << error;
	FPlayableShot next;
	ASSERT_TRUE(window.Screenshot(next, "second_map", error)) << error;
	EXPECT_LT(BackdropShare(next), 0.5) << next.Path;
	ExpectCleanEnd(window);
}

TEST(LevelEndProgram, TheLastMapEndsWithTheClosingPageThenTheTitle)
{
	TempDir dir;
	const std::string mod = WriteBackdropMod(dir);
	dir.Write("fight.cfg", FightScript(dir.File("fight.log")));
	const std::string folder = PlayableArtefactFolder("level_end_last_map");
	FPlayableWindow window({"-rngseed", FightSeed, "-warp", "4", "-file", mod, "+exec", dir.File("fight.cfg")}, folder);
	FPlayableLogKeeper logs(window, folder, "program");
	ASSERT_EQ(window.StartError(), "");
	// The fight's last step prints the counts; the exit switch follows.
	ASSERT_TRUE(window.WaitForCount("FightStepFinal", 1, 90)) << window.Output();
	ASSERT_TRUE(window.WaitForCount(" match(s) found.", 1, 10)) << window.Output();
	FPlayableShot counting;
	ASSERT_TRUE(WaitForStatistics(window, counting, "counting")) << counting.Path;
	FPlayableShot stats;
	FShownCounts shown;
	// The script's use button pressed the exit switch and stays down (its
	// waits stand still outside the level): the attack key is the press.
	ASSERT_TRUE(ShowEveryCount(window, stats, shown, "Control_L")) << shown.Describe() << " " << stats.Path;

	// The counts the program printed: the kills and secrets, the count
	// items picked up (by their messages) and those left.
	const std::string out = window.Output();
	const std::string final = FightSection(out, "FightStepFinal");
	const FPrintedCounts printed = PrintedCounts(final);
	ASSERT_GT(printed.TotalKills, 0) << final;
	ASSERT_GT(printed.TotalSecrets, 0) << final;
	const int picked = PickedUp(out);
	const int left = ItemsLeft(final);
	ASSERT_GE(left, 0) << final;
	ASSERT_GT(picked, 0) << out;

	EXPECT_EQ(shown.Row(0), Percent(printed.Kills, printed.TotalKills)) << shown.Describe() << " " << stats.Path;
	// The monsters' drops count as items too, some of which are left; the
	// pellets the tapper hands over on its pickup do not.
	EXPECT_EQ(shown.Row(1), Percent(picked, picked + left)) << shown.Describe() << " " << stats.Path;
	EXPECT_EQ(shown.Row(2), Percent(printed.Secrets, printed.TotalSecrets)) << shown.Describe() << " " << stats.Path;
	// The switch is pressed 70 tics after the counts were printed.
	EXPECT_GE(shown.Seconds(), printed.Seconds + 2) << shown.Describe() << " " << stats.Path << "\n" << final;
	EXPECT_LE(shown.Seconds(), printed.Seconds + 3) << shown.Describe() << " " << stats.Path << "\n" << final;
	ExpectMarksShown(shown, stats.Path);

	// A press leaves the screen; there is no next map, so the closing page
	// follows (it shows until a key or its time is up).
	FPlayableShot closing;
	ASSERT_TRUE(PressOnToGameEnd(window, true, closing, "to_closing", {EGameEndPage::Closing, EGameEndPage::Title}, 30))
	    << closing.Path;
	ASSERT_EQ(GameEndPage(closing), EGameEndPage::Closing) << closing.Path;

	// No key: the page's ten seconds run out, and the title loop starts
	// with the title page.
	FPlayableShot title;
	ASSERT_TRUE(PressOnToGameEnd(window, false, title, "to_title", {EGameEndPage::Title}, 20)) << title.Path;
	EXPECT_EQ(PlayableCount(window.Output(), "map01 - First Room"), 0u) << window.Output();
	ExpectCleanEnd(window);
}

} // namespace
