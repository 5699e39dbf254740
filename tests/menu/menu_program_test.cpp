// The main menu in the real program on the test game: escape opens it over
// the level with no binding, the cursor keys move its selection and enter
// chooses the entry.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <sys/stat.h>

#include "support/playable_window.h"

namespace
{

TEST(MenuProgram, EscapeOpensTheMainMenuAndItsEntriesAreChosen)
{
	FPlayableWindow window({"-warp", "1"}, PlayableArtefactFolder("menu_main"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	FPlayableShot level;
	ASSERT_TRUE(window.Screenshot(level, "level_without_menu", error)) << error << "\n" << window.Output();
	// Up from the first entry wraps to the last, "Quit", whose menu
	// runs the quit command: a question over the main menu. "n" takes the
	// question away and leaves the program running; "y" ends it.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.3", "key Up", "sleep 0.3", "key Return", "sleep 0.5", "key n",
	                            "sleep 0.5", "key Escape", "sleep 0.5"},
	    error))
	    << error;
	// Still running, with the menus closed: the position key answers.
	FPlayablePosition pos;
	ASSERT_TRUE(window.Position(pos, error)) << error << "\n" << window.Output();
	// The main menu keeps its selection on "Quit Game".
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.3", "key Return", "sleep 0.5", "key y"}, error)) << error;
	ProgramResult result;
	ASSERT_TRUE(window.WaitForEnd(15, result)) << window.Output();
	EXPECT_EQ(result.exitcode, 0) << window.Output();
	EXPECT_EQ(window.Output().find("Unknown command"), std::string::npos) << window.Output();
	EXPECT_EQ(window.Output().find("Attempting to open menu"), std::string::npos) << window.Output();
	EXPECT_EQ(window.Output().find("VM execution aborted"), std::string::npos) << window.Output();
}

// The save menu writes a save under a typed title; the load menu lists it
// and loads it, which puts the player back where the save was made.
TEST(MenuProgram, ASaveMadeThroughTheMenuIsListedAndLoaded)
{
	FPlayableWindow window({"-warp", "1"}, PlayableArtefactFolder("menu_save_load"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	FPlayablePosition saved;
	ASSERT_TRUE(window.Position(saved, error)) << error << "\n" << window.Output();
	// The test game's main menu, down to "Save Game" (New Game, Load Game,
	// Save Game); Enter on the new-save line starts the title, Enter again
	// saves.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.3", "key Down", "sleep 0.2", "key Down",
	                            "sleep 0.2", "key Return", "sleep 0.5", "key Return", "sleep 0.3", "key s l o t space o n e",
	                            "sleep 0.3", "key Return"},
	    error))
	    << error;
	ASSERT_TRUE(window.WaitForCount("Game saved (", 1, 20)) << window.Output();
	const std::string out = window.Output();
	std::smatch found;
	const std::string from = out.substr(out.find("Game saved ("));
	ASSERT_TRUE(std::regex_search(from, found, std::regex(R"(Game saved \((.*save0\.qvs)\))"))) << from;
	struct stat info;
	EXPECT_EQ(stat(found[1].str().c_str(), &info), 0) << found[1].str();

	// Walk away, then load through the load menu: up from "Save Game" to
	// "Load Game"; the only save is selected.
	ASSERT_TRUE(window.Keys({"sleep 0.3", "keydown w", "sleep 0.8", "keyup w", "sleep 0.3"}, error)) << error;
	FPlayablePosition moved;
	ASSERT_TRUE(window.Position(moved, error)) << error;
	ASSERT_GT(std::hypot(moved.X - saved.X, moved.Y - saved.Y), 16.0) << window.Output();
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.3", "key Up", "sleep 0.2", "key Return", "sleep 0.5", "key Return",
	                            "sleep 1.0"},
	    error))
	    << error;
	FPlayablePosition loaded;
	ASSERT_TRUE(window.Position(loaded, error)) << error << "\n" << window.Output();
	EXPECT_NEAR(loaded.X, saved.X, 1.0) << window.Output();
	EXPECT_NEAR(loaded.Y, saved.Y, 1.0) << window.Output();
	EXPECT_EQ(window.Output().find("VM execution aborted"), std::string::npos) << window.Output();
	EXPECT_EQ(window.Output().find("Attempting to open menu"), std::string::npos) << window.Output();
}

} // namespace
