// The test game as a person meets it: the real program started with no map
// shows the game's title page in its window; Escape opens the game's main
// menu, whose entries are reached by their letters as well as the arrows:
// "o" and Enter show the options with their title in the game's big font
// and their entries in its small font; "n" and Enter the skill menu under
// its heading, where "h" and Enter start the first map at the hard skill. In the game Escape
// opens the menu over the view and the world stands still behind it: a
// console wait counted in the level's tics does not end while the menu is
// open, and the player's slide goes on once it closes. Quit asks its
// question on the screen, and yes ends the program with status 0.
// Screenshots and window dumps are kept in the build tree
// (tests/screenshots/testgame_title), with the program's output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "generator/testgame.h"
#include "generator/testgame_letters.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"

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

// The key that starts the slide under the menu, and what its alias prints:
// the player walks six tics and lets go, prints where he is, then waits
// 105 tics of the level, three seconds, and prints where he is again.
constexpr const char *TitleSlideKey = "k";
constexpr const char *TitleSlideStarted = "TitleSlideStarted";
constexpr const char *TitleSlideDone = "TitleSlideDone";

std::string TitleScript()
{
	return std::string("alias title_slide \"+forward; wait 6; -forward; currentpos; echo ") + TitleSlideStarted +
	       "; wait 105; currentpos; echo " + TitleSlideDone + "\"\nbind " + TitleSlideKey + " title_slide\n";
}

// The window's picture as a portable pixmap, beside the screenshots.
void TitleWritePpm(const FXwdImage &image, const std::string &path)
{
	std::ofstream out(path, std::ios::binary);
	out << "P6\n" << image.Width << " " << image.Height << "\n255\n";
	for (uint32_t rgb : image.Pixels)
		out << char(rgb >> 16) << char(rgb >> 8) << char(rgb);
}

::testing::AssertionResult TitleDump(FPlayableWindow &window, FXwdImage &image, const std::string &path)
{
	std::string error;
	if (!window.WindowDump(image, error))
		return ::testing::AssertionFailure() << error;
	TitleWritePpm(image, path);
	return ::testing::AssertionSuccess();
}

// Where a point of the 320 x 200 screen the menus draw on lands in the
// window: the whole-number scale that fits, centred.
struct FTitleClean
{
	int Scale, Left, Top;

	explicit FTitleClean(const FXwdImage &image)
	    : Scale(std::max(1, std::min(image.Width / 320, image.Height / 200))),
	      Left((image.Width - 320 * Scale) / 2), Top((image.Height - 200 * Scale) / 2)
	{
	}
	int X(int x) const { return Left + x * Scale; }
	int Y(int y) const { return Top + y * Scale; }
};

// The columns, in the 320-wide screen, of a band of rows in which two
// pictures of the window differ: empty when they do not.
struct FTitleSpan
{
	int First = -1, Last = -1;
	long Pixels = 0;
};

FTitleSpan TitleChangedSpan(const FXwdImage &before, const FXwdImage &after, int top, int bottom)
{
	const FTitleClean clean(after);
	FTitleSpan span;
	for (int y = clean.Y(top); y < clean.Y(bottom); y++)
	{
		for (int x = 0; x < after.Width; x++)
		{
			if (before.At(x, y) == after.At(x, y))
				continue;
			const int column = (x - clean.Left) / clean.Scale;
			span.First = span.First < 0 ? column : std::min(span.First, column);
			span.Last = std::max(span.Last, column);
			span.Pixels++;
		}
	}
	return span;
}

// How wide a line of the small font or the menus' font is: each glyph and
// its blank column, a space as wide as a digit with its column.
int TitleLetterWidth(const std::string &text)
{
	int width = 0;
	for (char ch : text)
	{
		const TestGameLetter *letter = FindTestGameLetter(ch);
		width += letter != nullptr ? int(std::string(letter->rows[0]).size()) + 1 : 4;
	}
	return width;
}

// The colours in a box of the window.
size_t TitleColours(const FXwdImage &image, int x0, int y0, int x1, int y1)
{
	std::vector<uint32_t> seen;
	for (int y = y0; y < y1; y++)
		for (int x = x0; x < x1; x++)
			if (std::find(seen.begin(), seen.end(), image.At(x, y)) == seen.end())
				seen.push_back(image.At(x, y));
	return seen.size();
}

