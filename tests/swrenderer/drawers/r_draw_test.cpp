// The drawer state: start-up tables, the light lookup, the small setters and
// the render style selection.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "support/drawer_canvas.h"
#include "support/texture_builder.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// R_SetPatchStyle reads these three console variables. The tests assign them per case, so the
// fixture below saves them before the cases run and restores them afterwards.
EXTERN_CVAR(Bool, r_drawtrans)
EXTERN_CVAR(Int, r_drawfuzz)
EXTERN_CVAR(Float, transsouls)

namespace
{

using namespace swrenderer;
using namespace swrenderer::drawerargs;

// The indexing used here treats shadetables as 16 tables of 32 levels, each level a row of 256
// palette-sized entries, so entry i of table k at level l sits at (k * 32 + l) * 256 + i.
TEST(DrawerTables, ShadeTablesAndTheirColormaps)
{
	R_InitShadeMaps();
	const uint8_t *table0 = shadetables;
	// At table 0, level 0 the entries read as the index divided by four. The quarter is rounded:
	// 255 / 4 = 63.75 is expected as 64.
	EXPECT_EQ(table0[0], 0);
	EXPECT_EQ(table0[64], 16);
	EXPECT_EQ(table0[128], 32);
	EXPECT_EQ(table0[255], 64);
	// This is offset (15 * 32 + 31) * 256 = 511 * 256, the last row of the whole array. Every
	// entry of that row is expected to be 0.
	const uint8_t *table15level31 = shadetables + (15 * 32 + 31) * 256;
	for (int j = 0; j < 256; j++)
		ASSERT_EQ(table15level31[j], 0) << j;
	// Table 8, level 16: 8 sixteenths at half light.
	EXPECT_EQ(shadetables[(8 * 32 + 16) * 256 + 100], (256 + 8 * 8 * 16 * 102) >> 14);

	// Each fake colormap k must point at the first level of table k. It has white light, black
	// fade, desaturation -1 and no next colormap, so the shaded style can hand it over as
	// basecolormap.
	for (int k = 0; k < 16; k++)
	{
		const FDynamicColormap &shade = ShadeFakeColormap[k];
		EXPECT_EQ(shade.LightMaps, shadetables + k * 32 * 256) << k;
		EXPECT_EQ(PalEntryValue(shade.LightColor), 0xFFFFFFFFu) << k;
		EXPECT_EQ(PalEntryValue(shade.FadeColor), 0u) << k;
		EXPECT_EQ(shade.Desaturation, -1) << k;
		EXPECT_EQ(shade.Next, nullptr) << k;
	}
	// identitymap maps every index to itself, and identitycolormap reads its light maps from that
	// same array.
	for (int i = 0; i < 256; i++)
		ASSERT_EQ(identitymap[i], i);
	EXPECT_EQ(identitycolormap.LightMaps, identitymap);
}

TEST(DrawerTables, FuzzOffsetsAreThePatternTimesThePitch)
{
	// These are the 50 row steps of the fuzz pattern, one row up or down each. R_InitFuzzTable is
	// expected to scale every step by the pitch it is given.
	const int pattern[50] = {
		1, -1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, -1, -1, 1, -1, -1, 1,
		1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, 1, 1, -1, 1};
	R_InitFuzzTable(320);
	for (int i = 0; i < 50; i++)
		EXPECT_EQ(fuzzoffset[i], pattern[i] * 320) << i;
	// The slot after the pattern is expected to hold 0 whatever the pitch.
	EXPECT_EQ(fuzzoffset[50], 0);
	// Calling it again with a new pitch rescales the whole table: entry 1 is -1 * 640.
	R_InitFuzzTable(640);
	EXPECT_EQ(fuzzoffset[1], -640);
	EXPECT_EQ(fuzzoffset[50], 0);
}

TEST(DrawerTables, InitColumnDrawersSelectsThePlainDrawers)
{
	R_InitColumnDrawers();
	// After start-up, the column function and its base are both the plain column drawer. The fuzz
	// and translation slots hold their own drawers, and the horizontal path uses the plain
	// pre-drawer with the map post-drawers.
	EXPECT_EQ(colfunc, R_DrawColumn);
	EXPECT_EQ(basecolfunc, R_DrawColumn);
	EXPECT_EQ(fuzzcolfunc, R_DrawFuzzColumn);
	EXPECT_EQ(transcolfunc, R_DrawTranslatedColumn);
	EXPECT_EQ(spanfunc, R_DrawSpan);
	EXPECT_EQ(hcolfunc_pre, R_DrawColumnHoriz);
	EXPECT_EQ(hcolfunc_post1, rt_map1col);
	EXPECT_EQ(hcolfunc_post4, rt_map4cols);
}

// The level a light value and shade select, read back from the light table
// the setters choose.
TEST(DrawerLight, LevelsFromLightAndShade)
{
	// Each case holds a light value, a shade in 16.16 fixed point, and the level row the setters
	// are expected to pick.
	struct Case
	{
		float Light;
		int Shade;
		int Level;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// The expected level is (Shade - round(Light * 65536)) >> 16, held to 0..31. Light is held at
	// 24 at the top and at -32768 at the bottom, and NaN counts as 0. Worked: {2, 7 << 16} gives
	// (458752 - 131072) >> 16 = 5.
	const Case cases[] = {
		{0, 0, 0},
		{0, 31 << 16, 31},
		{0, 40 << 16, 31},
		{0, (30 << 16) + 0xFFFF, 30},
		{5, 0, 0},                     // a negative difference shifts to 0
		{2, 7 << 16, 5},
		{100, (24 + 5) << 16, 5},      // the light is held at 24
		{inf, (24 + 3) << 16, 3},
		{nan, 3 << 16, 3},             // NaN counts as 0
		{-1e9f, 0, 31},                // held at -32768, far below any shade
		{-1, 0, 1},
		// 65536.5 rounds to the even 65536, 65537.5 to the even 65538.
		{1 + 0x1p-17f, 2 << 16, 1},
		{1 + 3 * 0x1p-17f, (2 << 16) + 1, 0},
		{1 + 3 * 0x1p-17f, (2 << 16) + 2, 1},
	};
	// Static so the 8448-byte table stays off the stack. Only pointer offsets into it are
	// compared; its contents are never read by the test.
	static uint8_t lights[33 * 256];
	FDynamicColormap colormap;
	// The colormap overloads must reach the same buffer through LightMaps. That lets one expected
	// offset serve both forms of each setter.
	colormap.LightMaps = lights;
	// dc_colormap and ds_colormap are globals shared with the other tests, so they go back once
	// the cases have run.
	uint8_t *savedColormap = dc_colormap;
	const uint8_t *savedSpan = ds_colormap;
	for (const Case &c : cases)
	{
		R_SetColorMapLight(lights, c.Light, c.Shade);
		EXPECT_EQ(dc_colormap - lights, 256 * c.Level) << c.Light << " " << c.Shade;
		R_SetDSColorMapLight(lights, c.Light, c.Shade);
		EXPECT_EQ(ds_colormap - lights, 256 * c.Level) << c.Light << " " << c.Shade;
		// Clearing both pointers makes the colormap overloads prove their own result instead of
		// passing on what the raw-table calls left behind.
		dc_colormap = nullptr;
		ds_colormap = nullptr;
		R_SetColorMapLight(&colormap, c.Light, c.Shade);
		EXPECT_EQ(dc_colormap - lights, 256 * c.Level) << c.Light << " " << c.Shade;
		R_SetDSColorMapLight(&colormap, c.Light, c.Shade);
		EXPECT_EQ(ds_colormap - lights, 256 * c.Level) << c.Light << " " << c.Shade;
	}
	dc_colormap = savedColormap;
	ds_colormap = savedSpan;
}

TEST(DrawerSetters, SpanBitsAreThePowerOfTwoThatFits)
{
	struct Case
	{
		int Width, Height, XBits, YBits;
	};
	// The expected bits are those of the largest power of two not above each side: 100 gives 6
	// (64), 65 gives 6, 63 gives 5 and 200 gives 7. A side of 0 or 1 gives 0.
	const Case cases[] = {{64, 64, 6, 6}, {100, 60, 6, 5}, {1, 1, 0, 0}, {128, 200, 7, 7}, {63, 65, 5, 6}, {0, 5, 0, 2}, {5, 0, 2, 0}};
	const int savedX = ds_xbits, savedY = ds_ybits;
	for (const Case &c : cases)
	{
		// Only the size matters, so every texel is 1.
		FTestTexture tex("SPANBITS", 8, c.Width, c.Height, std::vector<uint8_t>(size_t(c.Width) * c.Height, 1));
		R_SetupSpanBits(&tex);
		EXPECT_EQ(ds_xbits, c.XBits) << c.Width << "x" << c.Height;
		EXPECT_EQ(ds_ybits, c.YBits) << c.Width << "x" << c.Height;
	}
	ds_xbits = savedX;
	ds_ybits = savedY;
}

TEST(DrawerSetters, NegativeColumnsWrapIntoTheTexture)
{
	struct Case
	{
		int Width;
		int Column;
		int Fetched;
	};
	// Columns wrap by the texture width into 0..width-1, for widths that are not powers of two
	// too. Worked: width 24, column -25 gives 23, and column 24 gives 0.
	const Case cases[] = {{24, -1, 23}, {24, -25, 23}, {24, -24, 0}, {24, 5, 5}, {24, 24, 0}, {32, -1, 31}, {32, -33, 31}};
	for (const Case &c : cases)
	{
		const int height = 4;
		std::vector<uint8_t> pixels(size_t(c.Width) * height);
		// The pixels are column-major, height bytes per column. So i / height is the column
		// number, and the first byte of the returned column tells which column came back.
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = uint8_t(i / height);
		FTestTexture tex("COLUMNS", 8, c.Width, height, pixels);
		const uint8_t *column = R_GetColumn(&tex, c.Column);
		ASSERT_NE(column, nullptr) << c.Width << " " << c.Column;
		EXPECT_EQ(column[0], c.Fetched) << c.Width << " " << c.Column;
	}
}

TEST(DrawerSetters, SpanAndTranslationMaps)
{
	uint8_t *savedColormap = dc_colormap;
	const uint8_t *savedSpan = ds_colormap, *savedSource = ds_source;
	uint8_t map[256] = {};
	R_SetTranslationMap(map);
	EXPECT_EQ(dc_colormap, map);
	R_SetSpanColormap(map + 1);
	EXPECT_EQ(ds_colormap, map + 1);
	FTestTexture tex("SOURCE", 8, 2, 2, {1, 2, 3, 4});
	R_SetSpanSource(&tex);
	// The span source is expected to be the texture's own pixel buffer, with no copy.
	EXPECT_EQ(ds_source, tex.Pixels.data());
	dc_colormap = savedColormap;
	ds_colormap = savedSpan;
	ds_source = savedSource;
}

// Drawers that mark "left as it was".
void PatchKeptColumn() {}
void PatchKeptPost1(int, int, int, int) {}
void PatchKeptPost4(int, int, int) {}

// Where an expected blend row comes from.
enum PatchBlendTable
{
	// Stands for a null row pointer, the value MarkState leaves in dc_srcblend and dc_destblend.
	// It lets a case say that no blend table was chosen.
	PatchKeptRow,
	PatchNormalRow,
	PatchInverseRow,
	PatchLessRow,
};

// The blend row a case expects, as a table and a row index. Pointer gives the address that
// dc_srcblend or dc_destblend must hold.
struct PatchBlend
{
	PatchBlendTable Table;
	int Row;

	const uint32_t *Pointer() const
	{
		switch (Table)
		{
		case PatchNormalRow:
			return Col2RGB8[Row];
		case PatchInverseRow:
			return Col2RGB8_Inverse[Row];
		case PatchLessRow:
			return Col2RGB8_LessPrecision[Row];
		// PatchKeptRow falls through to here and expects null.
		default:
			return nullptr;
		}
	}
};

// What the translation argument is in a case.
enum PatchTranslation
{
	// Passed to R_SetPatchStyle unchanged, as -1. The translation test expects dc_translation to
	// stay as it was.
	PatchKeep = -1,
	// Passed as 0: no translation, so dc_translation is expected to be null.
	PatchNone = 0,
	PatchActive = 1,
	// A table that exists but has Disabled set, which is expected to give a null translation.
	PatchInactive = 2,
	// A number one past the two pushed tables, naming a table that is not in the list. It is also
	// expected to give a null translation.
	PatchMissing = 3,
};

// Saves and restores everything the selection writes or reads.
class PatchStyleFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		// The brace list must follow the member order of SavedState, since it fills the members by
		// position.
		Saved = {colfunc, hcolfunc_pre, hcolfunc_post1, hcolfunc_post4, dc_translation, dc_colormap,
		         dc_srcblend, dc_destblend, dc_color, dc_srccolor, basecolormap, fixedcolormap, fixedlightlev};
		SavedTrans = *r_drawtrans;
		SavedFuzz = *r_drawfuzz;
		SavedSouls = *transsouls;
		// Resets the drawers and shade maps, which the shaded style test compares against.
		R_InitColumnDrawers();
		R_InitShadeMaps();
		// Every level of the sector lights maps index i to 255 - i, so any light level gives the
		// same answer. For example, 0x80 comes back as 0x7F.
		for (int i = 0; i < 33 * 256; i++)
			SectorLights[i] = uint8_t(255 - i % 256);
		SectorColormap.LightMaps = SectorLights;
		// The fixed lights map i to i ^ 0x55, so a colour looked up through them differs from one
		// looked up through the sector lights.
		for (int i = 0; i < 256; i++)
			FixedLights[i] = uint8_t(i ^ 0x55);

		auto &custom = translationtables[TRANSLATION_Custom];
		SavedTableCount = custom.Size();
		Active = new FRemapTable;
		Inactive = new FRemapTable;
		Inactive->Disabled = 1;
		custom.Push(Active);
		custom.Push(Inactive);
		// A translation number is the table kind in the upper bits and the list index in the low
		// 16. If the list held 3 tables, Active gets index 3 and Inactive index 4.
		ActiveNumber = TRANSLATION_Custom << 16 | int(SavedTableCount);
		InactiveNumber = ActiveNumber + 1;
	}

