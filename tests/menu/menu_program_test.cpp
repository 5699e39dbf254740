// The main menu in the real program on the test game: escape opens it over
// the level with no binding, the cursor keys move its selection and enter
// chooses the entry.

#include <gtest/gtest.h>

#include <string>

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
	// Up from the first entry wraps to the last, "Quit Game", whose menu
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

} // namespace
