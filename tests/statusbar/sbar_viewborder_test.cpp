/*
 * Tests the view border drawing. V_DrawBorder fills a rectangle with a flat, V_DrawFrame draws the
 * bevel edges as flat fills and the corners as patches, and V_RefreshViewBorder redraws the whole
 * border or only its top rows, as the BorderNeedRefresh and BorderTopRefresh counters ask. The
 * fixture sets up a 640 x 400 test frame buffer, two flats, eight 8 x 8 border patches and a 512 x
 * 300 view at (64, 40). TearDown puts every global it changed back. Each test reads the draw calls
 * the frame buffer recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "statusbar/sbar.h"
#include "statusbar/sbar_viewborder.h"
#include "support/hud_harness.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_video.h"

namespace
{

class BorderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// ticdup is saved here and put back in TearDown, so that zeroing it does not carry over
		// into other tests.
		SavedTicdup = ticdup;
		ticdup = 0;
		TexMan.Init();
		screen = new TestFrameBuffer(640, 400);
		screen->Lock();
		// Both flats are kept so the tests can compare a draw call's texture with them by pointer.
		Flat = Add("BFLAT", TEXUSE_Flat, 64, 64);
		MapFlat = Add("MFLAT", TEXUSE_Flat, 64, 64);
		for (const char *name : {"BRDR_T", "BRDR_B", "BRDR_L", "BRDR_R", "BRDR_TL", "BRDR_TR", "BRDR_BL", "BRDR_BR"})
			Add(name, TEXUSE_MiscPatch, 8, 8);
		// With offset 8, each bevel lies 8 pixels outside the view. For example, the top edge
		// covers rows 32 to 40 above a view starting at row 40.
		Border.offset = 8;
		Border.size = 8;
		Border.t = "BRDR_T";
		Border.b = "BRDR_B";
		Border.l = "BRDR_L";
		Border.r = "BRDR_R";
		Border.tl = "BRDR_TL";
		Border.tr = "BRDR_TR";
		Border.bl = "BRDR_BL";
		Border.br = "BRDR_BR";
		gameinfo.border = Border;
		gameinfo.borderFlat = "BFLAT";
		// This is a windowed size. With 10, the refresh test shows that nothing is drawn.
		setblocks = 8;
		viewwindowx = 64;
		viewwindowy = 40;
		viewwidth = 512;
		viewheight = 300;
		gST_Y = 368;
		BorderNeedRefresh = BorderTopRefresh = 0;
	}
	void TearDown() override
	{
		gameinfo.border = FGameBorder();
		gameinfo.borderFlat = "";
		level.info = nullptr;
		setblocks = 10;
		viewwindowx = viewwindowy = viewwidth = viewheight = 0;
		BorderNeedRefresh = BorderTopRefresh = 0;
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
		TexMan.Init();
		ticdup = SavedTicdup;
	}

	FTexture *Add(const char *name, int usetype, int w, int h)
	{
		// Every texture is filled with index 9, so a flat fill leaves 9 in the buffer, while a
		// black clear leaves 0.
		auto *tex = new FTestTexture(name, usetype, w, h, std::vector<uint8_t>(size_t(w) * h, 9));
		TexMan.AddTexture(tex);
		return tex;
	}

	std::vector<FDrawCall> Calls(EDrawCallKind kind) { return DrawCallsOfKind(kind); }

	int SavedTicdup = 0;
	FGameBorder Border;
	FTexture *Flat = nullptr;
	FTexture *MapFlat = nullptr;
};

TEST_F(BorderTest, TheMapsFlatBeforeTheGamesAndBlackWithoutEither)
{
	// The game's flat is used when there is no level info, and a single flat fill covers the whole
	// rectangle.
	V_DrawBorder(0, 0, 100, 30);
	ASSERT_EQ(screen->DrawCalls.Size(), 1u);
	EXPECT_EQ(screen->DrawCalls[0].Kind, DRAWCALL_FlatFill);
	EXPECT_EQ(screen->DrawCalls[0].Texture, Flat);
	EXPECT_EQ(screen->GetBuffer()[0], 9);

	level_info_t info;
	info.BorderTexture = "MFLAT";
	level.info = &info;
	screen->ClearDrawCalls();
	V_DrawBorder(0, 0, 100, 30);
	EXPECT_EQ(screen->DrawCalls[0].Texture, MapFlat);

	// If neither the map's name nor the game's name is found, the fill is replaced by a single
	// clear to colour 0.
	info.BorderTexture = "NOSUCH";
	gameinfo.borderFlat = "NOSUCH";
	screen->ClearDrawCalls();
	V_DrawBorder(0, 0, 100, 30);
	ASSERT_EQ(screen->DrawCalls.Size(), 1u);
	EXPECT_EQ(screen->DrawCalls[0].Kind, DRAWCALL_Clear);
	EXPECT_EQ(screen->DrawCalls[0].Color, 0);
	EXPECT_EQ(screen->GetBuffer()[0], 0);
}

TEST_F(BorderTest, FrameEdgesAndCorners)
{
	V_DrawFrame(64, 40, 512, 300);
	const std::vector<FDrawCall> fills = Calls(DRAWCALL_FlatFill);
	ASSERT_EQ(fills.size(), 4u);
	// The rectangles are top, bottom, left, right. The view spans x 64 to 576 and y 40 to 340, so
	// the top edge is y 32 to 40, the bottom edge is 340 to 348, the left edge is x 56 to 64 and
	// the right edge is 576 to 584.
	const int rects[4][4] = {{64, 32, 576, 40}, {64, 340, 576, 348}, {56, 40, 64, 340}, {576, 40, 584, 340}};
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(std::vector<int>(fills[i].Rect, fills[i].Rect + 4), std::vector<int>(rects[i], rects[i] + 4)) << i;
	const std::vector<FDrawCall> corners = Calls(DRAWCALL_Texture);
	ASSERT_EQ(corners.size(), 4u);
	// The first corner is the top-left one at (56, 32), and the last is the bottom-right one at
	// (576, 340).
	EXPECT_EQ(corners[0].X, 56);
	EXPECT_EQ(corners[0].Y, 32);
	EXPECT_EQ(corners[3].X, 576);
	EXPECT_EQ(corners[3].Y, 340);
}

TEST_F(BorderTest, MissingPiecesAreLeftOut)
{
	// An unknown top edge and an unknown top-left corner each drop their own draw, so 3 fills and
	// 3 corners remain.
	gameinfo.border.t = "NOSUCH";
	gameinfo.border.tl = "NOSUCH";
	V_DrawFrame(64, 40, 512, 300);
	EXPECT_EQ(Calls(DRAWCALL_FlatFill).size(), 3u);
	EXPECT_EQ(Calls(DRAWCALL_Texture).size(), 3u);

	// A top refresh draws only the two top corners, and with the top-left one missing, one is
	// left.
	BorderTopRefresh = 1;
	viewwindowy = 20;
	screen->ClearDrawCalls();
	V_RefreshViewBorder();
	EXPECT_EQ(Calls(DRAWCALL_Texture).size(), 1u);
}

TEST_F(BorderTest, WholeRefreshesCountDownThePages)
{
	// V_SetBorderNeedRefresh sets the counter to the page count. Each whole refresh then draws its
	// eight fills and counts down by one, so the third frame draws nothing.
	static_cast<TestFrameBuffer *>(screen)->PageCount = 2;
	V_SetBorderNeedRefresh();
	EXPECT_EQ(BorderNeedRefresh, 2);
	FRefreshProbe refresh;
	for (int frame = 0; frame < 3; frame++)
	{
		screen->ClearDrawCalls();
		refresh.Reset();
		V_RefreshViewBorder();
		EXPECT_EQ(Calls(DRAWCALL_FlatFill).size(), frame < 2 ? 8u : 0u) << frame;
		// The bar beside the border is drawn again on each page the border is.
		EXPECT_EQ(refresh.Asked(), frame < 2) << frame;
	}

	// At setblocks 10 the refresh draws nothing and leaves the counter untouched at 2.
	setblocks = 10;
	V_SetBorderNeedRefresh();
	screen->ClearDrawCalls();
	V_RefreshViewBorder();
	EXPECT_EQ(screen->DrawCalls.Size(), 0u);
	EXPECT_EQ(BorderNeedRefresh, 2);
}

TEST_F(BorderTest, TopRefreshCoversTheTopRows)
{
	BorderTopRefresh = 1;
	// With the view at row 40, the top refresh is one fill whose bottom is row 34. It draws no
	// bevel or corner, and it clears the flag.
	V_RefreshViewBorder();
	std::vector<FDrawCall> fills = Calls(DRAWCALL_FlatFill);
	ASSERT_EQ(fills.size(), 1u);
	EXPECT_EQ(fills[0].Rect[3], 34);
	EXPECT_EQ(BorderTopRefresh, 0);

	// A view reaching into the top rows: border beside and above it, the
	// top bevel, the side bevels down to row 35 and the top corners.
	BorderTopRefresh = 1;
	// With the view at row 20, its top bevel at rows 12 to 20 falls inside the top rows. This
	// gives six fills, the last two of which are the side bevels ending at row 35, plus the two
	// top corners.
	viewwindowy = 20;
	screen->ClearDrawCalls();
	V_RefreshViewBorder();
	fills = Calls(DRAWCALL_FlatFill);
	ASSERT_EQ(fills.size(), 6u);
	EXPECT_EQ(fills[4].Rect[3], 35);
	EXPECT_EQ(fills[5].Rect[3], 35);
	EXPECT_EQ(Calls(DRAWCALL_Texture).size(), 2u);
}

} // namespace