	void TearDown() override
	{
		auto &custom = translationtables[TRANSLATION_Custom];
		delete Active;
		delete Inactive;
		// Resize shrinks the custom list back to its size before SetUp, dropping the two entries
		// it pushed.
		custom.Resize(SavedTableCount);
		colfunc = Saved.Col;
		hcolfunc_pre = Saved.Pre;
		hcolfunc_post1 = Saved.Post1;
		hcolfunc_post4 = Saved.Post4;
		dc_translation = Saved.Translation;
		dc_colormap = Saved.Colormap;
		dc_srcblend = Saved.Src;
		dc_destblend = Saved.Dest;
		dc_color = Saved.Color;
		dc_srccolor = Saved.SrcColor;
		basecolormap = Saved.Base;
		fixedcolormap = Saved.Fixed;
		fixedlightlev = Saved.LightLev;
		// The console variables go back last, after every drawer global.
		r_drawtrans = SavedTrans;
		r_drawfuzz = SavedFuzz;
		transsouls = SavedSouls;
	}

	// Turns a case's PatchTranslation into the integer argument that R_SetPatchStyle receives.
	int TranslationArgument(PatchTranslation translation) const
	{
		switch (translation)
		{
		case PatchActive:
			return ActiveNumber;
		case PatchInactive:
			return InactiveNumber;
		case PatchMissing:
			return ActiveNumber + 2;
		default:
			// PatchKeep and PatchNone pass through as -1 and 0.
			return int(translation);
		}
	}

