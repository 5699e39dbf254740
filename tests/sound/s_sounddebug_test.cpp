// The sound core's console tools: the debug table of channel records, the
// listing of playing sounds, and the play, loop and cache commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

// Fixture that points the globals the debug table draws with (screen, SmallFont, CleanYfac,
// gamestate) at a 640x200 recording frame buffer and a local font, then puts every one of them
// back in TearDown so later tests see the program's own values.
class SoundDebugTest : public testing::Test
{
protected:
	// Each global is saved before it is overwritten. Clearing the draw calls and zeroing
	// BorderNeedRefresh leaves a test seeing only what its own calls to S_NoiseDebug produced.
	void SetUp() override
	{
		// Registers both names as playable sounds first, so that the two lookups below resolve to
		// real entries.
		Sound.Playable({"debug/one", "debug/two"});
		One = S_FindSound("debug/one");
		Two = S_FindSound("debug/two");
		SavedScreen = screen;
		SavedFont = SmallFont;
		SavedState = gamestate;
		SavedYfac = CleanYfac;
		SavedConsolePlayer = consoleplayer;
		SavedNet = netgame;
		screen = &Frame;
		SmallFont = &Font;
		CleanYfac = 1;
		gamestate = FullConsole;
		consoleplayer = 0;
		netgame = false;
		// RecordDrawCalls is a class-wide switch on DCanvas, so its old value is kept and restored
		// rather than left on for other tests.
		SavedRecording = DCanvas::RecordDrawCalls;
		DCanvas::RecordDrawCalls = true;
		Frame.ClearDrawCalls();
		BorderNeedRefresh = 0;
	}
	// Restores the saved globals. BorderNeedRefresh is zeroed rather than restored, because SetUp
	// never saved it.
	void TearDown() override
	{
		DCanvas::RecordDrawCalls = SavedRecording;
		screen = SavedScreen;
		SmallFont = SavedFont;
		// SavedState has the type of +gamestate, so it is converted back to gamestate's own type
		// before the assignment.
		gamestate = decltype(gamestate)(SavedState);
		CleanYfac = SavedYfac;
		consoleplayer = SavedConsolePlayer;
		netgame = SavedNet;
		BorderNeedRefresh = 0;
	}

	// One text draw as the table's checks see it. The defaulted equality lets whole vectors of
	// cells be compared with a single EXPECT_EQ.
	struct Cell
	{
		int Color;
		double X, Y;
		std::string Text;
		bool operator==(const Cell &) const = default;
	};
	// Keeps only the text draws, in the order they were made. Draw calls of any other kind are
	// ignored.
	std::vector<Cell> Drawn() const
	{
		std::vector<Cell> cells;
		for (const FDrawCall &call : Frame.DrawCalls)
		{
			if (call.Kind == DRAWCALL_Text)
				cells.push_back({call.Color, call.X, call.Y, call.Text.GetChars()});
		}
		return cells;
	}
	// The cells of one table row, by column.
	std::vector<Cell> Row(double y) const
	{
		std::vector<Cell> cells;
		for (const Cell &cell : Drawn())
		{
			// The comparison is exact, so a cell belongs to a row only at precisely that y.
			if (cell.Y == y)
				cells.push_back(cell);
		}
		return cells;
	}
	static std::string CellAt(const std::vector<Cell> &row, double x)
	{
		for (const Cell &cell : row)
		{
			if (cell.X == x)
				return cell.Text;
		}
		return "<none>";
	}

	FSoundHarness Sound;
	// The 200-pixel height decides how many rows fit on the table before it is cut off.
	TestFrameBuffer Frame{640, 200};
	FFont Font;
	FSoundID One, Two;
	DFrameBuffer *SavedScreen = nullptr;
	FFont *SavedFont = nullptr;
	// The type of +gamestate, so the saved state is stored in gamestate's promoted form.
	decltype(+gamestate) SavedState{};
	int SavedYfac = 1, SavedConsolePlayer = 0;
	bool SavedNet = false, SavedRecording = false;
};

