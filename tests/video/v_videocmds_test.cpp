/*
 * Runs the video console commands clean, vid_setmode and vid_listadapters through C_DoCommand and
 * checks what they print and the mode request they leave in setmodeneeded, NewWidth, NewHeight and
 * NewBits. The fixture points Video at a list of two modes, installs a 320x240 test frame buffer
 * and puts the game in a level with an 8-bit display. Afterwards it restores Video and the game
 * state and destroys the buffer. Each vid_setmode case clears the request globals before its
 * command, so no result carries into the next.
 */
#include <gtest/gtest.h>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "platform/display/i_video.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/list_video.h"
#include "support/test_framebuffer.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

class VideoCommandsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedVideo = Video;
		Video = &Modes;
		screen = new TestFrameBuffer(320, 240);
		SavedState = gamestate;
		gamestate = InLevel;
		DisplayBits = 8;
		setmodeneeded = false;
		NewWidth = NewHeight = NewBits = 0;
	}
	void TearDown() override
	{
		fullscreen = false;
		gamestate = SavedState;
		screen->Destroy();
		screen = nullptr;
		Video = SavedVideo;
		setmodeneeded = false;
	}
	ListVideo Modes{{{640, 480}, {800, 600}}};
	IVideo *SavedVideo = nullptr;
	int SavedState = 0;
};

TEST_F(VideoCommandsTest, CleanPrintsTheFactors)
{
	CleanXfac = 3;
	CleanYfac = 2;
	PrintCapture capture;
	C_DoCommand("clean");
	EXPECT_EQ(capture.Text(), "CleanXfac: 3\nCleanYfac: 2\n");
	// The factors are shared globals, so they are put back to 1 for later tests.
	CleanXfac = CleanYfac = 1;
}

TEST_F(VideoCommandsTest, SetModeRequestsOrRefuses)
{
	struct Case
	{
		const char *command;
		bool fullscreen;
		int state;
		bool requested;
		int width, height, bits;
		const char *printed;
	};
	// A missing argument keeps the current value: "1024" alone keeps the 240 height of the buffer,
	// and no bits gives the 8 of DisplayBits. Only fullscreen rejects sizes missing from the list,
	// a negative size is refused either way, and during Startup the command neither prints nor
	// requests anything.
	const Case cases[] = {
	    {"vid_setmode", false, InLevel, false, 0, 0, 0, "Usage: vid_setmode <width> <height> <mode>\n"},
	    {"vid_setmode 641 480", false, InLevel, true, 641, 480, 8, ""},
	    {"vid_setmode 1024", false, InLevel, true, 1024, 240, 8, ""},
	    {"vid_setmode 800 600 32", true, InLevel, true, 800, 600, 32, ""},
	    {"vid_setmode 641 480", true, InLevel, false, 0, 0, 0, "Unknown resolution 641 x 480 x 8\n"},
	    {"vid_setmode 640 -1", false, InLevel, false, 0, 0, 0, "Unknown resolution 640 x -1 x 8\n"},
	    {"vid_setmode wide 480", false, InLevel, false, 0, 0, 0, "Usage: vid_setmode <width> <height> <mode>\n"},
	    {"vid_setmode 640 480", false, Startup, false, 0, 0, 0, ""},
	};
	for (const Case &c : cases)
	{
		fullscreen = c.fullscreen;
		gamestate = c.state;
		setmodeneeded = false;
		NewWidth = NewHeight = NewBits = 0;
		PrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(capture.Text(), c.printed) << c.command;
		EXPECT_EQ(setmodeneeded, c.requested) << c.command;
		EXPECT_EQ(NewWidth, c.width) << c.command;
		EXPECT_EQ(NewHeight, c.height) << c.command;
		EXPECT_EQ(NewBits, c.bits) << c.command;
	}
}

TEST_F(VideoCommandsTest, ListAdaptersHasOnlyOne)
{
	PrintCapture capture;
	C_DoCommand("vid_listadapters");
	EXPECT_EQ(capture.Text(), "Multi-monitor support unavailable.\n");
	// With no Video interface at all, the command prints nothing.
	Video = nullptr;
	PrintCapture silent;
	C_DoCommand("vid_listadapters");
	EXPECT_EQ(silent.Text(), "");
}

} // namespace