	// Every output set to a mark, so that what stays is seen to stay.
	void MarkState()
	{
		// Every value set here is one that no case expects R_SetPatchStyle to produce, except for
		// outputs the case says are kept. A changed output therefore always shows up.
		colfunc = hcolfunc_pre = PatchKeptColumn;
		hcolfunc_post1 = PatchKeptPost1;
		hcolfunc_post4 = PatchKeptPost4;
		dc_translation = PriorTranslation;
		dc_colormap = PriorColormap;
		dc_srcblend = dc_destblend = nullptr;
		dc_color = -7;
		dc_srccolor = 0xDEADBEEF;
		// Points at the fixture's sector colormap, so a style that replaces basecolormap is
		// caught.
		basecolormap = &SectorColormap;
		// With no fixed colormap and a fixed light of -1, light comes only from basecolormap.
		fixedcolormap = nullptr;
		fixedlightlev = -1;
	}

	// One slot for each global that SetUp saves and TearDown restores.
	struct SavedState
	{
		void (*Col)();
		void (*Pre)();
		void (*Post1)(int, int, int, int);
		void (*Post4)(int, int, int);
		uint8_t *Translation;
		uint8_t *Colormap;
		const uint32_t *Src;
		const uint32_t *Dest;
		int Color;
		uint32_t SrcColor;
		FDynamicColormap *Base;
		uint8_t *Fixed;
		int LightLev;
	} Saved;
	bool SavedTrans = true;
	int SavedFuzz = 1;
	float SavedSouls = 0.75f;
	unsigned SavedTableCount = 0;
	FRemapTable *Active = nullptr;
	FRemapTable *Inactive = nullptr;
	int ActiveNumber = 0, InactiveNumber = 0;

