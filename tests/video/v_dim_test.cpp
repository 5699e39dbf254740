/*
 * Checks the full-screen dim. Dim with no rectangle records one dim draw call covering the whole
 * canvas. Its colour and amount come from the dimcolor and dimamount variables, or from gameinfo
 * when dimamount is negative, and a translucent colour passed in is mixed over it. It also checks
 * that dimamount is clamped by its change callback, and that on an 8-bit buffer a gold dim lands
 * on the expected palette entry. TearDown restores the variables, the game type, gamestate and the
 * screen.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, dimamount)
EXTERN_CVAR(Color, dimcolor)

namespace
{

class FullScreenDimTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The range of "dimamount" is kept by its change callback.
		FBaseCVar::EnableCallbacks();
		screen = new TestFrameBuffer(64, 40);
		SavedState = gamestate;
		gameinfo.dimcolor = PalEntry{0x40, 0x30, 0x20, 0};
		gameinfo.dimamount = 0.25f;
	}
	void TearDown() override
	{
		// Setting dimamount to -1 hands the choice back to gameinfo for the next test.
		C_DoCommand("dimamount -1");
		C_DoCommand("dimcolor \"ff d7 00\"");
		gameinfo.gametype = 0;
		gamestate = SavedState;
		screen->Destroy();
		screen = nullptr;
	}

	// The rectangle dim the full-screen one turned into.
	FDrawCall DimOf(PalEntry color)
	{
		screen->ClearDrawCalls();
		screen->Dim(color);
		EXPECT_EQ(screen->DrawCalls.Size(), 1u);
		// An empty call is returned when nothing was recorded, so a failed count never indexes an
		// empty array.
		return screen->DrawCalls.Size() > 0 ? screen->DrawCalls[0] : FDrawCall{};
	}

	int SavedState = 0;
};

TEST_F(FullScreenDimTest, TheVariablesOrTheGamesOwnValues)
{
	C_DoCommand("dimamount 0.5");
	C_DoCommand("dimcolor \"ff d7 00\"");
	FDrawCall call = DimOf(PalEntry{});
	EXPECT_EQ(call.DimColor.r, 0xFF);
	EXPECT_EQ(call.DimColor.g, 0xD7);
	EXPECT_EQ(call.DimColor.b, 0x00);
	EXPECT_FLOAT_EQ(call.DimAmount, 0.5f);
	EXPECT_EQ(call.Rect[0], 0);
	EXPECT_EQ(call.Rect[1], 0);
	EXPECT_EQ(call.Rect[2], 64);
	EXPECT_EQ(call.Rect[3], 40);

	C_DoCommand("dimamount -1");
	call = DimOf(PalEntry{});
	// PalEntry's brace order puts blue first, so gameinfo's {0x40, 0x30, 0x20} is red 0x20 and
	// blue 0x40.
	EXPECT_EQ(call.DimColor.r, 0x20);
	EXPECT_EQ(call.DimColor.b, 0x40);
	EXPECT_FLOAT_EQ(call.DimAmount, 0.25f);

	// The third game doubles it on its title pages, to at most 1.
	gameinfo.gametype = 4;
	gamestate = DemoScreen;
	EXPECT_FLOAT_EQ(DimOf(PalEntry{}).DimAmount, 0.5f);
	gameinfo.dimamount = 0.75f;
	// 0.75 doubled is 1.5, which is capped at 1.
	EXPECT_FLOAT_EQ(DimOf(PalEntry{}).DimAmount, 1.f);
	gamestate = InLevel;
	// Outside the title pages, gameinfo's amount is used as it is.
	EXPECT_FLOAT_EQ(DimOf(PalEntry{}).DimAmount, 0.75f);
}

TEST_F(FullScreenDimTest, ATranslucentColourMixesWithTheDim)
{
	C_DoCommand("dimamount 0.5");
	C_DoCommand("dimcolor \"00 00 ff\"");
	// Half red, then blue at half over it: red keeps its share of the
	// total opacity.
	const FDrawCall call = DimOf(PalEntry{0, 0, 255, 128});
	// 128/255 is about 0.502, so the total is 0.502 + 0.498 * 0.5, about 0.751. Red then holds
	// 0.502 / 0.751 of it, about 170 of 255, and blue about 85.
	const float alpha = 128 / 255.f + (1 - 128 / 255.f) * 0.5f;
	EXPECT_NEAR(call.DimAmount, alpha, 1e-6f);
	EXPECT_NEAR(call.DimColor.r, 255 * (128 / 255.f) / alpha, 1);
	EXPECT_NEAR(call.DimColor.b, 255 * (1 - (128 / 255.f) / alpha), 1);
	EXPECT_EQ(call.DimColor.g, 0);
}

TEST_F(FullScreenDimTest, TheAmountIsKeptToItsRange)
{
	const struct
	{
		const char *command;
		float value;
	} cases[] = {{"dimamount 0.3", 0.3f}, {"dimamount -1", -1.f}, {"dimamount -0.5", -1.f}, {"dimamount 2", 1.f},
	    {"dimamount 0", 0.f}};
	for (const auto &c : cases)
	{
		C_DoCommand(c.command);
		EXPECT_FLOAT_EQ(dimamount, c.value) << c.command;
	}
}

TEST_F(FullScreenDimTest, GoldAtHalfMixesEveryPixelAtLevel32)
{
	// Greys, and a gold that the mix of grey 64 and gold lands on.
	PaletteBytes pal(768);
	for (int i = 0; i < 256; i++)
		SetColor(pal, i, {uint8_t(i), uint8_t(i), uint8_t(i)});
	SetColor(pal, 7, {64, 64, 64});
	// Half of gold (0xFF, 0xD7, 0) is (127, 107, 0); adding half of grey 64 makes (159, 139, 32),
	// the colour placed at entry 200.
	SetColor(pal, 200, {0xFF / 2 + 32, 0xD7 / 2 + 32, 32});
	GPalette.SetPalette(pal.data());
	ColorMatcher.SetPalette(GPalette.Colors);
	// Dim on the 8-bit buffer blends through translucency tables, which must be built from this
	// palette.
	V_BuildTransTables(GPalette.Colors);

	screen->Lock();
	// Every pixel of the 40 rows starts as entry 7, grey 64.
	memset(screen->GetBuffer(), 7, size_t(screen->GetPitch()) * 40);
	C_DoCommand("dimamount 0.5");
	C_DoCommand("dimcolor \"ff d7 00\"");
	screen->Dim(PalEntry{});
	EXPECT_EQ(screen->GetBuffer()[0], 200);
	EXPECT_EQ(screen->GetBuffer()[39 * screen->GetPitch() + 63], 200);
	screen->Unlock();
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
}

} // namespace
