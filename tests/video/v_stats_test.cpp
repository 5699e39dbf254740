/*
 * Checks the registry of statistics pages and the console command and drawing built on it.
 * Constructing a page links it in front of the others, so the list runs newest first. The stat
 * command toggles a page by name without regard to case, prints a usage list with active pages
 * starred when given no name or more than one, and reports unknown names. PrintStat draws each
 * active page's text in the console font, stacked upward from the screen's bottom, and asks for a
 * refresh only when it drew something.
 */
#include "core/stats.h"

#include <gtest/gtest.h>

#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"

namespace
{

// A page whose statistics are its fixed Text, so what PrintStat draws is known in advance.
class FTextPage : public FStat
{
public:
	FTextPage(const char *name, const char *text) : FStat(name), Text(text) {}
	FString GetStats() override { return Text; }
	FString Text;
};

// A font with no glyphs and a height of 7, so the line positions PrintStat picks are easy to
// predict.
class FSevenHighFont : public FFont
{
public:
	FSevenHighFont() { Height = 7; }
};

TEST(Stats, PagesAreListedNewestFirstAndToggledByName)
{
	FTextPage first("testfirst", "a");
	FTextPage fps("fps", "b");
	EXPECT_EQ(FStat::GetFirst(), &fps);
	EXPECT_EQ(fps.GetNext(), &first);

	// Commands run only once the game does.
	const auto savedstate = gamestate;
	gamestate = FullConsole;
	PrintCapture capture;
	FRefreshProbe refresh;
	C_DoCommand("stat FPS");
	EXPECT_TRUE(fps.IsActive());
	EXPECT_TRUE(refresh.Asked());
	refresh.Reset();
	C_DoCommand("stat nosuchpage");
	EXPECT_FALSE(refresh.Asked()) << "no page switched, nothing drawn over the bar";
	C_DoCommand("stat");
	// Two names count as a usage error: the usage list is printed again and neither page is
	// toggled.
	C_DoCommand("stat fps testfirst");
	EXPECT_TRUE(fps.IsActive());
	EXPECT_FALSE(first.IsActive());
	// Restored before the assertions so that the ASSERT below cannot return and leave the global
	// state changed.
	gamestate = savedstate;
	const std::string text = capture.Text();
	EXPECT_NE(text.find("Unknown stat: nosuchpage\n"), std::string::npos) << text;
	const std::string usage = "Usage: stat <statistics>\nAvailable stats:\n *fps\n  testfirst\n";
	const size_t at = text.find(usage);
	ASSERT_NE(at, std::string::npos) << text;
	EXPECT_NE(text.find(usage, at + 1), std::string::npos) << "printed again for two arguments";
}

TEST(Stats, ActivePagesStackFromTheBottom)
{
	FSevenHighFont font;
	ConFont = &font;
	screen = new TestFrameBuffer(320, 200);

	FTextPage lines("testlines", "a\nb\n");  // two lines: the last line feed opens none
	FTextPage empty("testempty", "");        // no room
	FTextPage off("testoff", "never");
	FTextPage single("testsingle", "x");
	lines.ToggleStat();
	empty.ToggleStat();
	single.ToggleStat();

	FRefreshProbe refresh;
	FStat::PrintStat();
	ASSERT_EQ(screen->DrawCalls.Size(), 2u);
	// Constructed later, drawn lower.
	EXPECT_STREQ(screen->DrawCalls[0].Text.GetChars(), "x");
	// Eight rows per line upward from the bottom: 200 - 8 = 192 for this one line, then 192 - 2 *
	// 8 = 176 for the next page's two lines; the empty page takes no rows.
	EXPECT_EQ(screen->DrawCalls[0].Y, 192);
	EXPECT_STREQ(screen->DrawCalls[1].Text.GetChars(), "a\nb\n");
	EXPECT_EQ(screen->DrawCalls[1].Y, 176);
	EXPECT_EQ(screen->DrawCalls[1].X, 5);
	EXPECT_EQ(screen->DrawCalls[1].Color, 3);
	EXPECT_EQ(screen->DrawCalls[1].Font, &font);
	EXPECT_TRUE(refresh.Asked());

	// Nothing active: nothing drawn and no refresh.
	lines.ToggleStat();
	empty.ToggleStat();
	single.ToggleStat();
	screen->ClearDrawCalls();
	refresh.Reset();
	FStat::PrintStat();
	EXPECT_EQ(screen->DrawCalls.Size(), 0u);
	EXPECT_FALSE(refresh.Asked());

	screen->Destroy();
	screen = nullptr;
	ConFont = nullptr;
}

} // namespace