	DrawerCanvas Canvas{64, 64, 64};
	// 33 levels of 256, filled by SetUp and read through SectorColormap.
	uint8_t SectorLights[33 * 256];
	FDynamicColormap SectorColormap;
	uint8_t FixedLights[256];
	uint8_t PriorTranslation[256] = {};
	uint8_t PriorColormap[256] = {};
};

TEST_F(PatchStyleFixture, SelectsDrawersForEveryStyle)
{
	using S = FRenderStyle;
	const FRenderStyle none = STYLE_None, normal = STYLE_Normal, fuzzy = STYLE_Fuzzy, soul = STYLE_SoulTrans,
	                   optfuzzy = STYLE_OptFuzzy, stencil = STYLE_Stencil, translucent = STYLE_Translucent,
	                   add = STYLE_Add, tstencil = STYLE_TranslucentStencil,
	                   shadow = STYLE_Shadow, subtract = STYLE_Subtract, addstencil = STYLE_AddStencil;
	// Styles built by hand to reach flag combinations that no named style covers: fixed-colour
	// subtraction, the inverse fill and the inverse overlay.
	const FRenderStyle sub(S::BLEND_Sub, FACTOR_Src, FACTOR_One, 0), subfill(S::BLEND_Sub, FACTOR_Src, FACTOR_One, STYLEF_FixedColor),
	    revsubfill(S::BLEND_RevSub, FACTOR_Src, FACTOR_One, STYLEF_FixedColor),
	    inverted(S::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_InvertFill),
	    invertedOpaque(S::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_InvertFill | STYLEF_Alpha1),
	    invertedFill(S::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_InvertFill | STYLEF_FixedColor),
	    overlay(S::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_InvertOverlay);

	// RGB32k is indexed by 5 bits per channel. 0xFF8040 becomes [31][16][8], the palette index
	// that the stencil cases expect in dc_color.
	const uint8_t orange = RGB32k.RGB[0xFF >> 3][0x80 >> 3][0x40 >> 3];
	const uint8_t black = RGB32k.RGB[0][0][0];
	// A marker meaning "left at the MarkState value". None of the expected colour values is
	// negative, so it cannot clash with a real one.
	const int64_t kept = -1;

	// Each case holds the inputs to R_SetPatchStyle and the cvar values. Then come the expected
	// return value, the four drawers, the two blend rows, and dc_color and dc_srccolor.
	struct Case
	{
		const char *Name;
		FRenderStyle Style;
		int Alpha;
		PatchTranslation Translation;
		uint32_t Color;
		bool Trans;
		int Fuzz;
		int Result;
		void (*Col)();
		void (*Pre)();
		void (*Post1)(int, int, int, int);
		void (*Post4)(int, int, int);
		PatchBlend Src;
		PatchBlend Dest;
		int64_t Color_;
		int64_t SrcColor;
	};
	const PatchBlend keptRow{PatchKeptRow, 0};
	// Blend rows are alpha >> 10. 0x8000 gives 32 with a destination row of (0x10000 - 0x8000) >>
	// 10 = 32, and 0x4000 gives 16 and 48. The clamping add and subtract styles expect a full
	// destination row of 64. The fuzz cvar picks the optional-fuzz path: 0 gives translucency, 2
	// gives shadow, and other values give fuzz.
	const Case cases[] = {
		{"fuzz", fuzzy, 0x8000, PatchNone, 0, true, 1, 1, R_DrawFuzzColumn, R_DrawColumnHoriz, PatchKeptPost1,
		 PatchKeptPost4, keptRow, keptRow, kept, kept},
		{"optional fuzz as fuzz", optfuzzy, 0x8000, PatchNone, 0, true, 1, 1, R_DrawFuzzColumn, R_DrawColumnHoriz,
		 PatchKeptPost1, PatchKeptPost4, keptRow, keptRow, kept, kept},
		{"optional fuzz, other value", optfuzzy, 0x8000, PatchNone, 0, true, 5, 1, R_DrawFuzzColumn, R_DrawColumnHoriz,
		 PatchKeptPost1, PatchKeptPost4, keptRow, keptRow, kept, kept},
		{"optional fuzz translucent", optfuzzy, 0x8000, PatchNone, 0, true, 0, 2, R_DrawAddColumn, R_DrawColumnHoriz,
		 rt_add1col, rt_add4cols, {PatchNormalRow, 32}, {PatchNormalRow, 32}, kept, kept},
		{"normal", normal, 0, PatchNone, 0, true, 1, 2, R_DrawColumn, R_DrawColumnHoriz, rt_map1col, rt_map4cols,
		 keptRow, keptRow, kept, kept},
		{"normal translated", normal, 0x10000, PatchActive, 0, true, 1, 2, R_DrawTranslatedColumn, R_DrawColumnHoriz,
		 rt_tlate1col, rt_tlate4cols, keptRow, keptRow, kept, kept},
		{"translucent", translucent, 0x8000, PatchNone, 0, true, 1, 2, R_DrawAddColumn, R_DrawColumnHoriz, rt_add1col,
		 rt_add4cols, {PatchNormalRow, 32}, {PatchNormalRow, 32}, kept, kept},
		{"translucent translated", translucent, 0x4000, PatchActive, 0, true, 1, 2, R_DrawTlatedAddColumn,
		 R_DrawColumnHoriz, rt_tlateadd1col, rt_tlateadd4cols, {PatchNormalRow, 16}, {PatchNormalRow, 48}, kept, kept},
		{"translucent without translucency", translucent, 0x8000, PatchNone, 0, false, 1, 2, R_DrawColumn,
		 R_DrawColumnHoriz, rt_map1col, rt_map4cols, keptRow, keptRow, kept, kept},
		{"translucent translated without translucency", translucent, 0x8000, PatchActive, 0, false, 1, 2,
		 R_DrawTranslatedColumn, R_DrawColumnHoriz, rt_tlate1col, rt_tlate4cols, keptRow, keptRow, kept, kept},
		{"translucent at alpha 0", translucent, 0, PatchNone, 0, true, 1, 0, PatchKeptColumn, R_DrawColumnHoriz,
		 PatchKeptPost1, PatchKeptPost4, {PatchNormalRow, 0}, {PatchNormalRow, 64}, kept, kept},
		{"alpha above 1 is clamped", translucent, 0x30000, PatchNone, 0, true, 1, 2, R_DrawColumn, R_DrawColumnHoriz,
		 rt_map1col, rt_map4cols, keptRow, keptRow, kept, kept},
		{"add", add, 0x8000, PatchNone, 0, true, 1, 2, R_DrawAddClampColumn, R_DrawColumnHoriz, rt_addclamp1col,
		 rt_addclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, kept, kept},
		{"add translated", add, 0x8000, PatchActive, 0, true, 1, 2, R_DrawAddClampTranslatedColumn, R_DrawColumnHoriz,
		 rt_tlateaddclamp1col, rt_tlateaddclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, kept, kept},
		{"add at alpha 0", add, 0, PatchNone, 0, true, 1, 0, PatchKeptColumn, R_DrawColumnHoriz, PatchKeptPost1,
		 PatchKeptPost4, {PatchNormalRow, 0}, {PatchNormalRow, 64}, kept, kept},
		{"stencil", stencil, 0x1234, PatchNone, 0xFF8040, true, 1, 2, R_FillColumn, R_FillColumnHoriz, rt_copy1col,
		 rt_copy4cols, keptRow, keptRow, orange, 0x3FC40200},
		{"stencil without translucency", stencil, 0, PatchNone, 0xFF8040, false, 1, 2, R_FillColumn, R_FillColumnHoriz,
		 rt_copy1col, rt_copy4cols, keptRow, keptRow, orange, 0x3FC40200},
		{"translucent stencil", tstencil, 0x8000, PatchNone, 0xFF8040, true, 1, 2, R_FillAddColumn, R_FillColumnHoriz,
		 rt_add1col, rt_add4cols, {PatchNormalRow, 32}, {PatchNormalRow, 32}, orange,
		 int64_t((510 << 20 | 128 << 10 | 256) & 0x3FEFFBFF)},
		{"translucent stencil without translucency", tstencil, 0x8000, PatchNone, 0xFF8040, false, 1, 2, R_FillColumn,
		 R_FillColumnHoriz, rt_copy1col, rt_copy4cols, keptRow, keptRow, orange,
		 int64_t((510 << 20 | 128 << 10 | 256) & 0x3FEFFBFF)},
		{"add stencil", addstencil, 0x8000, PatchNone, 0xFF8040, true, 1, 2, R_FillAddClampColumn, R_FillColumnHoriz,
		 rt_addclamp1col, rt_addclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, orange,
		 int64_t((510 << 20 | 128 << 10 | 256) & 0x3FEFFBFF)},
		{"subtract", subtract, 0x8000, PatchNone, 0, true, 1, 2, R_DrawRevSubClampColumn, R_DrawColumnHoriz,
		 rt_revsubclamp1col, rt_revsubclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, kept, kept},
		{"subtract translated", subtract, 0x8000, PatchActive, 0, true, 1, 2, R_DrawRevSubClampTranslatedColumn,
		 R_DrawColumnHoriz, rt_tlaterevsubclamp1col, rt_tlaterevsubclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64},
		 kept, kept},
		{"subtract fill", revsubfill, 0x8000, PatchActive, 0, true, 1, 2, R_FillRevSubClampColumn, R_FillColumnHoriz,
		 rt_revsubclamp1col, rt_revsubclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, black, 0},
		{"subtract at alpha 0", subtract, 0, PatchNone, 0, true, 1, 0, PatchKeptColumn, R_DrawColumnHoriz,
		 PatchKeptPost1, PatchKeptPost4, {PatchLessRow, 0}, {PatchLessRow, 64}, kept, kept},
		{"source minus screen, invisible", sub, 0, PatchNone, 0, true, 1, 2, R_DrawSubClampColumn, R_DrawColumnHoriz,
		 rt_subclamp1col, rt_subclamp4cols, {PatchLessRow, 0}, {PatchLessRow, 64}, kept, kept},
		{"source minus screen translated", sub, 0x8000, PatchActive, 0, true, 1, 2, R_DrawSubClampTranslatedColumn,
		 R_DrawColumnHoriz, rt_tlatesubclamp1col, rt_tlatesubclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, kept,
		 kept},
		{"source minus screen fill", subfill, 0x8000, PatchActive, 0, true, 1, 2, R_FillSubClampColumn,
		 R_FillColumnHoriz, rt_subclamp1col, rt_subclamp4cols, {PatchLessRow, 32}, {PatchLessRow, 64}, black, 0},
		{"shadow", shadow, 0x10000, PatchNone, 0xFFFFFF, true, 1, 2, R_FillAddColumn, R_FillColumnHoriz, rt_add1col,
		 rt_add4cols, {PatchNormalRow, 0x5555 >> 10}, {PatchNormalRow, 0xAAAB >> 10}, black, 0},
		{"optional fuzz as shadow", optfuzzy, 0x10000, PatchNone, 0xFFFFFF, true, 2, 2, R_FillAddColumn,
		 R_FillColumnHoriz, rt_add1col, rt_add4cols, {PatchNormalRow, 21}, {PatchNormalRow, 42}, black, 0},
		{"shadow without translucency", shadow, 0x10000, PatchNone, 0xFFFFFF, false, 1, 2, R_FillColumn,
		 R_FillColumnHoriz, rt_copy1col, rt_copy4cols, keptRow, keptRow, black, 0},
		{"inverted", inverted, 0x8000, PatchNone, 0, true, 1, 2, R_DrawAddColumn, R_DrawColumnHoriz, rt_add1col,
		 rt_add4cols, {PatchInverseRow, 32}, {PatchLessRow, 32}, kept, kept},
		{"inverted opaque", invertedOpaque, 0, PatchNone, 0, true, 1, 2, R_DrawAddColumn, R_DrawColumnHoriz,
		 rt_add1col, rt_add4cols, {PatchInverseRow, 64}, {PatchLessRow, 0}, kept, kept},
		{"inverted fill", invertedFill, 0x8000, PatchNone, 0xFF8040, true, 1, 2, R_FillAddColumn, R_FillColumnHoriz,
		 rt_add1col, rt_add4cols, {PatchInverseRow, 32}, {PatchLessRow, 32}, orange, 0x5F8FE},
		{"inverted overlay is ignored", overlay, 0x8000, PatchNone, 0, true, 1, 2, R_DrawAddColumn, R_DrawColumnHoriz,
		 rt_add1col, rt_add4cols, {PatchNormalRow, 32}, {PatchNormalRow, 32}, kept, kept},
		{"soul translucency", soul, 0x1000, PatchNone, 0, true, 1, 2, R_DrawAddColumn, R_DrawColumnHoriz, rt_add1col,
		 rt_add4cols, {PatchNormalRow, 48}, {PatchNormalRow, 16}, kept, kept},
		{"no blend", none, 0x10000, PatchNone, 0, true, 1, 0, PatchKeptColumn, R_DrawColumnHoriz, PatchKeptPost1,
		 PatchKeptPost4, {PatchLessRow, 0}, {PatchLessRow, 0}, kept, kept},
	};
	for (const Case &c : cases)
	{
		MarkState();
		// Every case sets both cvars, and transsouls is fixed at 0.75. The soul case then expects
		// 0xC000, that is rows 48 and 16, whatever the alpha argument.
		r_drawtrans = c.Trans;
		r_drawfuzz = c.Fuzz;
		transsouls = 0.75f;
		const int result = R_SetPatchStyle(c.Style, c.Alpha, TranslationArgument(c.Translation), c.Color);
		EXPECT_EQ(result, c.Result) << c.Name;
		EXPECT_EQ(colfunc, c.Col) << c.Name;
		EXPECT_EQ(hcolfunc_pre, c.Pre) << c.Name;
		EXPECT_EQ(hcolfunc_post1, c.Post1) << c.Name;
		EXPECT_EQ(hcolfunc_post4, c.Post4) << c.Name;
		EXPECT_EQ(dc_srcblend, c.Src.Pointer()) << c.Name;
		EXPECT_EQ(dc_destblend, c.Dest.Pointer()) << c.Name;
		// The kept marker maps back to the marks that MarkState wrote.
		EXPECT_EQ(dc_color, c.Color_ == kept ? -7 : int(c.Color_)) << c.Name;
		EXPECT_EQ(dc_srccolor, c.SrcColor == kept ? 0xDEADBEEF : uint32_t(c.SrcColor)) << c.Name;
		// Only an active translation is expected to install its Remap. None, disabled and missing
		// numbers all give null.
		EXPECT_EQ(dc_translation, c.Translation == PatchActive ? Active->Remap : nullptr) << c.Name;
		// The fill styles, recognised by their fill pre-drawer, are expected to put identitymap in
		// dc_colormap. Every other style leaves the prior colormap alone.
		EXPECT_EQ(dc_colormap, c.Pre == R_FillColumnHoriz ? identitymap : PriorColormap) << c.Name;
		// No style in this table is expected to touch basecolormap.
		EXPECT_EQ(basecolormap, &SectorColormap) << c.Name;
	}
}

