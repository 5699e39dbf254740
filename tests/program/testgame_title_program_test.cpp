// The test game as a person meets it: the real program started with no map
// shows the game's title page in its window; Escape opens the game's main menu, New Game its skill menu, and the
// hard skill starts the first map at that skill. Screenshots are
// kept in the build tree (tests/screenshots/testgame_title).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/testgame.h"
#include "support/playable_window.h"

namespace
{

// The test game's palette is sixteen ramps of sixteen shades, so an index
// names its ramp.
double RampShare(const FPlayableShot &shot, TestGameRamp ramp)
{
	long hits = 0;
	for (uint8_t index : shot.Pixels)
		hits += index >> 4 == ramp;
	return shot.Pixels.empty() ? 0 : double(hits) / double(shot.Pixels.size());
}

} // namespace

TEST(TestGameTitleProgram, TheTitlePageShowsAndTheMenusStartTheFirstMap)
{
	FPlayableWindow window({}, PlayableArtefactFolder("testgame_title"), false);
	ASSERT_EQ(window.StartError(), "");
	std::string error;

	// The title page: the sky above, the hills below, the yellow name.
	FPlayableShot title;
	ASSERT_TRUE(window.Keys({"sleep 1"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(title, "title", error)) << error;
	EXPECT_GT(RampShare(title, RAMP_SKY), 0.3) << title.Path;
	EXPECT_GT(RampShare(title, RAMP_GREEN), 0.15) << title.Path;
	EXPECT_GT(RampShare(title, RAMP_YELLOW), 0.02) << title.Path;

	// Escape opens the main menu over the page, New Game first and
	// selected; Enter goes on: the one player class and the one episode
	// choose themselves, so the skill menu follows. The open menus take
	// every key, so what they lead to is what shows them.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.5", "key Return", "sleep 0.5"}, error)) << error;
	EXPECT_EQ(PlayableCount(window.Output(), "map01 - First Room"), 0u) << window.Output();

	// The usual skill is selected; the one below it, the game's hard
	// skill, starts the first map.
	ASSERT_TRUE(window.Keys({"key Down", "sleep 0.3", "key Return"}, error)) << error;
	ASSERT_TRUE(window.WaitForCount("map01 - First Room", 1, 30)) << window.Output();
	ASSERT_TRUE(window.WaitForCount(FPlayableWindow::ReadyText, 1, 30)) << window.Output();
	ASSERT_TRUE(window.ConsoleCommand("skill", error)) << error;
	EXPECT_TRUE(window.WaitForCount("\"skill\" is \"3\"", 1, 10)) << window.Output();

	ProgramResult result;
	EXPECT_TRUE(window.RequestClose(error)) << error;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}
