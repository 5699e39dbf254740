// The drawing threads in the real program: a frame of the test game in a
// window tall enough that the workers draw the view while the scene is still
// being walked, against the same frame drawn with every command at once.
// Screenshots are kept in the build tree (tests/screenshots/draw_threads).

#include <gtest/gtest.h>

#include <string>

#include "support/playable_window.h"

namespace
{

// The first pixel two screenshots differ at, or "" when they are the same.
std::string FirstDifference(const FPlayableShot &a, const FPlayableShot &b)
{
	if (a.Width != b.Width || a.Height != b.Height)
		return "sizes " + std::to_string(a.Width) + "x" + std::to_string(a.Height) + " and " +
		       std::to_string(b.Width) + "x" + std::to_string(b.Height);
	for (int y = 0; y < a.Height; y++)
		for (int x = 0; x < a.Width; x++)
			if (a.At(x, y) != b.At(x, y))
				return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.At(x, y)) +
				       " against " + std::to_string(b.At(x, y));
	return "";
}

} // namespace

TEST(DrawThreadsProgram, AFrameDrawnByTheThreadsIsTheFrameDrawnAtOnce)
{
	const std::string shots = PlayableArtefactFolder("draw_threads");
	// MAP02's start looks down its hall: walls, floor, ceiling and sky over
	// the whole view. The level is paused, so every frame shows the same.
	FPlayableWindow window({"+map", "MAP02", "+r_multithreaded", "0"}, shots);
	FPlayableLogKeeper logs(window, shots, "draw_threads");
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	ASSERT_TRUE(window.ConsoleCommand("pause", error)) << error;

	FPlayableShot atOnce, atOnceAgain, threaded;
	ASSERT_TRUE(window.Screenshot(atOnce, "at_once", error)) << error;
	ASSERT_TRUE(window.Screenshot(atOnceAgain, "at_once_again", error)) << error;
	ASSERT_EQ(FirstDifference(atOnce, atOnceAgain), "") << "the paused frame changes by itself";
	// A view of at least four bands of 120 rows: the threads share it.
	ASSERT_GE(atOnce.Height, 480);

	ASSERT_TRUE(window.ConsoleCommand("r_multithreaded 1", error)) << error;
	ASSERT_TRUE(window.Screenshot(threaded, "threads", error)) << error;
	EXPECT_EQ(FirstDifference(atOnce, threaded), "");

	// Not an empty picture: the view holds many colours.
	bool seen[256] = {};
	int colours = 0;
	for (uint8_t pixel : threaded.Pixels)
		if (!seen[pixel])
		{
			seen[pixel] = true;
			colours++;
		}
	EXPECT_GT(colours, 16);

	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult result;
	ASSERT_TRUE(window.WaitForEnd(20, result)) << window.Output();
	EXPECT_EQ(result.exitcode, 0) << result.err;
}