TEST_F(PatchStyleFixture, TranslationArguments)
{
	struct Case
	{
		PatchTranslation Translation;
		bool Kept;
		bool Active;
	};
	const Case cases[] = {
		{PatchKeep, true, false}, {PatchNone, false, false}, {PatchActive, false, true},
		{PatchInactive, false, false}, {PatchMissing, false, false},
	};
	for (const Case &c : cases)
	{
		MarkState();
		// The normal style at full alpha returns 2 for every translation argument, so only
		// dc_translation tells the cases apart.
		EXPECT_EQ(R_SetPatchStyle(STYLE_Normal, 0x10000, TranslationArgument(c.Translation), 0), 2);
		const uint8_t *expected = c.Kept ? PriorTranslation : c.Active ? Active->Remap : nullptr;
		EXPECT_EQ(dc_translation, expected) << int(c.Translation);
	}
}

TEST_F(PatchStyleFixture, ShadedStylesUseTheShadeColormaps)
{
	struct Case
	{
		const char *Name;
		int Alpha;
		bool Fixed;
		int LightLev;
		int Result;
		int Table;
		int Offset;
	};
	// The expected table is 16 - (alpha >> 12): 0x10000 gives 0, 0x1000 gives 15 and 0x8000 gives
	// 8. Below 0x1000 the call returns 0. The fixed light level is added to the colormap offset
	// only when there is no fixed colormap.
	const Case cases[] = {
		{"below a sixteenth", 0x0FFF, false, -1, 0, -1, 0},
		{"whole", 0x10000, false, -1, 2, 0, 0},
		{"one sixteenth", 0x1000, false, -1, 2, 15, 0},
		{"half with a fixed light", 0x8000, false, 512, 2, 8, 512},
		{"half with a fixed colormap", 0x8000, true, 512, 2, 8, 0},
	};
	for (const Case &c : cases)
	{
		MarkState();
		fixedcolormap = c.Fixed ? FixedLights : nullptr;
		fixedlightlev = c.LightLev;
		// The colour's top byte, 0x80, is the part that the check of dc_color reads back.
		const int result = R_SetPatchStyle(STYLE_Shaded, c.Alpha, 0, 0x80FFFFFF);
		EXPECT_EQ(result, c.Result) << c.Name;
		// A rejected call must leave basecolormap and the column drawer at their marks.
		if (c.Result == 0)
		{
			EXPECT_EQ(basecolormap, &SectorColormap) << c.Name;
			EXPECT_EQ(colfunc, PatchKeptColumn) << c.Name;
			continue;
		}
		EXPECT_EQ(colfunc, R_DrawShadedColumn) << c.Name;
		EXPECT_EQ(hcolfunc_pre, R_DrawColumnHoriz) << c.Name;
		EXPECT_EQ(hcolfunc_post1, rt_shaded1col) << c.Name;
		EXPECT_EQ(hcolfunc_post4, rt_shaded4cols) << c.Name;
		EXPECT_EQ(basecolormap, &ShadeFakeColormap[c.Table]) << c.Name;
		EXPECT_EQ(dc_colormap, shadetables + c.Table * 32 * 256 + c.Offset) << c.Name;
		// The colour's top byte through the fixed or the sector's lights.
		EXPECT_EQ(dc_color, c.Fixed ? (0x80 ^ 0x55) : 255 - 0x80) << c.Name;

		// Only the base colormap goes back.
		R_FinishSetPatchStyle();
		EXPECT_EQ(basecolormap, &SectorColormap) << c.Name;
		EXPECT_EQ(colfunc, R_DrawShadedColumn) << c.Name;
	}
}