TEST_F(SoundDebugTest, TheVariablesAreRegisteredUnderTheirConsoleNames)
{
	FBaseCVar *noise = FindCVar("noise");
	ASSERT_NE(noise, nullptr);
	EXPECT_EQ(noise, static_cast<FBaseCVar *>(&noisedebug));
	EXPECT_EQ(noise->GetRealType(), CVT_Bool);
	// Masks both flags and expects neither of them set: the variable is neither archived nor
	// global.
	EXPECT_EQ(noise->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), 0u);
	EXPECT_FALSE(noise->GetGenericRepDefault(CVT_Bool).AsBool);
	// The variable is reachable only under its console name "noise", not under its C++ name.
	EXPECT_EQ(FindCVar("noisedebug"), nullptr);

	FBaseCVar *flip = FindCVar("snd_flipstereo");
	ASSERT_NE(flip, nullptr);
	EXPECT_EQ(flip->GetRealType(), CVT_Bool);
	EXPECT_EQ(flip->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL));
	EXPECT_FALSE(flip->GetGenericRepDefault(CVT_Bool).AsBool);

	FBaseCVar *channels = FindCVar("snd_channels");
	ASSERT_NE(channels, nullptr);
	EXPECT_EQ(channels->GetGenericRepDefault(CVT_Int).AsInt, 32);
	EXPECT_EQ(channels->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL));
}

// With no records, the title is drawn in colour 10 at y 32, and the column heads are drawn in
// colour 5 at y 40 at fixed x positions.
TEST_F(SoundDebugTest, WithoutRecordsOnlyTheTitleAndHeadsAreDrawn)
{
	S_NoiseDebug();
	const std::vector<Cell> expected = {
	    {10, 0, 32, "*** SOUND DEBUG INFO ***"},
	    {5, 0, 40, "name"},
	    {5, 70, 40, "x"},
	    {5, 120, 40, "y"},
	    {5, 170, 40, "z"},
	    {5, 220, 40, "vol"},
	    {5, 260, 40, "dist"},
	    {5, 300, 40, "chan"},
	    {5, 340, 40, "pri"},
	    {5, 380, 40, "flags"},
	    {5, 460, 40, "aud"},
	    {5, 520, 40, "pos"},
	};
	EXPECT_EQ(Drawn(), expected);
	// With no rows drawn, the border is not marked for refreshing.
	EXPECT_EQ(BorderNeedRefresh, 0);

	// Doubling CleanYfac moves the title from y 32 to 64, so the table's y positions scale with
	// that factor.
	CleanYfac = 2;
	Frame.ClearDrawCalls();
	S_NoiseDebug();
	ASSERT_FALSE(Drawn().empty());
	EXPECT_EQ(Drawn()[0].Y, 64);
}

TEST_F(SoundDebugTest, RowsRunOldestFirstAndTheNewestFallOffTheBottom)
{
	// 25 records; a 200-pixel screen holds rows from y 48 while below 184.
	for (int i = 0; i < 25; i++)
		S_Sound(SCF_UI, i == 0 ? One : Two, float(i + 1) / 100.f, 0.f);
	std::vector<FSoundChan *> playing = FSoundHarness::Playing();
	ASSERT_EQ(playing.size(), 25u);
	S_NoiseDebug();

	int rows = 0;
	// The scan runs on to 200, so any row drawn at or past the limit would also be counted.
	for (int y = 48; y < 200; y += 8)
		rows += !Row(y).empty();
	EXPECT_EQ(rows, 17);
	// The oldest record (the last of the list) is the first row.
	const std::vector<Cell> first = Row(48);
	const FSoundChan *oldest = playing.back();
	// Interface sounds have no position, so x, y, z and dist all show "---".
	EXPECT_EQ(CellAt(first, 70), "---");
	EXPECT_EQ(CellAt(first, 120), "---");
	EXPECT_EQ(CellAt(first, 170), "---");
	EXPECT_EQ(CellAt(first, 260), "---");
	EXPECT_EQ(CellAt(first, 220), "0.01");
	EXPECT_EQ(CellAt(first, 300), std::to_string(oldest->EntChannel));
	EXPECT_EQ(CellAt(first, 340), std::to_string(oldest->Priority));
	// The flags column of the interface record is compared whole against this fixed string.
	EXPECT_EQ(CellAt(first, 380), "\034M3\034DZ\034DU\034MM\034MN\034MA\034ML\034ME\034MV");
	EXPECT_EQ(CellAt(first, 460), "0.0000");
	EXPECT_EQ(CellAt(first, 520), "0");
	// Every cell of a playing record is drawn in colour 2.
	for (const Cell &cell : first)
		EXPECT_EQ(cell.Color, 2) << cell.Text;
	EXPECT_EQ(CellAt(Row(48 + 16 * 8), 220), "0.17");
	// Drawing rows marks the border for refreshing, unlike the empty table.
	EXPECT_GT(BorderNeedRefresh, 0);
}

