/*
 * Tests the centred messages. C_MidPrint and C_MidPrintBold store the text in the console buffer
 * between two bar lines, write the same to Logfile with each bar as '<', dashes and '>', and give
 * the status bar a DHUDMessage under the CNTR id. The fixture sets up a 640x200 console, a
 * temporary log, a test framebuffer as the screen and a status bar. TearDown undoes these in
 * reverse. Tests detach the message and destroy it themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "statusbar/sbar.h"
#include "video/v_font.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

#include "support/read_stream.h"
#include "support/console_state.h"

namespace
{

// The id under which the centred message is attached to the status bar and then detached by the
// tests.
const uint32_t CNTR = MakeMessageId('C', 'N', 'T', 'R');

class MidPrintTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		C_InitConsole(640, 200, false);
		Logfile = tmpfile();
		screen = &framebuffer;
		statusbar = new DBaseStatusBar(0, 320, 200);
		StatusBar = statusbar;
	}
	void TearDown() override
	{
		statusbar->Destroy();
		StatusBar = nullptr;
		screen = nullptr;
		fclose(Logfile);
		Logfile = nullptr;
		C_DeinitConsole();
	}

	std::vector<std::string> Stored()
	{
		std::vector<std::string> lines;
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
			lines.push_back(conbuffer->GetTextLine(i).GetChars());
		return lines;
	}

	TestFrameBuffer framebuffer;
	DBaseStatusBar *statusbar = nullptr;
	FFont font;
};

// Thirty-three characters: an opening bar character, 31 middle ones and a closing one.
const std::string Bar = "\035" + std::string(31, '\036') + "\037";

TEST_F(MidPrintTest, RecordsBetweenBarsAndShowsOnTheStatusBar)
{
	C_MidPrint(&font, "Centre text\n");
	EXPECT_EQ(Stored(), (std::vector<std::string>{"\034B\034G\n" + Bar + "\034B", "\034BCentre text", "\034B\034G\n" + Bar + "\034-"}));
	std::string dashes(31, '-');
	// Each bar starts with a line feed of its own.
	EXPECT_EQ(ReadAll(Logfile), "\n<" + dashes + ">\nCentre text\n\n<" + dashes + ">\n");

	DHUDMessage *msg = statusbar->DetachMessage(CNTR);
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "Centre text\n");
	EXPECT_EQ(msg->Font, &font);
	// 1.5: each line centred on the screen.
	EXPECT_EQ(msg->Left, 0.5f);
	EXPECT_TRUE(msg->CenterX);
	EXPECT_EQ(msg->Top, 0.375f);
	EXPECT_EQ(msg->HUDWidth, 0);
	EXPECT_EQ(msg->HUDHeight, 0);
	EXPECT_EQ(msg->TextColor, PrintColors[5]);
	// The default 3 seconds give 105 tics.
	EXPECT_EQ(msg->HoldTics, 105);
	msg->Destroy();
}

// A text without a line end is continued by the bottom bar, as any open line is.
TEST_F(MidPrintTest, OpenTextRunsIntoTheBottomBar)
{
	C_MidPrint(&font, "open");
	EXPECT_EQ(Stored(), (std::vector<std::string>{"\034B\034G\n" + Bar + "\034B", "\034Bopen\034G\n" + Bar + "\034-"}));
}

TEST_F(MidPrintTest, BoldUsesTheBoldColours)
{
	FindCVar("con_midtime")->SetGenericRep(FBaseCVar::FromFloat(1.5f, CVT_Float), CVT_Float);
	C_MidPrintBold(&font, "Bold\n");
	EXPECT_EQ(Stored().front(), "\034B\034G\n" + Bar + "\034D");
	DHUDMessage *msg = statusbar->DetachMessage(CNTR);
	ASSERT_NE(msg, nullptr);
	EXPECT_EQ(msg->TextColor, PrintColors[6]);
	// 1.5 seconds give 52 tics: 52.5, with the fraction dropped.
	EXPECT_EQ(msg->HoldTics, 52);
	msg->Destroy();
	// Puts the time back to 3 seconds, since the variable outlives the test.
	FindCVar("con_midtime")->SetGenericRep(FBaseCVar::FromFloat(3.f, CVT_Float), CVT_Float);
}

TEST_F(MidPrintTest, NewMessageReplacesTheOld)
{
	C_MidPrint(&font, "one");
	C_MidPrint(&font, "two");
	DHUDMessage *msg = statusbar->DetachMessage(CNTR);
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "two");
	// Only the newest message is held under the id.
	EXPECT_EQ(statusbar->DetachMessage(CNTR), nullptr);
	msg->Destroy();
}

TEST_F(MidPrintTest, NullTextRemovesTheMessage)
{
	C_MidPrint(&font, "shown");
	size_t lines = Stored().size();
	C_MidPrint(&font, nullptr);
	EXPECT_EQ(statusbar->DetachMessage(CNTR), nullptr);
	// A null text only removes the message and records nothing.
	EXPECT_EQ(Stored().size(), lines);
}

TEST_F(MidPrintTest, NeedsAStatusBarAndAScreen)
{
	StatusBar = nullptr;
	C_MidPrint(&font, "nowhere");
	StatusBar = statusbar;
	screen = nullptr;
	C_MidPrintBold(&font, "nowhere");
	// Without a status bar or without a screen, nothing is stored and no message is attached.
	EXPECT_TRUE(Stored().empty());
	EXPECT_EQ(statusbar->DetachMessage(CNTR), nullptr);
}

} // namespace