TEST_F(PatchStyleFixture, SoulAlphaIsTruncatedAndFloatAlphaRoundsToEven)
{
	// 20479.5 / 65536: truncated to 20479, row 19; rounded it would be 20.
	MarkState();
	// 40959 * 2^-17 is 20479.5 / 65536.
	transsouls = 40959 * 0x1p-17f;
	EXPECT_EQ(R_SetPatchStyle(STYLE_SoulTrans, 0, 0, 0), 2);
	EXPECT_EQ(dc_srcblend, Col2RGB8[19]);
	// The destination row is (65536 - 20479) >> 10 = 45057 >> 10 = 44.
	EXPECT_EQ(dc_destblend, Col2RGB8[(0x10000 - 20479) >> 10]);

	transsouls = 0.5f;
	EXPECT_EQ(R_SetPatchStyle(STYLE_SoulTrans, 0, 0, 0), 2);
	// 0.5 is exactly 0x8000, which gives row 32.
	EXPECT_EQ(dc_srcblend, Col2RGB8[32]);

	struct Case
	{
		float Alpha;
		int Result;
		int Row;
	};
	// 0.5 and 2.5 sixty-five-thousandths go to the even 0 and 2; 1.5 to 2.
	const Case cases[] = {{0.5f / 65536, 0, 0}, {1.5f / 65536, 2, 0}, {2.5f / 65536, 2, 0}, {0.5f, 2, 32},
	                      {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1e30f, 2, -1}};
	for (const Case &c : cases)
	{
		MarkState();
		EXPECT_EQ(R_SetPatchStyle(STYLE_Translucent, c.Alpha, 0, 0), c.Result) << c.Alpha;
		// A row is checked only when the call drew and the case names a row.
		if (c.Result == 2 && c.Row >= 0)
		{
			EXPECT_EQ(dc_srcblend, Col2RGB8[c.Row]) << c.Alpha;
		}
	}
}

