// The engine archive's default status bar script: read as start-up reads
// it for a game whose settings name it, and drawn on a small and a large
// screen with pictures of the test game's sizes. The pictures are saved for
// people to look at; the checks are the rectangles the script's
// coordinates give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/sbarinfo_bar.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/sbarinfo_harness.h"
#include "video/gi.h"
#include "video/v_scale.h"

namespace
{

// The pictures the script draws, at the test game's sizes, each one colour.
constexpr uint8_t PanelIndex = 40;
constexpr uint8_t EmblemIndex = 41;

class SBarInfoDefaultBarTest : public ::testing::Test
{
protected:
	SBarInfoDefaultBarTest() : SavedStatusBar(gameinfo.statusbar), SavedHudScale(hud_scale), SavedScale(st_scale)
	{
		SBarInfoTestImage("SBPANEL", 320, 32, TEXUSE_MiscPatch, PanelIndex);
		SBarInfoTestImage("SBEMBLEM", 24, 24, TEXUSE_MiscPatch, EmblemIndex);
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
		gameinfo.statusbar = "sbarinfo/yelk.txt";
	}
	~SBarInfoDefaultBarTest() override
	{
		FreeSBarInfoScript();
		gameinfo.statusbar = SavedStatusBar;
		hud_scale = SavedHudScale;
		st_scale = SavedScale;
	}

	FHudSmallFont Font;
	FString SavedStatusBar;
	bool SavedHudScale, SavedScale;
	player_t Player;
};

TEST_F(SBarInfoDefaultBarTest, TheScriptLoadsIntoTheDefaultSlotWithoutMessages)
{
	FPrintCapture capture;
	ASSERT_EQ(LoadSBarInfo(), "");
	EXPECT_EQ(capture.Text(), "ParseSBarInfo: Loading default status bar definition.\n");
	ASSERT_NE(SBarInfoScript[1], nullptr);
	EXPECT_EQ(SBarInfoScript[0], nullptr);
	const SBarInfo &script = *SBarInfoScript[1];
	EXPECT_EQ(script.Height, 32);
	EXPECT_EQ(script.ResolutionWidth, 320);
	EXPECT_EQ(script.ResolutionHeight, 200);
	EXPECT_EQ(script.GameType, 0);
	// The new game's bar draws slot 1.
	auto *bar = dynamic_cast<DSBarInfoWrapper *>(CreateCustomStatusBar(1));
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->Bar->Script, SBarInfoScript[1]);
	bar->Destroy();
}

TEST_F(SBarInfoDefaultBarTest, TheBarIsDrawnOnASmallAndALargeScreen)
{
	ASSERT_EQ(LoadSBarInfo(), "");
	struct Case
	{
		int width, height;
	};
	for (const Case &c : {Case{320, 200}, Case{1920, 1080}})
	{
		const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
		SCOPED_TRACE(size);
		FHudHarness hud(c.width, c.height);
		hud.UseDistinctPalette();
		st_scale = true;
		hud_scale = true;
		DSBarInfoWrapper *bar = MakeSBarInfoBar(SBarInfoScript[1], &Player);
		bar->NewGame();

		// The status bar: the panel, 320 x 32 at (0, 168) of the script's
		// 320 x 200, which shows at 4:3 in the middle of a wide screen.
		hud.ClearScreen();
		bar->Draw(HUD_StatusBar);
		hud.SavePicture("bar_" + size);
		// Scaled, the script's screen shows at 4:3 at most, in the middle;
		// the small screen is the script's own.
		const bool scaled = c.width != 320;
		const double shown = scaled ? std::min(double(c.width), c.height * 4.0 / 3) : 320;
		const double xs = shown / 320, ys = scaled ? c.height / 200.0 : 1;
		const double left = (c.width - shown) / 2;
		const int panelTop = int(std::ceil(168 * ys)), panelLeft = int(std::ceil(left));
		const int right = int(left + 320 * xs);
		// Nothing above the bar.
		EXPECT_EQ(hud.CountIndex(FHudHarness::Background, 0, 0, c.width, panelTop - 1), c.width * (panelTop - 1));
		// Right of the shader's 64 columns the panel is untouched but for
		// the numbers' glyphs, and it ends at its own edges.
		const int shaderRight = int(std::ceil(left + 64 * xs));
		const uint8_t glyph = FHudTestFont::GlyphIndex;
		EXPECT_EQ(hud.CountIndex(PanelIndex, shaderRight, panelTop, right, c.height) +
		              hud.CountIndex(glyph, shaderRight, panelTop, right, c.height),
		    (right - shaderRight) * (c.height - panelTop));
		// Health and ammunition show as numbers that end at x = 120 and 200
		// (no player: health 0, and no ammunition); armour 0 is hidden.
		const auto column = [&](double x) { return int(std::lround(left + x * xs)); };
		const auto row = [&](double y) { return int(std::lround(y * ys)); };
		EXPECT_GT(hud.CountIndex(glyph, column(114), row(174), column(120), row(182)), 0);
		EXPECT_EQ(hud.CountIndex(glyph, column(122), row(168), column(320), c.height), 0);
		EXPECT_EQ(hud.CountIndex(PanelIndex, 0, 0, c.width, panelTop - 1), 0);
		EXPECT_EQ(hud.CountIndex(PanelIndex, 0, 0, std::max(panelLeft - 1, 0), c.height), 0);
		EXPECT_EQ(hud.CountIndex(PanelIndex, right + 1, 0, c.width, c.height), 0);
		// The shader darkens the panel's left end.
		EXPECT_LT(hud.CountIndex(PanelIndex, panelLeft, panelTop, panelLeft + 2, c.height), 2 * (c.height - panelTop));

		// The full-screen HUD: the emblem at 4 from the left and 28 from
		// the bottom, at the clean scale.
		hud.ClearScreen();
		bar->Draw(HUD_Fullscreen);
		hud.SavePicture("fullscreen_" + size);
		const int sx = SBarInfoScript[1]->CleanXScale, sy = SBarInfoScript[1]->CleanYScale;
		ASSERT_GE(sx, 1);
		EXPECT_EQ(hud.CountIndex(EmblemIndex, 4 * sx, c.height - 28 * sy, 28 * sx, c.height - 4 * sy),
		    24 * sx * 24 * sy);
		EXPECT_EQ(hud.CountIndex(EmblemIndex, 0, 0, c.width, c.height), 24 * sx * 24 * sy);
		// The health number ends 60 from the left, 12 from the bottom.
		EXPECT_GT(hud.CountIndex(glyph, 54 * sx, c.height - 12 * sy, 60 * sx, c.height - 4 * sy), 0);
	}
}

} // namespace
