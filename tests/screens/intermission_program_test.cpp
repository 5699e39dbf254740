// An intermission sequence of the engine archive in the real program on the
// test game: a mod makes the test game's closing sequence the first map's
// death sequence, the player's death wipes to its story page, which types
// itself out, and a key takes it through its crossfade to the title loop.
//
// Screenshots are kept in the build tree (tests/screenshots/intermission).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"

namespace
{

// The commonest colour in a box of the screen, and its share there.
struct FBoxColours
{
	uint8_t Commonest = 0;
	double Share = 0;
	int Others = 0;
};

FBoxColours BoxColours(const FPlayableShot &shot, int left, int top, int right, int bottom)
{
	int counts[256] = {};
	int all = 0;
	for (int y = top; y < bottom; y++)
	{
		for (int x = left; x < right; x++)
		{
			counts[shot.At(x, y)]++;
			all++;
		}
	}
	FBoxColours result;
	const int *most = std::max_element(std::begin(counts), std::end(counts));
	result.Commonest = uint8_t(most - counts);
	result.Share = all > 0 ? double(*most) / all : 0;
	result.Others = all - *most;
	return result;
}

// The upper half below the notify lines: a text page over a plain backdrop
// is nearly one colour there, the 3D view is not.
FBoxColours UpperHalf(const FPlayableShot &shot)
{
	return BoxColours(shot, 0, shot.Height / 10, shot.Width, shot.Height / 2);
}

// The story's block: "Position = 20, 40" of the test game's sequence puts
// its two rows in the left third, a fifth of the way down the screen.
FBoxColours StoryBlock(const FPlayableShot &shot)
{
	return BoxColours(shot, 0, shot.Height / 5, shot.Width / 3, shot.Height * 2 / 5);
}

TEST(IntermissionProgram, TheDeathSequenceShowsItsStoryAndAKeyEndsItOnTheTitle)
{
	TempDir dir;
	WadBuilder wad;
	wad.Lump("MAPINFO", TextBytes("map MAP01 \"First Room\" { deathsequence = \"TestGameEnd\" }\n"));
	const std::string mod = dir.Path() + "/ending.wad";
	WriteBytes(mod, wad.Build());

	FPlayableWindow window({"-warp", "1", "-file", mod}, PlayableArtefactFolder("intermission"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;

	FPlayableShot view;
	ASSERT_TRUE(window.Screenshot(view, "first_map", error)) << error;
	EXPECT_LT(UpperHalf(view).Share, 0.6) << view.Path;

	// "kill" hides the console itself, so no key closes it (one more would
	// open it again over the story and take every key after it).
	ASSERT_TRUE(window.Keys({"key grave", "sleep 0.3"}, error)) << error;
	ASSERT_TRUE(window.Keys({"type -- kill"}, error)) << error;
	ASSERT_TRUE(window.Keys({"key Return"}, error)) << error;

	// The death wipes the level away (game time stands while it runs), then
	// the story types itself out: shots until two in a row show the same
	// lit block, which is the whole text. The screenshot key is the
	// binding's, not the page's, all along.
	FPlayableShot story, before;
	bool settled = false;
	for (int attempt = 0; attempt < 20 && !settled; attempt++)
	{
		ASSERT_TRUE(window.Screenshot(story, "story", error, {"sleep 0.5", "key F12"})) << error;
		const FBoxColours block = StoryBlock(story);
		settled = block.Others > 0 && !before.Pixels.empty() && StoryBlock(before).Others == block.Others;
		before = story;
	}
	ASSERT_TRUE(settled) << "the story never showed: " << story.Path << "\n" << window.Output();
	const FBoxColours page = UpperHalf(story);
	EXPECT_GT(page.Share, 0.9) << "a plain page, not the level: " << story.Path;
	const FBoxColours block = StoryBlock(story);
	EXPECT_EQ(block.Commonest, page.Commonest) << story.Path;
	// Two rows of ten digits: far more than a stray pixel, far less than
	// a picture.
	EXPECT_GT(block.Others, 200) << story.Path;
	EXPECT_LT(block.Share, 0.99) << story.Path;

	// The whole text shows, so a key turns the page: the crossfade wiper,
	// then the title loop, where the story has gone.
	ASSERT_TRUE(window.Keys({"key x", "sleep 3.0"}, error)) << error;
	FPlayableShot title;
	ASSERT_TRUE(window.Screenshot(title, "title", error)) << error;
	EXPECT_NE(StoryBlock(title).Others, block.Others) << title.Path;
	EXPECT_NE(title.Pixels, story.Pixels) << title.Path;
	// The title loop's console key brings the full console, down to the
	// screen's bottom row, where a game's console drops half-way.
	FPlayableShot console;
	ASSERT_TRUE(window.Keys({"key grave", "sleep 0.5"}, error)) << error;
	ASSERT_TRUE(window.Keys({"type -- screenshot"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(console, "title_console", error, {"key Return"})) << error;
	EXPECT_GT(BoxColours(console, 0, console.Height * 9 / 10, console.Width, console.Height).Others, 0) << console.Path;

	const std::string out = window.Output();
	EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

} // namespace
