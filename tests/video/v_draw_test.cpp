/*
 * Checks the software 2D drawing of the test frame buffer. It covers how ParseDrawTextureTags
 * reads C and script tag lists into DrawParms, refuses bad draws and places textures in virtual,
 * clean and HUD coordinates. It covers how DrawTexture writes columns with flips, windows, clips,
 * scales and styles, and the primitives Clear, Dim, FlatFill, DrawLine, DrawBlock, GetBlock and
 * ClipBox. The fixture installs a grey palette with two reds, builds the translucency tables and
 * creates a locked 640 x 400 screen. MakeScreen replaces that screen, and TearDown unlocks and
 * destroys it and restores the globals the tests change. Textures are column-major byte vectors in
 * which 0 is a hole when drawing masked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "network/d_net.h"
#include "scripting/vm/vm.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

using swrenderer::drawerargs::dc_colormap;
using swrenderer::drawerargs::dc_iscale;

namespace
{

// Pixel (x, y) of a w x h texture, stored column by column.
std::vector<uint8_t> Pixels(int w, int h, uint8_t (*pixel)(int x, int y))
{
	std::vector<uint8_t> pixels(size_t(w) * h);
	for (int x = 0; x < w; x++)
		for (int y = 0; y < h; y++)
			pixels[size_t(x) * h + y] = pixel(x, y);
	return pixels;
}

// Every column its own colour: column x is x + 1.
uint8_t Striped(int x, int)
{
	// Starting at 1 keeps every column off 0, which masked drawing skips.
	return uint8_t(x + 1);
}

// Rows 2 and 3 of every column are holes.
uint8_t Holed(int x, int y)
{
	return y == 2 || y == 3 ? 0 : uint8_t(x + 1);
}

class DrawTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Greys, except two reds.
		PaletteBytes pal(768);
		for (int i = 0; i < 256; i++)
			SetColor(pal, i, {uint8_t(i), uint8_t(i), uint8_t(i)});
		SetColor(pal, 200, {128, 0, 0});
		SetColor(pal, 201, {255, 0, 0});
		GPalette.SetPalette(pal.data());
		// These are set by hand, and one test later changes NearestBlack to see whether a cached
		// match is reused.
		GPalette.NearestBlack = 0;
		GPalette.NearestWhite = 255;
		ColorMatcher.SetPalette(GPalette.Colors);
		V_BuildTransTables(GPalette.Colors);
		SavedTicdup = ticdup;
		// No network game: drawing leaves the net loop alone.
		ticdup = 0;
		MakeScreen(640, 400);
	}
	void TearDown() override
	{
		DropScreen();
		ticdup = SavedTicdup;
		CleanXfac = CleanYfac = 1;
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	void MakeScreen(int w, int h)
	{
		// Dropping any current screen first lets a test call MakeScreen several times.
		DropScreen();
		screen = new TestFrameBuffer(w, h);
		screen->Lock();
	}
	void DropScreen()
	{
		if (screen != nullptr)
		{
			screen->Unlock();
			screen->Destroy();
			screen = nullptr;
		}
	}

	// Rows start pitch bytes apart, and the pitch can exceed the width.
	uint8_t &At(int x, int y) { return screen->GetBuffer()[ptrdiff_t(y) * screen->GetPitch() + x]; }

	// Parses a C list on the screen.
	bool Parse(FTexture *tex, double x, double y, std::initializer_list<FDrawTag> tags, DrawParms &parms,
	    bool fortext = false)
	{
		// ListGetTag takes the first tag out of the list, and ParseDrawTextureTags reads the rest
		// from the same list.
		FDrawTagList list{tags.begin(), tags.end()};
		return screen->ParseDrawTextureTags(tex, x, y, ListGetTag(list), list, &parms, fortext);
	}

	int SavedTicdup = 0;
	// 8 x 4, with column x coloured x + 1.
	FTestTexture Solid{"SOLID", TEXUSE_MiscPatch, 8, 4, Pixels(8, 4, Striped)};
};

//===========================================================================
// Tag lists
//===========================================================================

TEST_F(DrawTest, TagsAreNumberedFromTheBase)
{
	// Every later tag is an offset from DTA_Base. Scripts pass these numbers as plain ints, so the
	// offsets are pinned here.
	EXPECT_EQ(uint32_t(DTA_Base), 0x40001388u);
	EXPECT_EQ(DTA_DestWidth, DTA_Base + 1);
	EXPECT_EQ(DTA_InertB, DTA_Base + 14);
	EXPECT_EQ(DTA_RenderStyle, DTA_Base + 32);
	EXPECT_EQ(DTA_CellY, DTA_Base + 48);
}

TEST_F(DrawTest, DefaultsOfAnEmptyList)
{
	DrawParms parms;
	ASSERT_TRUE(Parse(&Solid, 0, 0, {}, parms));
	EXPECT_EQ(parms.CleanMode, uint32_t(DTA_Base));
	EXPECT_EQ(parms.ClipTop, 0);
	EXPECT_EQ(parms.ClipLeft, 0);
	EXPECT_EQ(parms.ClipBottom, 400);
	EXPECT_EQ(parms.ClipRight, 640);
	EXPECT_EQ(parms.Alpha, 1.f);
	EXPECT_EQ(parms.FillColor, -1);
	EXPECT_EQ(parms.Masked, 1);
	EXPECT_EQ(parms.MaxStrLen, 2147483647);
	EXPECT_EQ(parms.WindowRight, 2147483647);
	EXPECT_EQ(parms.VirtWidth, 640);
	EXPECT_EQ(parms.VirtHeight, 400);
	// With no size tag, the destination size is the texture's 8 x 4, although a bare DrawParms
	// starts it at INT_MAX.
	EXPECT_EQ(parms.DestWidth, 8);
	EXPECT_EQ(parms.DestHeight, 4);
	EXPECT_EQ(parms.Style, LegacyRenderStyles[STYLE_Normal]);
	EXPECT_EQ(DrawParms().DestWidth, 2147483647);
	EXPECT_EQ(DrawParms().OffsetTop, 2147483647);
	EXPECT_EQ(DrawParms().Style.BlendOp, 0xFF);
}

TEST_F(DrawTest, ArgumentsAndTheStyleChosen)
{
	struct Case
	{
		const char *name;
		std::initializer_list<FDrawTag> tags;
		float alpha;
		int style;
	};
	// An alpha above 1 is clamped to 1 and leaves the plain Normal style. A fill colour picks
	// Stencil, becomes TranslucentStencil with an alpha below 1 and becomes Shaded with an alpha
	// channel. A style given explicitly wins over the alpha.
	const Case cases[] = {
		{"alpha above 1", {{DTA_Alpha, 1.5}}, 1.f, STYLE_Normal},
		{"half alpha", {{DTA_Alpha, 0.5}}, 0.5f, STYLE_Translucent},
		{"InertB takes no argument", {{DTA_InertB, 99}, {DTA_Alpha, 0.5}}, 0.5f, STYLE_Translucent},
		{"an unknown tag skips one int", {{EDrawTag(DTA_Base + 60), 7}, {DTA_Alpha, 0.25}}, 0.25f,
		    STYLE_Translucent},
		{"30 is no tag", {{DTA_HUDRulesCentered, 1}, {DTA_Alpha, 0.25}}, 0.25f, STYLE_Translucent},
		{"fill colour", {{DTA_FillColor, 0xFF0000}}, 1.f, STYLE_Stencil},
		{"translucent fill", {{DTA_FillColor, 0xFF0000}, {DTA_Alpha, 0.5}}, 0.5f, STYLE_TranslucentStencil},
		{"alpha channel", {{DTA_FillColor, 0xFF0000}, {DTA_AlphaChannel, 1}}, 1.f, STYLE_Shaded},
		{"style given", {{DTA_RenderStyle, int(LegacyRenderStyles[STYLE_Add].PackedValue)}, {DTA_Alpha, 0.5}}, 0.5f,
		    STYLE_Add},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		DrawParms parms;
		ASSERT_TRUE(Parse(&Solid, 0, 0, c.tags, parms));
		EXPECT_EQ(parms.Alpha, c.alpha);
		EXPECT_EQ(parms.Style, LegacyRenderStyles[c.style]);
	}
}

TEST_F(DrawTest, RefusedDraws)
{
	FTestTexture null("NULL", TEXUSE_Null, 8, 4, Pixels(8, 4, Striped));
	struct Case
	{
		const char *name;
		FTexture *tex;
		double x, y;
		std::initializer_list<FDrawTag> tags;
		bool fortext;
	};
	// Positions past 16383 either way, an empty clip band or column range, a zero or negative size
	// and the null texture all make the parse fail. For text, any tag setting a size, offset,
	// window or centre offset is refused.
	const Case cases[] = {
		{"no texture", nullptr, 0, 0, {}, false},
		{"the null texture", &null, 0, 0, {}, false},
		{"x beyond 16383", &Solid, 16384, 0, {}, false},
		{"y below -16383", &Solid, 0, -16384, {}, false},
		{"empty clip band", &Solid, 0, 0, {{DTA_ClipTop, 10}, {DTA_ClipBottom, 10}}, false},
		{"empty clip columns", &Solid, 0, 0, {{DTA_ClipLeft, 20}, {DTA_ClipRight, 5}}, false},
		{"zero width", &Solid, 0, 0, {{DTA_DestWidth, 0}}, false},
		{"negative height", &Solid, 0, 0, {{DTA_DestHeightF, -1.0}}, false},
		{"full screen without texture", nullptr, 0, 0, {{DTA_Fullscreen, true}}, true},
		{"width in a text", &Solid, 0, 0, {{DTA_DestWidth, 10}}, true},
		{"offset in a text", &Solid, 0, 0, {{DTA_OffsetLeftF, 1.0}}, true},
		{"window in a text", &Solid, 0, 0, {{DTA_WindowRight, 3}}, true},
		{"centre offset in a text", &Solid, 0, 0, {{DTA_CenterBottomOffset, false}}, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		DrawParms parms;
		EXPECT_FALSE(Parse(c.tex, c.x, c.y, c.tags, parms, c.fortext));
	}
	DrawParms parms;
	// Text may be parsed without a texture, and the parms are then marked ForText.
	EXPECT_TRUE(Parse(nullptr, 0, 0, {{DTA_Alpha, 0.5}}, parms, true));
	EXPECT_TRUE(parms.ForText);
}

//===========================================================================
// Script tag lists
//===========================================================================

TEST_F(DrawTest, ScriptLists)
{
	// Script cells are typed VMValues, and a cell of the wrong type aborts with a message, as do
	// InertD and InertE. A missing argument reads as zero, so a missing width refuses the draw,
	// while a missing bool applies nothing.
	const int A = int(DTA_Alpha), W = int(DTA_DestWidth), C = int(DTA_Clean), B = int(DTA_320x200Bottom);
	struct Case
	{
		const char *name;
		std::vector<VMValue> cells;
		const char *abort; // null: parsed
		bool accepted;
	};
	const std::vector<Case> cases = {
		{"int where an int is expected", {VMValue(W), VMValue(4)}, nullptr, true},
		{"float where an int is expected", {VMValue(W), VMValue(4.0)}, "int expected", false},
		{"tag not an int", {VMValue(2.0)}, "int expected", false},
		{"int where a float is expected", {VMValue(A), VMValue(1)}, "float expected", false},
		{"missing float", {VMValue(A)}, "float expected", false},
		{"InertD", {VMValue(int(DTA_InertD)), VMValue(1)}, "Invalid tag in draw function", false},
		{"InertE", {VMValue(int(DTA_InertE)), VMValue(1)}, "Invalid tag in draw function", false},
		{"missing int: zero width refuses", {VMValue(W)}, nullptr, false},
		{"missing bool: not applied", {VMValue(C)}, nullptr, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<VMValue> cells = c.cells;
		// The list starts at cell 0, and the first tag is taken out before the call.
		VMVa_List list{cells.data(), 0, int(cells.size())};
		DrawParms parms;
		if (c.abort != nullptr)
		{
			try
			{
				screen->ParseDrawTextureTags(&Solid, 0, 0, uint32_t(ListGetInt(list)), list, &parms, false);
				ADD_FAILURE() << "no abort";
			}
			catch (const CVMAbortException &error)
			{
				EXPECT_NE(strstr(error.GetMessage(), c.abort), nullptr) << error.GetMessage();
			}
			continue;
		}
		const uint32_t tag = uint32_t(ListGetInt(list));
		EXPECT_EQ(screen->ParseDrawTextureTags(&Solid, 0, 0, tag, list, &parms, false), c.accepted);
		if (c.accepted)
		{
			EXPECT_EQ(parms.CleanMode, uint32_t(DTA_Base));
		}
	}

	// 320x200Bottom at the end of the list still marks the bottom.
	std::vector<VMValue> cells = {VMValue(B)};
	VMVa_List list{cells.data(), 0, 1};
	DrawParms parms;
	ASSERT_TRUE(screen->ParseDrawTextureTags(&Solid, 0, 0, uint32_t(ListGetInt(list)), list, &parms, false));
	EXPECT_TRUE(parms.VirtBottom);
	EXPECT_EQ(parms.VirtWidth, 640);
	// The list is used up, and reading past its end gives 0.
	EXPECT_EQ(ListGetInt(list), 0);
}

//===========================================================================
// Placement
//===========================================================================

TEST_F(DrawTest, OffsetsRoundHalvesUp)
{
	FTestTexture tex("OFFS", TEXUSE_MiscPatch, 64, 8, Pixels(64, 8, Striped));
	tex.ScaleX = 2;
	struct Case
	{
		int offset;
		double left;
	};
	// With ScaleX 2, offset 3 is 1.5 and becomes 2, -3 is -1.5 and becomes -1, and 4 is exactly 2,
	// so halves round towards positive.
	for (const Case &c : {Case{3, 2}, Case{-3, -1}, Case{4, 2}})
	{
		tex.OffsetX = int16_t(c.offset);
		DrawParms parms;
		ASSERT_TRUE(Parse(&tex, 0, 0, {}, parms));
		EXPECT_EQ(parms.OffsetLeft, c.left) << c.offset;
	}
}

TEST_F(DrawTest, Placements)
{
	// A clean factor of 2 doubles clean drawing. With hud_scale off, HUD rules place the texture
	// unscaled.
	CleanXfac = CleanYfac = 2;
	const bool hudscale = hud_scale;
	hud_scale = false;
	// 640 x 400 shown as 4:3, so a 320 x 200 screen fills it.
	vid_nowidescreen = true;
	struct Case
	{
		const char *name;
		double x, y;
		std::initializer_list<FDrawTag> tags;
		double posx, posy, w, h;
	};
	// Clean mode maps (160, 100) on 320 x 200 to (320, 200), doubling the size. HUD rules count a
	// negative x from the right edge, so -10 gives 630. Centred HUD rules count from the middle,
	// so -10 gives 320 - 10 = 310.
	const Case cases[] = {
		{"plain", 10, 20, {}, 10, 20, 8, 4},
		{"320x200 on 640x400 doubles", 10, 20, {{DTA_320x200, true}}, 20, 40, 16, 8},
		{"virtual screen equal to the canvas", 10, 20, {{DTA_VirtualWidth, 640}, {DTA_VirtualHeight, 400}}, 10, 20,
		    8, 4},
		{"clean centres 320x200", 160, 100, {{DTA_Clean, true}}, 320, 200, 16, 8},
		{"clean without moving", 10, 20, {{DTA_CleanNoMove, true}}, 10, 20, 16, 8},
		{"HUD from the right edge", -10, 5, {{DTA_HUDRules, 0}}, 630, 5, 8, 4},
		{"HUD from the bottom edge", 5, -10, {{DTA_HUDRules, 0}}, 5, 390, 8, 4},
		{"centred HUD", -10, 5, {{DTA_HUDRules, 1}}, 310, 5, 8, 4},
		{"given size", 10, 20, {{DTA_DestWidth, 30}, {DTA_DestHeightF, 12.5}}, 10, 20, 30, 12.5},
		{"full screen", 50, 50, {{DTA_Fullscreen, true}}, 0, 0, 640, 400},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		DrawParms parms;
		ASSERT_TRUE(Parse(&Solid, c.x, c.y, c.tags, parms));
		EXPECT_DOUBLE_EQ(parms.PosX, c.posx);
		EXPECT_DOUBLE_EQ(parms.PosY, c.posy);
		EXPECT_DOUBLE_EQ(parms.DestWidth, c.w);
		EXPECT_DOUBLE_EQ(parms.DestHeight, c.h);
	}

	hud_scale = true;
	DrawParms parms;
	// With hud_scale the clean factor applies, so -10 becomes 640 - 20 = 620, 5 becomes 10 and the
	// width doubles to 16.
	ASSERT_TRUE(Parse(&Solid, -10, 5, {{DTA_HUDRules, 0}}, parms));
	EXPECT_EQ(parms.PosX, 620);
	EXPECT_EQ(parms.PosY, 10);
	EXPECT_EQ(parms.DestWidth, 16);
	hud_scale = hudscale;

	// Otherwise it is 16:10, and the 4:3 picture keeps to the middle.
	vid_nowidescreen = false;
	ASSERT_TRUE(Parse(&Solid, 0, 0, {{DTA_320x200, true}}, parms));
	// At 16:10, the 4:3 picture is 10/12 of the 640 width, about 533.3 pixels, centred to start at
	// 320 - 266.7 = 53.3. KeepRatio stretches it back to start at 0.
	EXPECT_NEAR(parms.PosX, 640 / 2 - 640 * 10.0 / 12 / 2, 1e-9);
	ASSERT_TRUE(Parse(&Solid, 0, 0, {{DTA_320x200, true}, {DTA_KeepRatio, true}}, parms));
	EXPECT_EQ(parms.PosX, 0);
}

//===========================================================================
// Pixels
//===========================================================================

TEST_F(DrawTest, OneToOneCopiesTheColumnsAndKeepsTheHoles)
{
	FTestTexture holed("HOLED", TEXUSE_MiscPatch, 8, 6, Pixels(8, 6, Holed));
	// A fill of 99 shows exactly which pixels the draw wrote.
	memset(screen->GetBuffer(), 99, size_t(screen->GetPitch()) * 400);
	screen->DrawTexture(&holed, 10, 20);
	for (int x = 8; x < 20; x++)
	{
		for (int y = 18; y < 28; y++)
		{
			const bool inside = x >= 10 && x < 18 && y >= 20 && y < 26;
			const bool hole = y == 22 || y == 23;
			EXPECT_EQ(At(x, y), inside && !hole ? x - 10 + 1 : 99) << x << "," << y;
		}
	}
	// Unmasked, the holes are drawn too.
	screen->DrawTexture(&holed, 10, 20, {{DTA_Masked, false}});
	EXPECT_EQ(At(12, 22), 0);
}

TEST_F(DrawTest, IntegerScalesRepeatEveryTexel)
{
	// 64 rows tall so that the batched path is taken too.
	FTestTexture tall("TALL", TEXUSE_MiscPatch, 8, 64, Pixels(8, 64, Striped));
	// Drawing 8 x 64 at 32 x 128 makes each texel 4 pixels wide and 2 tall.
	screen->DrawTexture(&tall, 1, 0, {{DTA_DestWidth, 32}, {DTA_DestHeight, 128}});
	for (int x = 1; x < 33; x++)
	{
		// Screen columns 1 to 4 show texture column 0, colour 1, and so on every 4 columns.
		EXPECT_EQ(At(x, 0), (x - 1) / 4 + 1) << x;
		EXPECT_EQ(At(x, 127), (x - 1) / 4 + 1) << x;
	}
	EXPECT_EQ(At(0, 5), 0);
	EXPECT_EQ(At(33, 5), 0);
	EXPECT_EQ(At(5, 128), 0);
	EXPECT_EQ(dc_iscale, 0x8000);
	EXPECT_EQ(spryscale, 2);
	EXPECT_EQ(CenterY, 0);
}

// The scene may leave the drawers' row table set up for a canvas of another
// pitch; the 2D drawing sets it up for the screen, through single columns
// and the four-column buffer alike.
TEST_F(DrawTest, RowTableOfAnotherCanvasIsReplaced)
{
	std::vector<int> saved(swrenderer::ylookup, swrenderer::ylookup + MAXHEIGHT);
	// A row table for a pitch of 77 is left in place to check that the 2D drawing replaces it; the
	// saved table is restored before the checks.
	for (int y = 0; y < MAXHEIGHT; y++)
		swrenderer::ylookup[y] = y * 77;
	FTestTexture tall("TALL", TEXUSE_MiscPatch, 8, 64, Pixels(8, 64, Striped));
	screen->DrawTexture(&tall, 1, 0, {{DTA_DestWidth, 32}, {DTA_DestHeight, 128}});
	screen->DrawTexture(&Solid, 100, 200);
	std::copy(saved.begin(), saved.end(), swrenderer::ylookup);
	for (int x = 1; x < 33; x++)
	{
		EXPECT_EQ(At(x, 0), (x - 1) / 4 + 1) << x;
		EXPECT_EQ(At(x, 127), (x - 1) / 4 + 1) << x;
		EXPECT_EQ(At(x, 128), 0) << x;
	}
	for (int x = 100; x < 108; x++)
		for (int y = 200; y < 204; y++)
			EXPECT_EQ(At(x, y), Striped(x - 100, y - 200)) << x << "," << y;
	EXPECT_EQ(At(100, 199), 0);
	EXPECT_EQ(At(100, 204), 0);
}

TEST_F(DrawTest, FlipWindowAndClipChooseTheColumns)
{
	struct Case
	{
		const char *name;
		std::initializer_list<FDrawTag> tags;
		int first, last; // screen columns drawn
		int leftcolour;  // the colour of the first
	};
	// Flipped, screen column 10 shows texture column 7 (colour 8). The window 2 to 5 shows columns
	// 2 to 4 at screen 12 to 14. Flipped and clipped at 13 shows texture column 17 - 13 = 4,
	// colour 5, there.
	const Case cases[] = {
		{"flipped", {{DTA_FlipX, 1}}, 10, 17, 8},
		{"window", {{DTA_WindowLeft, 2}, {DTA_WindowRight, 5}}, 12, 14, 3},
		{"left clip", {{DTA_ClipLeft, 13}}, 13, 17, 4},
		{"right clip", {{DTA_ClipRight, 12}}, 10, 11, 1},
		{"flipped and clipped", {{DTA_FlipX, 1}, {DTA_ClipLeft, 13}}, 13, 17, 5},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		memset(screen->GetBuffer(), 0, size_t(screen->GetPitch()) * 400);
		screen->DrawTexture(&Solid, 10, 20, c.tags);
		EXPECT_EQ(At(c.first - 1, 21), 0);
		EXPECT_EQ(At(c.first, 21), c.leftcolour);
		EXPECT_NE(At(c.last, 21), 0);
		EXPECT_EQ(At(c.last + 1, 21), 0);
	}
}

TEST_F(DrawTest, StylesWriteTheirColours)
{
	// Black background; the solid texture's first column is index 1.
	screen->DrawTexture(&Solid, 0, 0, {{DTA_FillColor, 0xFF0000}});
	// A stencil fill of pure red over texel 1 writes the exact red at 201, and at half alpha over
	// black it matches (128, 0, 0) at 200.
	EXPECT_EQ(At(0, 0), 201);
	screen->DrawTexture(&Solid, 20, 0, {{DTA_FillColor, 0xFF0000}, {DTA_Alpha, 0.5}});
	EXPECT_EQ(At(20, 0), 200);
	FTestTexture white("WHITE", TEXUSE_MiscPatch, 4, 4, std::vector<uint8_t>(16, 255));
	screen->DrawTexture(&white, 40, 0, {{DTA_Alpha, 0.5}});
	// Blends go through 15-bit colours: a channel is off by up to 8.
	EXPECT_NEAR(At(40, 0), 128, 8);
	memset(screen->GetBuffer(), 0, 8);
	// Zero alpha and STYLE_None both leave the pixel as it was.
	screen->DrawTexture(&white, 0, 0, {{DTA_Alpha, 0.0}});
	EXPECT_EQ(At(0, 0), 0);
	screen->DrawTexture(&white, 0, 0, {{DTA_RenderStyle, int(LegacyRenderStyles[STYLE_None].PackedValue)}});
	EXPECT_EQ(At(0, 0), 0);
}

TEST_F(DrawTest, OpaqueOverlayUsesTheLastLightRow)
{
	FTestTexture white("WHITE", TEXUSE_MiscPatch, 4, 4, std::vector<uint8_t>(16, 255));
	screen->DrawTexture(&white, 0, 0, {{DTA_ColorOverlay, 0xFF000000u}});
	FDynamicColormap *lights = GetSpecialLights(MakePalEntry(0xFFFFFFFF), MakePalEntry(0xFF000000), 0);
	ASSERT_NE(lights, nullptr);
	// LightMaps can be null when the renderer uses no colormaps, so the pixel is checked only when
	// the block exists. An opaque black overlay must give row 31, the darkest, of white light with
	// a black fade.
	if (lights->LightMaps != nullptr)
	{
		EXPECT_EQ(At(0, 0), lights->LightMaps[31 * 256 + 255]);
	}
	EXPECT_EQ(dc_colormap, fixedcolormap);
}

TEST_F(DrawTest, ClipArraysFollowTheScreenWidth)
{
	// Without the width in the key, columns beyond the narrower screen would
	// keep the 1,600 of the first and the last draw would run past the end
	// of the 1,080 rows.
	FTestTexture tall("TALL", TEXUSE_MiscPatch, 8, 64, Pixels(8, 64, Striped));
	const int modes[3][2] = {{2560, 1600}, {1920, 1080}, {2560, 1080}};
	for (const auto &mode : modes)
	{
		MakeScreen(mode[0], mode[1]);
		screen->DrawTexture(&tall, 0, 0,
		    {{DTA_DestWidth, mode[0]}, {DTA_DestHeight, 2000}, {DTA_ClipBottom, mode[1]}});
		// The bottom-right pixel must be drawn on each mode in turn.
		EXPECT_NE(At(mode[0] - 1, mode[1] - 1), 0);
	}
}

TEST_F(DrawTest, FarPositionsThroughATinyVirtualScreenDoNotOverflow)
{
	for (double x : {-16383.0, 16383.0})
	{
		// A virtual size of 0.001 turns ±16383 into positions far beyond the integer range. These
		// draws must still finish and leave CenterY at 0.
		screen->DrawTexture(&Solid, x, x, {{DTA_VirtualWidthF, 0.001}, {DTA_VirtualHeightF, 0.001}});
		screen->DrawTexture(&Solid, x, 0, {{DTA_VirtualWidth, 1}, {DTA_VirtualHeight, 1}, {DTA_FlipX, 1}});
	}
	EXPECT_EQ(CenterY, 0);
}

//===========================================================================
// Primitives
//===========================================================================

TEST_F(DrawTest, ClearFillsTheClippedRectangle)
{
	struct Case
	{
		const char *name;
		int left, top, right, bottom;
		int filled; // pixels set
	};
	// Rectangles are clipped to the screen and are empty when right ≤ left or bottom ≤ top. From
	// (630, 390) to (700, 500), 10 x 10 = 100 pixels remain, and from (-5, -5) to (5, 5), 25
	// remain.
	const Case cases[] = {
		{"inside", 10, 10, 20, 15, 50},
		{"over the corner", -5, -5, 5, 5, 25},
		{"right before left", 20, 10, 10, 20, 0},
		{"bottom before top", 10, 20, 20, 10, 0},
		{"beyond the right", 640, 0, 700, 10, 0},
		{"over the bottom right", 630, 390, 700, 500, 100},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		memset(screen->GetBuffer(), 0, size_t(screen->GetPitch()) * 400);
		screen->Clear(c.left, c.top, c.right, c.bottom, 7, 0);
		int filled = 0;
		for (int y = 0; y < 400; y++)
			for (int x = 0; x < 640; x++)
				filled += At(x, y) == 7;
		EXPECT_EQ(filled, c.filled);
	}
}

TEST_F(DrawTest, ClearMatchesColoursThroughACache)
{
	// A palette index of -1 means the ARGB colour is matched. Only the last match is cached, so
	// the new NearestBlack shows up once another colour has been matched in between.
	screen->Clear(0, 0, 1, 1, -1, 0xFFFF0000);
	EXPECT_EQ(At(0, 0), 201);
	screen->Clear(0, 0, 1, 1, -1, 0xFF000000);
	EXPECT_EQ(At(0, 0), 0);
	// The second black is not matched again.
	GPalette.NearestBlack = 5;
	screen->Clear(0, 0, 1, 1, -1, 0xFF000000);
	EXPECT_EQ(At(0, 0), 0);
	screen->Clear(0, 0, 1, 1, -1, 0xFFFFFFFF);
	EXPECT_EQ(At(0, 0), 255);
	screen->Clear(0, 0, 1, 1, -1, 0xFF000000);
	EXPECT_EQ(At(0, 0), 5);
}

TEST_F(DrawTest, TranslucentClearDims)
{
	// A partly transparent colour dims rather than fills, so half red over black becomes 200,
	// while alpha 0 changes nothing.
	screen->Clear(0, 0, 10, 10, -1, 0x80FF0000);
	EXPECT_EQ(At(0, 0), 200);
	EXPECT_EQ(At(9, 9), 200);
	EXPECT_EQ(At(10, 9), 0);
	screen->Clear(20, 0, 30, 10, -1, 0x00FF0000);
	EXPECT_EQ(At(20, 0), 0);
}

TEST_F(DrawTest, DimClipsEveryEdgeAndAmount)
{
	memset(screen->GetBuffer(), 0, size_t(screen->GetPitch()) * 400);
	// The rectangle is clipped to the screen, so starting at (-5, -5) with size 10 only pixels 0
	// to 4 are dimmed.
	screen->Dim(MakePalEntry(0xFFFFFF), 0.5f, -5, -5, 10, 10);
	EXPECT_NEAR(At(0, 0), 128, 8);
	EXPECT_NEAR(At(4, 4), 128, 8);
	EXPECT_EQ(At(5, 5), 0);
	// An amount above 1 dims fully, never past the tables.
	screen->Dim(MakePalEntry(0xFFFFFF), 3.f, 600, 390, 100, 100);
	EXPECT_NEAR(At(639, 399), 255, 8);
	EXPECT_EQ(At(599, 399), 0);
	// A negative amount dims nothing.
	screen->Dim(MakePalEntry(0xFFFFFF), -1.f, 100, 100, 10, 10);
	EXPECT_EQ(At(100, 100), 0);
}

TEST_F(DrawTest, FlatFillAlignsToTheScreenOrigin)
{
	// A 64 x 64 flat whose pixel tells its position: column x, row y is
	// 1 + (x + y) % 200.
	FTestTexture flat("FLAT", TEXUSE_Flat, 64, 64,
	    Pixels(64, 64, [](int x, int y) { return uint8_t(1 + (x + y) % 200); }));
	// The fill covers [10, 100) on both axes, and screen (x, y) shows texel (x mod 64, y mod 64).
	// So (10, 10) is 1 + 20, and (64, 70) is column 0, row 6.
	screen->FlatFill(10, 10, 100, 100, &flat);
	EXPECT_EQ(At(10, 10), 1 + 20);
	EXPECT_EQ(At(64, 70), 1 + 0 + 6);
	EXPECT_EQ(At(99, 99), 1 + 35 + 35);
	EXPECT_EQ(At(9, 50), 0);
	EXPECT_EQ(At(100, 50), 0);
	EXPECT_EQ(At(50, 100), 0);
	// With true the flat starts at the fill's corner. Aligned to the screen, (200, 200) would show
	// texel (8, 8), colour 17, but it shows texel (0, 0).
	screen->FlatFill(200, 200, 210, 210, &flat, true);
	EXPECT_EQ(At(200, 200), 1);
}

TEST_F(DrawTest, Lines)
{
	auto count = [&](int x0, int y0, int x1, int y1) {
		int n = 0;
		for (int y = y0; y <= y1; y++)
			for (int x = x0; x <= x1; x++)
				n += At(x, y) != 0;
		return n;
	};
	// Both ends are included whichever way round they are given, so 5 back to 2 sets 4 pixels.
	screen->DrawLine(5, 3, 2, 3, 255, 0);
	EXPECT_EQ(count(0, 0, 10, 6), 4);
	EXPECT_EQ(At(2, 3), 255);
	EXPECT_EQ(At(5, 3), 255);

	screen->DrawLine(4, 11, 4, 15, 255, 0);
	EXPECT_EQ(count(0, 7, 10, 20), 5);

	screen->DrawLine(20, 20, 25, 25, 255, 0);
	for (int i = 0; i <= 5; i++)
		EXPECT_EQ(At(20 + i, 20 + i), 255);

	// A shallow line sets one or two pixels in each column between its ends.
	screen->DrawLine(100, 100, 110, 103, 255, 0);
	for (int x = 101; x < 110; x++)
	{
		int n = 0;
		for (int y = 98; y < 106; y++)
			n += At(x, y) != 0;
		EXPECT_LE(n, 2) << x;
		EXPECT_GE(n, 1) << x;
	}
	EXPECT_NE(At(100, 100), 0);
	EXPECT_NE(At(110, 103), 0);
	EXPECT_FALSE(screen->IsLocked() && screen->GetBuffer() == nullptr);
}

TEST_F(DrawTest, Blocks)
{
	const uint8_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	// Drawn at (-1, -1), the 3 x 3 block loses its first row and column, so (0, 0) gets the centre
	// 5. At (638, 398) only the top-left 2 x 2 part fits, so (639, 399) also gets 5.
	screen->DrawBlock(-1, -1, 3, 3, block);
	EXPECT_EQ(At(0, 0), 5);
	EXPECT_EQ(At(1, 1), 9);
	screen->DrawBlock(638, 398, 3, 3, block);
	EXPECT_EQ(At(639, 399), 5);
	// A negative height draws nothing.
	screen->DrawBlock(10, 10, 3, -3, block);
	EXPECT_EQ(At(10, 10), 0);

	uint8_t out[4] = {};
	screen->GetBlock(0, 0, 2, 2, out);
	EXPECT_EQ(out[0], 5);
	EXPECT_EQ(out[3], 9);
	// GetBlock does not clip, so a 2-wide read starting at column 639 throws.
	EXPECT_THROW(screen->GetBlock(639, 0, 2, 2, out), CRecoverableError);

	int x = -1, y = 0, w = 3, h = 3;
	const uint8_t *src = block;
	// ClipBox returns false while part of the box is left, moving src past the clipped column and
	// trimming w; it returns true when the box lies wholly outside.
	EXPECT_FALSE(screen->ClipBox(x, y, w, h, src, 3));
	EXPECT_EQ(src, block + 1);
	EXPECT_EQ(w, 2);
	x = 700;
	EXPECT_TRUE(screen->ClipBox(x, y, w, h, src, 3));
}

} // namespace

//===========================================================================
// The record of drawing calls
//===========================================================================

// The program installs no recorder: a canvas other than the screen, which
// no frame ever empties, must not grow with every call drawn into it.
TEST_F(DrawTest, WithoutARecorderCanvasesOnlyDraw)
{
	// RecordDrawCalls is a static switch shared by every canvas, so it is saved and put back.
	const bool saved = DCanvas::RecordDrawCalls;
	DSimpleCanvas *canvas = new DSimpleCanvas(32, 32);
	canvas->Lock();
	auto drawAll = [&] {
		canvas->DrawTexture(&Solid, 0, 0, {});
		canvas->Clear(8, 8, 12, 12, 7, 0);
		canvas->Dim(PalEntry(255, 255, 0, 0), 0.5f, 20, 20, 4, 4);
		canvas->FlatFill(24, 0, 32, 4, &Solid);
	};

	DCanvas::RecordDrawCalls = false;
	for (int i = 0; i < 3; i++)
		drawAll();
	EXPECT_EQ(canvas->DrawCalls.Size(), 0u);
	// The pixels are drawn all the same.
	EXPECT_EQ(canvas->GetBuffer()[10 * canvas->GetPitch() + 10], 7);

	DCanvas::RecordDrawCalls = true;
	drawAll();
	// Each of the four calls is recorded in the order made, the texture first and the flat fill
	// last.
	ASSERT_EQ(canvas->DrawCalls.Size(), 4u);
	EXPECT_EQ(canvas->DrawCalls[0].Kind, DRAWCALL_Texture);
	EXPECT_EQ(canvas->DrawCalls[3].Kind, DRAWCALL_FlatFill);

	canvas->Unlock();
	canvas->Destroy();
	DCanvas::RecordDrawCalls = saved;
}