TEST_F(PatchStyleFixture, TransMaskDrawersForTheTranslucentColumnDrawers)
{
	struct Case
	{
		void (*Column)();
		void (*Col1)();
		void (*Col4)();
	};
	// Each translucent column drawer that has wall counterparts, with the one-column and
	// four-column drawers it is expected to yield.
	const Case matching[] = {
		{R_DrawAddColumn, R_DrawWallAddCol1, R_DrawWallAddCol4},
		{R_DrawAddClampColumn, R_DrawWallAddClampCol1, R_DrawWallAddClampCol4},
		{R_DrawSubClampColumn, R_DrawWallSubClampCol1, R_DrawWallSubClampCol4},
		{R_DrawRevSubClampColumn, R_DrawWallRevSubClampCol1, R_DrawWallRevSubClampCol4},
	};
	for (const Case &c : matching)
	{
		colfunc = c.Column;
		void (*col1)() = nullptr;
		void (*col4)() = nullptr;
		EXPECT_TRUE(R_GetTransMaskDrawers(&col1, &col4));
		EXPECT_EQ(col1, c.Col1);
		EXPECT_EQ(col4, c.Col4);
	}
	// For every other column drawer the call returns false. It must then leave both outputs as
	// they were given.
	for (void (*column)() : {R_DrawColumn, R_DrawTranslatedColumn, R_FillColumn, R_DrawShadedColumn,
	                         R_DrawFuzzColumn, R_DrawTlatedAddColumn, R_FillAddColumn})
	{
		colfunc = column;
		void (*col1)() = PatchKeptColumn;
		void (*col4)() = PatchKeptColumn;
		EXPECT_FALSE(R_GetTransMaskDrawers(&col1, &col4));
		EXPECT_EQ(col1, PatchKeptColumn);
		EXPECT_EQ(col4, PatchKeptColumn);
	}
}

