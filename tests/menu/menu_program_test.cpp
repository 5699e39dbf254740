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
	// runs the quit command; the quit confirmation is not built yet, so the
	// console names the command it does not know.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.3", "key Up", "sleep 0.3", "key Return"}, error)) << error;
	EXPECT_TRUE(window.WaitForCount("Unknown command \"menu_quit\"", 1, 10)) << window.Output();
	EXPECT_EQ(window.Output().find("Attempting to open menu"), std::string::npos) << window.Output();
	EXPECT_EQ(window.Output().find("VM execution aborted"), std::string::npos) << window.Output();
}

} // namespace
