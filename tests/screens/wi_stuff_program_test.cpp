// The level-end statistics screen in the real program on the test game: the
// first map is left for the second, the screen counts the level's results
// over a backdrop, a key shows them all at once, and further keys go on to
// the second map. The test's mod brings a plain backdrop and a kills
// picture of its own, so that what the screen draws shows against them.
//
// Screenshots are kept in the build tree (tests/screenshots/statscreen).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/game_end_reading.h"
#include "support/level_end_window.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"
#include "writers/image_writer.h"

namespace
{

constexpr uint8_t BackdropIndex = 4;
constexpr uint8_t KillsIndex = 176;

int CountIndex(const FPlayableShot &shot, uint8_t index, int left, int top, int right, int bottom)
{
	int count = 0;
	for (int y = top; y < bottom; y++)
		for (int x = left; x < right; x++)
			count += shot.At(x, y) == index;
	return count;
}

int CountOthers(const FPlayableShot &shot, uint8_t index, int left, int top, int right, int bottom)
{
	return (right - left) * (bottom - top) - CountIndex(shot, index, left, top, right, bottom);
}

TEST(StatScreenProgram, LeavingTheFirstMapShowsItsResultsAndAKeyGoesOn)
{
	TempDir dir;
	WadBuilder wad;
	// The backdrop under both the default name and the one the test game's
	// first map names for its exit.
	wad.Lump("INTERPIC", SolidPatch(320, 200, BackdropIndex));
	wad.Lump("TGINTER", SolidPatch(320, 200, BackdropIndex));
	wad.Lump("WIOSTK", SolidPatch(40, 10, KillsIndex));
	const std::string mod = dir.Path() + "/statscreen.wad";
	WriteBytes(mod, wad.Build());

	// The map change is bound to a key, so that no console is open (and no
	// key to close it on its way) while the level ends.
	FPlayableWindow window({"-warp", "1", "-file", mod, "+bind k \"changemap MAP02\""},
	    PlayableArtefactFolder("statscreen"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	FPlayableShot level;
	ASSERT_TRUE(window.Screenshot(level, "first_map", error)) << error;

	// The map change of a finished level: the screen starts and counts.
	ASSERT_TRUE(window.Keys({"key k", "sleep 1.0"}, error)) << error;
	FPlayableShot counting;
	ASSERT_TRUE(window.Screenshot(counting, "counting", error)) << error;

	// One press shows every result at once; the screen then waits.
	ASSERT_TRUE(window.Keys({"keydown space", "sleep 0.15", "keyup space", "sleep 0.5"}, error)) << error;
	FPlayableShot stats;
	ASSERT_TRUE(window.Screenshot(stats, "statistics", error)) << error;
	EXPECT_EQ(window.Output().find("map02 - Twelve Sectors"), std::string::npos)
	    << "the screen moved on by itself:\n" << window.Output();

	const FCleanScreen clean(stats);
	// Not one colour: the backdrop fills most of the screen, and more is
	// drawn over it.
	const int all = stats.Width * stats.Height;
	const int backdrop = CountIndex(stats, BackdropIndex, 0, 0, stats.Width, stats.Height);
	EXPECT_GT(backdrop, all / 2) << stats.Path;
	EXPECT_LT(backdrop, all) << stats.Path;
	// The kills picture at (50, 50) of the 320x200 screen.
	EXPECT_EQ(CountIndex(stats, KillsIndex, clean.X(50), clean.Y(50), clean.X(90), clean.Y(60)),
	    40 * 10 * clean.Scale * clean.Scale)
	    << stats.Path;
	// The kills row's number ends at x 270: drawn between the picture and
	// there, and nothing right of it.
	EXPECT_GT(CountOthers(stats, BackdropIndex, clean.X(150), clean.Y(50), clean.X(270), clean.Y(62)), 0)
	    << stats.Path;
	EXPECT_EQ(CountOthers(stats, BackdropIndex, clean.X(272), clean.Y(50), clean.X(318), clean.Y(62)), 0)
	    << stats.Path;
	// The time row's numbers end at x 152.
	EXPECT_GT(CountOthers(stats, BackdropIndex, clean.X(80), clean.Y(168), clean.X(152), clean.Y(180)), 0)
	    << stats.Path;
	// (The titles are letters, which the test game's fonts do not have.)
	// While counting, less was drawn than with every result shown.
	EXPECT_NE(counting.Pixels, stats.Pixels) << counting.Path;

	// Keys go on: the next location, then the second map.
	ASSERT_TRUE(PressOnToMap(window, "map02 - Twelve Sectors", true)) << window.Output();
	ASSERT_TRUE(window.Keys({"sleep 1.0"}, error)) << error;
	FPlayableShot next;
	ASSERT_TRUE(window.Screenshot(next, "second_map", error)) << error;
	EXPECT_LT(CountIndex(next, BackdropIndex, 0, 0, next.Width, next.Height), all / 2) << next.Path;

	ProgramResult result;
	EXPECT_TRUE(window.RequestClose(error)) << error;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}

} // namespace