// The styles the 2D drawing reaches draw their pixels through the column
// drawers they select.
TEST_F(PatchStyleFixture, SelectedColumnDrawersPaint)
{
	r_drawtrans = true;
	const uint8_t red = DrawerCanvas::FormulaIndex(255, 0, 0);
	const uint8_t blue = DrawerCanvas::FormulaIndex(0, 0, 255);
	// 16 red texels, more than the 8 rows read at one texel per row.
	std::vector<uint8_t> texels(16, red);
	// A blue background, so that any painted pixel stands out.
	Canvas.Fill(blue);

	struct Case
	{
		const char *Name;
		FRenderStyle Style;
		int Alpha;
		uint32_t Color;
		int Column;
	};
	// The columns are two apart, so column 3 between two painted columns must stay blue.
	const Case cases[] = {
		{"normal", STYLE_Normal, 0x10000, 0, 2},
		{"translucent", STYLE_Translucent, 0x8000, 0, 4},
		{"stencil", STYLE_Stencil, 0x10000, 0x00FF00, 6},
		{"translucent stencil", STYLE_TranslucentStencil, 0x8000, 0x00FF00, 8},
	};
	for (const Case &c : cases)
	{
		// Reset before each call because non-fill styles keep the prior colormap. The identity map
		// lets texels reach the drawer unchanged.
		dc_colormap = identitymap;
		ASSERT_EQ(R_SetPatchStyle(c.Style, c.Alpha, 0, c.Color), 2) << c.Name;
		// 8 rows from row 4 to row 11, at one texel per row (0x10000), starting at texel 0.
		dc_x = c.Column;
		dc_yl = 4;
		dc_yh = 11;
		dc_count = 8;
		dc_iscale = 0x10000;
		dc_texturefrac = 0;
		dc_source = texels.data();
		// The drawers write through dc_destorg and ylookup. Their results are read back from the
		// fixture's canvas.
		dc_dest = dc_destorg + ylookup[dc_yl] + dc_x;
		colfunc();
	}
	Canvas.SavePng("styles");

	// Half red over blue must keep a good share of both channels.
	const PalEntry blended = GPalette.Colors[Canvas.At(4, 5)];
	EXPECT_GT(blended.r, 64);
	EXPECT_GT(blended.b, 64);
	// The half-strength green stencil over blue must keep both green and blue.
	const PalEntry greenish = GPalette.Colors[Canvas.At(8, 5)];
	EXPECT_GT(greenish.g, 64);
	EXPECT_GT(greenish.b, 64);
	// The opaque columns must be exactly red or green inside rows 4 to 11. The blended column
	// differs from blue only there, and column 3 is never touched.
	for (int y = 0; y < 64; y++)
	{
		const bool inside = y >= 4 && y <= 11;
		EXPECT_EQ(Canvas.At(2, y), inside ? red : blue) << y;
		EXPECT_EQ(Canvas.At(6, y), inside ? DrawerCanvas::FormulaIndex(0, 255, 0) : blue) << y;
		EXPECT_EQ(Canvas.At(4, y) != blue, inside) << y;
		EXPECT_EQ(Canvas.At(3, y), blue) << y;
	}
}

} // namespace