// The two positions the slide printed, before and after its wait.
bool TitleSlidePositions(const std::string &output, double (&pos)[2][2])
{
	const std::regex line(R"(Current player position: \((-?[0-9.]+),(-?[0-9.]+),)");
	const size_t at = output.rfind(TitleSlideStarted);
	if (at == std::string::npos)
		return false;
	const size_t start = output.rfind("Current player position: ", at);
	std::string rest = output.substr(start == std::string::npos ? at : start);
	std::smatch found;
	for (auto &p : pos)
	{
		if (!std::regex_search(rest, found, line))
			return false;
		p[0] = std::stod(found[1].str());
		p[1] = std::stod(found[2].str());
		rest = found.suffix();
	}
	return true;
}

} // namespace

TEST(TestGameTitleProgram, TheTitlePageShowsAndTheMenusStartTheFirstMap)
{
	TempDir dir;
	dir.Write("title.cfg", TitleScript());
	const std::string shots = PlayableArtefactFolder("testgame_title");
	FPlayableWindow window({"+exec", dir.File("title.cfg")}, shots, false);
	FPlayableLogKeeper logs(window, shots, "program");
	ASSERT_EQ(window.StartError(), "");
	std::string error;

	// The title page: the sky above, the hills below, the yellow name.
	FPlayableShot title;
	ASSERT_TRUE(window.Keys({"sleep 1"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(title, "1_title", error)) << error;
	EXPECT_GT(RampShare(title, RAMP_SKY), 0.3) << title.Path;
	EXPECT_GT(RampShare(title, RAMP_GREEN), 0.15) << title.Path;
	EXPECT_GT(RampShare(title, RAMP_YELLOW), 0.02) << title.Path;

	// Escape opens the main menu over the page, New Game first and
	// selected. Its letter "o" selects Options and Enter opens them: their
	// title in the big font, their entries in the small font, where
	// nothing showed while the fonts held digits alone. The open menus
	// take every key, so the window's own picture shows them.
	FXwdImage mainMenu, options;
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.7"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, mainMenu, shots + "/2_main_menu.ppm"));
	ASSERT_TRUE(window.Keys({"key o", "sleep 0.3", "key Return", "sleep 0.7"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, options, shots + "/3_options.ppm"));
	const FTitleSpan optionsTitle = TitleChangedSpan(mainMenu, options, 10, 20);
	EXPECT_GT(optionsTitle.Pixels, 100) << "the options' title in " << shots << "/3_options.ppm";
	// "Options" in the big font, centred: seven glyphs of three or four
	// cells of two pixels, a blank cell after each, 58 pixels in all, the
	// last blank not drawn. The menus' scaling rounds a column now and then,
	// hence the margin.
	EXPECT_NEAR(optionsTitle.First, 131, 2) << shots << "/3_options.ppm";
	EXPECT_NEAR(optionsTitle.Last, 186, 2) << shots << "/3_options.ppm";
	// Below it the entries, flush right against the middle of the screen.
	const FTitleSpan optionsEntries = TitleChangedSpan(mainMenu, options, 22, 50);
	EXPECT_GT(optionsEntries.Pixels, 300) << shots << "/3_options.ppm";
	EXPECT_LT(optionsEntries.First, 120) << shots << "/3_options.ppm";
	EXPECT_NEAR(optionsEntries.Last, 159, 2) << shots << "/3_options.ppm";

	// Back in the main menu, "n" selects New Game and Enter goes on: the
	// one player class and the one episode choose themselves, so the skill
	// menu follows; its "h" selects the hard skill, which starts the first
	// map. A letter that missed its menu would start the usual skill or no
	// game at all.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.5", "key n", "sleep 0.3", "key Return", "sleep 0.5"}, error))
	    << error;
	EXPECT_EQ(PlayableCount(window.Output(), "map01 - First Room"), 0u) << window.Output();
	// The skill menu's heading above its entries, in the menus' font.
	FXwdImage skills;
	ASSERT_TRUE(TitleDump(window, skills, shots + "/4_skill_menu.ppm"));
	const FTitleSpan heading = TitleChangedSpan(mainMenu, skills, 52, 58);
	EXPECT_GT(heading.Pixels, 100) << shots << "/4_skill_menu.ppm";
	EXPECT_NEAR(heading.First, 112, 2) << shots << "/4_skill_menu.ppm";
	EXPECT_NEAR(heading.Last, 112 + TitleLetterWidth("Choose a skill") - 2, 2) << shots << "/4_skill_menu.ppm";
	ASSERT_TRUE(window.Keys({"key h", "sleep 0.3", "key Return"}, error)) << error;
	ASSERT_TRUE(window.WaitForCount("map01 - First Room", 1, 30)) << window.Output();
	ASSERT_TRUE(window.WaitForCount(FPlayableWindow::ReadyText, 1, 30)) << window.Output();
	ASSERT_TRUE(window.ConsoleCommand("skill", error)) << error;
	EXPECT_TRUE(window.WaitForCount("\"skill\" is \"3\"", 1, 10)) << window.Output();

	// In the game, Escape in the middle of a slide. The menu shows over the
	// view, and the level's tics stand still behind it: the slide's wait of
	// three seconds of tics does not end in four seconds of the menu, and
	// ends once the menu is closed, the player further on than when it
	// opened.
	FXwdImage menuMidSlide;
	ASSERT_TRUE(window.Keys({std::string("key ") + TitleSlideKey}, error)) << error;
	ASSERT_TRUE(window.WaitForCount(TitleSlideStarted, 1, 10)) << window.Output();
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 4"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, menuMidSlide, shots + "/5_menu_in_the_slide.ppm"));
	EXPECT_EQ(PlayableCount(window.Output(), TitleSlideDone), 0u)
	    << "the level's tics ran on under the menu:\n" << window.Output();
	ASSERT_TRUE(window.Keys({"key Escape"}, error)) << error;
	ASSERT_TRUE(window.WaitForCount(TitleSlideDone, 1, 10)) << window.Output();
	double slide[2][2];
	ASSERT_TRUE(TitleSlidePositions(window.Output(), slide)) << window.Output();
	EXPECT_GT(std::abs(slide[1][0] - slide[0][0]) + std::abs(slide[1][1] - slide[0][1]), 1.0) << window.Output();

	// The player at rest, the view; Escape draws the main menu's entries
	// (at 124, 72 and below) over it and leaves the rest of the view as it
	// was, neither blanked nor dimmed.
	FXwdImage view, menuOverView;
	ASSERT_TRUE(window.Keys({"sleep 1"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, view, shots + "/6_in_the_game.ppm"));
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.7"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, menuOverView, shots + "/7_menu_over_the_game.ppm"));
	const FTitleSpan entries = TitleChangedSpan(view, menuOverView, 72, 144);
	EXPECT_GT(entries.Pixels, 500) << shots << "/7_menu_over_the_game.ppm";
	EXPECT_GE(entries.First, 100) << shots << "/7_menu_over_the_game.ppm";
	EXPECT_LE(entries.Last, 200) << shots << "/7_menu_over_the_game.ppm";
	// Above the entries and below them down to the status bar: the view.
	EXPECT_EQ(TitleChangedSpan(view, menuOverView, 0, 70).Pixels, 0) << shots << "/7_menu_over_the_game.ppm";
	EXPECT_EQ(TitleChangedSpan(view, menuOverView, 146, 166).Pixels, 0) << shots << "/7_menu_over_the_game.ppm";
	EXPECT_GT(TitleColours(menuOverView, 0, 0, menuOverView.Width, menuOverView.Height / 2), 4u)
	    << shots << "/7_menu_over_the_game.ppm";

	// Quit asks its question under the menu's entries, centred: the game's
	// own message, the question alone. Yes ends the program.
	FXwdImage quitSelected, question;
	ASSERT_TRUE(window.Keys({"key q", "sleep 0.5"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, quitSelected, shots + "/8_quit_selected.ppm"));
	ASSERT_TRUE(window.Keys({"key Return", "sleep 0.7"}, error)) << error;
	ASSERT_TRUE(TitleDump(window, question, shots + "/9_quit_question.ppm"));
	// One line of the small font between the second and third entries;
	// the menus' scaling rounds a column now and then, hence the margin.
	const int width = TitleLetterWidth("(Press Y to quit.)");
	const FTitleSpan asked = TitleChangedSpan(quitSelected, question, 97, 103);
	EXPECT_GT(asked.Pixels, 100) << shots << "/9_quit_question.ppm";
	EXPECT_NEAR(asked.First, 160 - width / 2, 2) << shots << "/9_quit_question.ppm";
	EXPECT_NEAR(asked.Last, 160 - width / 2 + width - 2, 2) << shots << "/9_quit_question.ppm";
	ASSERT_TRUE(window.Keys({"key y"}, error)) << error;

	ProgramResult result;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	EXPECT_EQ(result.termsignal, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}
