// The console open over a level in the real program, on the test game with
// a one-colour "CONBACK" (the test game's own backdrop is its title page):
// every frame covers the console's area anew, so text that has left the
// console leaves no pixel behind.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"
#include "writers/image_writer.h"

namespace
{

// Whether the rows from top to bottom (not included) hold one colour only,
// and if not, where the first other one is.
bool OneColour(const FPlayableShot &shot, int top, int bottom, std::string &where)
{
	const uint8_t first = shot.At(0, top);
	for (int y = top; y < bottom; y++)
	{
		for (int x = 0; x < shot.Width; x++)
		{
			if (shot.At(x, y) != first)
			{
				where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(shot.At(x, y)) +
				        ", (0, " + std::to_string(top) + ") is " + std::to_string(first);
				return false;
			}
		}
	}
	return true;
}

TEST(ConsoleDrawProgram, TextThatLeftTheConsoleLeavesNoPixelBehind)
{
	const std::string shots = PlayableArtefactFolder("console_redraw");
	TempDir dir;
	WadBuilder wad;
	wad.Lump("CONBACK", SolidPatch(320, 200, 4));
	const std::string mod = dir.Path() + "/conback.wad";
	WriteBytes(mod, wad.Build());
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	// The console down, and hundreds of lines in it: every row is text.
	ASSERT_TRUE(window.Keys({"key grave", "sleep 0.6"}, error)) << error;
	ASSERT_TRUE(window.Keys({"type -- cmdlist"}, error)) << error;
	ASSERT_TRUE(window.Keys({"key Return", "sleep 0.5"}, error)) << error;
	FPlayableShot full, cleared;
	// The console keeps the screenshot key for itself: the command is typed.
	ASSERT_TRUE(window.Keys({"type -- screenshot"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(full, "console_full", error, {"key Return"})) << error << "\n" << window.Output();

	// Emptied, some tics later: only the newest rows at the console's
	// bottom may hold text; the upper half of the console shows nothing.
	ASSERT_TRUE(window.Keys({"type -- clear"}, error)) << error;
	ASSERT_TRUE(window.Keys({"key Return", "sleep 0.5"}, error)) << error;
	ASSERT_TRUE(window.Keys({"type -- screenshot"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(cleared, "console_cleared", error, {"key Return"}))
	    << error << "\n" << window.Output();
	ASSERT_EQ(full.Height, cleared.Height);

	// The console fills half the screen once down.
	const int consoleTop = 0, upperHalf = full.Height / 4;
	std::string where;
	EXPECT_FALSE(OneColour(full, consoleTop, upperHalf, where)) << "the console showed no text in " << full.Path;
	EXPECT_TRUE(OneColour(cleared, consoleTop, upperHalf, where))
	    << "earlier text or the frozen view is left in " << cleared.Path << ": " << where;
}

} // namespace