TEST_F(SoundDebugTest, AnEvictedLoopIsDrawnButNotListed)
{
	S_Sound(DVector3(10, 20, 30), 1 | SCF_LOOP, One, 1.f, 1.f);
	S_Sound(DVector3(-40, 50, 60), 2, Two, 1.f, 1.f);
	std::vector<FSoundChan *> playing = FSoundHarness::Playing();
	ASSERT_EQ(playing.size(), 2u);
	// The list runs newest first, so the loop, which was started first, is the second entry.
	FSoundChan *loop = playing[1];
	loop->ChanFlags |= SCF_EVICTED;

	S_NoiseDebug();
	const std::vector<Cell> row = Row(48);
	ASSERT_FALSE(row.empty());
	// An evicted record's cells are drawn in colour 4, and its position appears in x, y, z order
	// as it was given.
	for (const Cell &cell : row)
		EXPECT_EQ(cell.Color, 4) << cell.Text;
	EXPECT_EQ(CellAt(row, 70), "10");
	EXPECT_EQ(CellAt(row, 120), "20");
	EXPECT_EQ(CellAt(row, 170), "30");
	EXPECT_NE(CellAt(row, 380).find("\034DL\034DE"), std::string::npos) << CellAt(row, 380);
	// The second record gets its own row at the next y, with the same set of columns.
	EXPECT_EQ(Row(56).size(), row.size());

	FPrintCapture capture;
	C_DoCommand("listsoundchannels");
	// The listing skips the evicted loop and counts only the one record. Its coordinates print as
	// (-40, 60, 50), with y and z swapped relative to the vector that was passed in.
	EXPECT_EQ(capture.Text(), "debug/two at (-40.00000, 60.00000, 50.00000)\n1 sounds playing\n");
}

TEST_F(SoundDebugTest, PlaysoundStartsAnInterfaceSound)
{
	{
		FPrintCapture capture;
		// An unknown name prints a message and starts nothing.
		C_DoCommand("playsound no/such/sound");
		EXPECT_EQ(capture.Text(), "'no/such/sound' is not a sound\n");
	}
	// Without an argument nothing starts.
	C_DoCommand("playsound");
	EXPECT_TRUE(Sound.Sounds().empty());
	C_DoCommand("playsound debug/two");
	// A known name starts one interface sound at volume 1 and attenuation 0.
	EXPECT_EQ(Sound.Sounds(), std::vector<FSoundStart>{ExpectSound(SCF_UI, Two, 1, 0)});
}

TEST_F(SoundDebugTest, CachesoundLoadsTheNamedSounds)
{
	{
		FPrintCapture capture;
		C_DoCommand("cachesound");
		EXPECT_EQ(capture.Text(), "Usage: cachesound <sound> ...\n");
	}
	// Clears both flags so the check can tell which sound the command marked as used.
	S_sfx[One.GetIndex()].IsUsed = false;
	S_sfx[Two.GetIndex()].IsUsed = false;
	FPrintCapture capture;
	C_DoCommand("cachesound no/such/sound debug/two");
	// The unknown name is skipped without any output. Only the named known sound is marked, and
	// the other stays untouched.
	EXPECT_EQ(capture.Text(), "");
	EXPECT_TRUE(S_sfx[Two.GetIndex()].IsUsed);
	EXPECT_FALSE(S_sfx[One.GetIndex()].IsUsed);
}

TEST_F(SoundDebugTest, LoopsoundNeedsAPlayerAndNoNetworkGame)
{
	auto savedmo = players[0].mo;
	players[0].mo = nullptr;
	C_DoCommand("loopsound debug/one");
	// The mobj is put back before the checks, so the second attempt fails only because of netgame.
	players[0].mo = savedmo;
	EXPECT_TRUE(Sound.Sounds().empty());
	netgame = true;
	C_DoCommand("loopsound debug/one");
	EXPECT_TRUE(Sound.Sounds().empty());
}

} // namespace
