/*
 * Holds the shared drawer state, the drawer pointers and the start-up tables, and selects light
 * tables and drawers for each thing drawn. Callers set the dc_, ds_ and dc_wall_ globals, then
 * call through colfunc, spanfunc or the hcolfunc pointers. R_SetPatchStyle maps a render style,
 * alpha, translation and colour to those pointers and to the blend tables. The shaded style swaps
 * basecolormap, so each R_SetPatchStyle call must be followed by R_FinishSetPatchStyle.
 * R_InitShadeMaps must run before the shaded style is used, because that style reads
 * ShadeFakeColormap.
 */
#include "swrenderer/drawers/r_draw.h"

#include <algorithm>
#include <cmath>

#include "console/c_cvars.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/scene/r_main.h"
#include "textures/textures.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, transsouls)
EXTERN_CVAR(Bool, r_drawtrans)

namespace swrenderer
{

namespace drawerargs
{

int dc_x;
int dc_yl;
int dc_yh;
int dc_count;
uint8_t *dc_dest;
uint8_t *dc_destorg;
int dc_pitch;
int dc_iscale;
int dc_texturefrac;
const uint8_t *dc_source;
uint8_t *dc_colormap;
uint8_t *dc_translation;
int dc_color;
uint32_t dc_srccolor;
const uint32_t *dc_srcblend;
const uint32_t *dc_destblend;
double dc_texturemid;

const uint8_t *dc_wall_source[4];
const uint8_t *dc_wall_source2[4];
uint8_t *dc_wall_colormap[4];
uint32_t dc_wall_iscale[4];
uint32_t dc_wall_texturefrac[4];
int dc_wall_sourceheight[4];
int dc_wall_fracbits;

int ds_y;
int ds_x1;
int ds_x2;
const uint8_t *ds_source;
const uint8_t *ds_colormap;
uint32_t ds_xfrac;
uint32_t ds_yfrac;
uint32_t ds_xstep;
uint32_t ds_ystep;
int ds_xbits;
int ds_ybits;
int ds_color;

uint32_t dc_tspans[4][SpanListRecords * 2];
// Both positions start at the head of each buffer column's list.
uint32_t *dc_ctspan[4] = {dc_tspans[0], dc_tspans[1], dc_tspans[2], dc_tspans[3]};
uint32_t *horizspan[4] = {dc_tspans[0], dc_tspans[1], dc_tspans[2], dc_tspans[3]};

} // namespace drawerargs

using namespace drawerargs;

// These match R_InitColumnDrawers, so the pointers are valid before it runs.
void (*colfunc)() = R_DrawColumn;
void (*basecolfunc)() = R_DrawColumn;
void (*fuzzcolfunc)() = R_DrawFuzzColumn;
void (*transcolfunc)() = R_DrawTranslatedColumn;
void (*spanfunc)() = R_DrawSpan;
void (*hcolfunc_pre)() = R_DrawColumnHoriz;
void (*hcolfunc_post1)(int, int, int, int) = rt_map1col;
void (*hcolfunc_post4)(int, int, int) = rt_map4cols;

uint8_t shadetables[16 * 32 * 256];
FDynamicColormap ShadeFakeColormap[16];
uint8_t identitymap[256];
FDynamicColormap identitycolormap;
// Entries 0 to 49 come from the pattern in R_InitFuzzTable; entry 50 is set to 0.
int fuzzoffset[51];
int fuzzpos;
int fuzzviewheight;
int ylookup[MAXHEIGHT];

// Reads only ylookup[1] and the last entry. For pitch 640 these are 640 and (MAXHEIGHT-1)*640.
// While the table is still all zero, a pitch of 0 also returns early, and the zero table is
// already correct for it.
void R_SetupRowLookup(int pitch)
{
	if (ylookup[1] == pitch && ylookup[MAXHEIGHT - 1] == (MAXHEIGHT - 1) * pitch)
		return;
	for (int y = 0; y < MAXHEIGHT; y++)
		ylookup[y] = y * pitch;
}

namespace
{

// basecolormap as R_SetPatchStyle found it.
FDynamicColormap *basecolormapsave;
// The light table of voxel slabs.
uint8_t *slabcolormap;

// The 2D drawing reads the identity map before the renderer starts up.
struct IdentityMapInit
{
	IdentityMapInit()
	{
		for (int i = 0; i < 256; i++)
			identitymap[i] = uint8_t(i);
	}
} InitIdentityMap;

// The light level 0..31 for a light value and a 16.16 shade. In 64 bits, so
// that no value converts outside its type: a NaN light counts as 0, and a
// light far below any real one is held at -32768 before rounding.
int LightLevel(float light, int shade)
{
	// Example: light 1.0 and shade 20<<16 give (1310720 - 65536) >> 16 = 19. Any result is clamped
	// to 0..31, so the caller's offset of 256 * level stays within 32 tables.
	double value = std::isnan(light) ? 0. : std::clamp(double(light), -32768., 24.);
	const int64_t fixedLight = int64_t(std::nearbyint(value * 65536));
	const int64_t level = (int64_t(shade) - fixedLight) >> 16;
	return int(std::clamp<int64_t>(level, 0, 31));
}

// The weight of a factor at a 16.16 alpha.
int FactorWeight(uint8_t factor, int alpha)
{
	// FACTOR_Zero, and any factor not listed, weighs 0.
	switch (factor)
	{
	case FACTOR_One:
		return 0x10000;
	case FACTOR_Src:
		return alpha;
	case FACTOR_InvSrc:
		return 0x10000 - alpha;
	default:
		return 0;
	}
}

struct PatchDrawers
{
	void (*Column)();
	void (*Post1)(int, int, int, int);
	void (*Post4)(int, int, int);
};

// Returns 2, so a style branch can return its result directly as "four-column groups allowed".
int Select(const PatchDrawers &drawers)
{
	colfunc = drawers.Column;
	hcolfunc_post1 = drawers.Post1;
	hcolfunc_post4 = drawers.Post4;
	return 2;
}

// Drawing the style opaque: through the translation when there is one.
int SelectOpaque()
{
	if (dc_translation != nullptr)
		return Select({transcolfunc, rt_tlate1col, rt_tlate4cols});
	return Select({basecolfunc, rt_map1col, rt_map4cols});
}

// The blend drawers by operation: fill, translated, plain.
int SelectBlend(uint8_t op, int src, int dst, bool fill)
{
	const bool translated = dc_translation != nullptr;
	auto pick = [&](const PatchDrawers &filled, const PatchDrawers &tlated, const PatchDrawers &plain) {
		return Select(fill ? filled : translated ? tlated : plain);
	};
	switch (op)
	{
	case FRenderStyle::BLEND_Sub:
		return pick({R_FillSubClampColumn, rt_subclamp1col, rt_subclamp4cols},
		            {R_DrawSubClampTranslatedColumn, rt_tlatesubclamp1col, rt_tlatesubclamp4cols},
		            {R_DrawSubClampColumn, rt_subclamp1col, rt_subclamp4cols});
	case FRenderStyle::BLEND_RevSub:
		// Destination minus a zero source at full destination weight leaves the screen unchanged,
		// so 0 means nothing to draw.
		if (src == 0 && dst == 0x10000)
			return 0;
		return pick({R_FillRevSubClampColumn, rt_revsubclamp1col, rt_revsubclamp4cols},
		            {R_DrawRevSubClampTranslatedColumn, rt_tlaterevsubclamp1col, rt_tlaterevsubclamp4cols},
		            {R_DrawRevSubClampColumn, rt_revsubclamp1col, rt_revsubclamp4cols});
	case FRenderStyle::BLEND_Add:
		// A zero source added to the full destination also leaves the screen unchanged.
		if (src == 0 && dst == 0x10000)
			return 0;
		// Weights that sum past one can overflow a channel, so the clamping drawers are used.
		// Example: One (0x10000) plus InvSrc at alpha 0x4000 (0xC000).
		if (src + dst > 0x10000)
			return pick({R_FillAddClampColumn, rt_addclamp1col, rt_addclamp4cols},
			            {R_DrawAddClampTranslatedColumn, rt_tlateaddclamp1col, rt_tlateaddclamp4cols},
			            {R_DrawAddClampColumn, rt_addclamp1col, rt_addclamp4cols});
		return pick({R_FillAddColumn, rt_add1col, rt_add4cols}, {R_DrawTlatedAddColumn, rt_tlateadd1col, rt_tlateadd4cols},
		            {R_DrawAddColumn, rt_add1col, rt_add4cols});
	// Other blend operations select nothing and draw nothing.
	default:
		return 0;
	}
}

} // namespace

void R_InitColumnDrawers()
{
	colfunc = basecolfunc = R_DrawColumn;
	fuzzcolfunc = R_DrawFuzzColumn;
	transcolfunc = R_DrawTranslatedColumn;
	spanfunc = R_DrawSpan;
	hcolfunc_pre = R_DrawColumnHoriz;
	hcolfunc_post1 = rt_map1col;
	hcolfunc_post4 = rt_map4cols;
}

void R_InitShadeMaps()
{
	for (int k = 0; k < 16; k++)
	{
		// Example: with k = 0, r = 0 and j = 255, the entry is (256 + 8*16*32*257) >> 14 = 64.
		// With j = 0 it is 0.
		const int sixteenths = 16 - k;
		uint8_t *table = shadetables + k * 32 * 256;
		for (int r = 0; r < 32; r++)
			for (int j = 0; j < 256; j++)
				table[r * 256 + j] = uint8_t((256 + 8 * sixteenths * (32 - r) * (j + 2)) >> 14);

		FDynamicColormap &shade = ShadeFakeColormap[k];
		shade.LightMaps = table;
		// A white light and a black fade on a colormap that only carries the shade tables.
		shade.LightColor = MakePalEntry(0xFFFFFFFF);
		shade.FadeColor = MakePalEntry(0);
		shade.Desaturation = -1;
		shade.Next = nullptr;
	}
	// Rebuilt here as well as at program start, so the table is whole again when the renderer
	// initialises.
	for (int i = 0; i < 256; i++)
		identitymap[i] = uint8_t(i);
	identitycolormap.LightMaps = identitymap;
}

void R_InitFuzzTable(int fuzzoff)
{
	static const int8_t pattern[50] = {
		1, -1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, -1, -1, 1, -1, -1, 1,
		1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, 1, 1, -1, 1,
	};
	// Each entry is fuzzoff or -fuzzoff, following the sign in the pattern.
	for (int i = 0; i < 50; i++)
		fuzzoffset[i] = pattern[i] * fuzzoff;
	fuzzoffset[50] = 0;
}

void R_SetColorMapLight(uint8_t *base, float light, int shade)
{
	// Each light level selects one 256-entry table inside the colormap.
	dc_colormap = base + 256 * LightLevel(light, shade);
}

void R_SetColorMapLight(FDynamicColormap *base_colormap, float light, int shade)
{
	R_SetColorMapLight(base_colormap->LightMaps, light, shade);
}

void R_SetDSColorMapLight(uint8_t *base, float light, int shade)
{
	ds_colormap = base + 256 * LightLevel(light, shade);
}

void R_SetDSColorMapLight(FDynamicColormap *base_colormap, float light, int shade)
{
	R_SetDSColorMapLight(base_colormap->LightMaps, light, shade);
}

void R_SetSpanColormap(const uint8_t *colormap)
{
	ds_colormap = colormap;
}

void R_SetTranslationMap(uint8_t *translation)
{
	dc_colormap = translation;
}

void R_SetSpanSource(FTexture *tex)
{
	ds_source = tex->GetPixels();
}

// A texture that is not a power of two in size is drawn as if it were the
// largest power of two that fits.
void R_SetupSpanBits(FTexture *tex)
{
	ds_xbits = tex->WidthBits;
	ds_ybits = tex->HeightBits;
	// A side of no size stays at 0 bits: the drawers shift and mask by the
	// bits, and a negative count would be undefined.
	if (ds_xbits > 0 && (1 << ds_xbits) > tex->Width)
		ds_xbits--;
	if (ds_ybits > 0 && (1 << ds_ybits) > tex->Height)
		ds_ybits--;
}

void R_SetupDrawSlab(uint8_t *colormap)
{
	slabcolormap = colormap;
}

void R_DrawSlab(int dx, int v, int dy, int vi, const uint8_t *vptr, uint8_t *p)
{
	DrawerCommandQueue::QueueCommand<DrawSlabPalCommand>(dx, v, dy, vi, vptr, p, slabcolormap);
}

const uint8_t *R_GetColumn(FTexture *tex, int col)
{
	const int width = tex->Width;
	// Example: width 320 and col -5 give -5 % 320 = -5, so col becomes 315. Power-of-two widths,
	// and a width of 0, pass the column to GetColumn unchanged as unsigned.
	if (col < 0 && width != 0 && (1 << tex->WidthBits) != width)
		col = width + col % width;
	return tex->GetColumn(unsigned(col), nullptr);
}

int R_SetPatchStyle(FRenderStyle style, int alpha, int translation, uint32_t color)
{
	style.CheckFuzz();

	// The shadow style is drawn as a black translucent stencil at alpha 0x5555, about a third.
	if (style.BlendOp == FRenderStyle::BLEND_Shadow)
	{
		style = LegacyRenderStyles[STYLE_TranslucentStencil];
		alpha = 0x5555;
		color = 0;
	}

	// The soul alpha comes from the transsouls cvar and Alpha1 forces full alpha. Any other alpha
	// is held to 0..0x10000, so FactorWeight and the table indexes below stay in range.
	if (style.Flags & STYLEF_SoulTransAlpha)
		alpha = int(float(transsouls) * 65536.f);
	else if (style.Flags & STYLEF_Alpha1)
		alpha = 0x10000;
	else
		alpha = std::clamp(alpha, 0, 0x10000);

	// Translation 0, a missing table, or a disabled table clears the translation; -1 keeps the
	// current one.
	if (translation != -1)
	{
		dc_translation = nullptr;
		if (translation != 0)
		{
			FRemapTable *table = TranslationToTable(translation);
			if (table != nullptr && !table->Disabled)
				dc_translation = table->Remap;
		}
	}
	// Saved before the shaded branch can replace basecolormap.
	basecolormapsave = basecolormap;
	hcolfunc_pre = R_DrawColumnHoriz;

	if (style.BlendOp == FRenderStyle::BLEND_Fuzz)
	{
		// Fuzz has no four-column drawers: the post drawers stay as they are
		// and the caller draws single columns.
		colfunc = fuzzcolfunc;
		return 1;
	}

	// The level is 0..16. Example: alpha 0x8000 gives level 8, which selects ShadeFakeColormap[8],
	// the table for 8 sixteenths. Full alpha gives level 16 and index 0.
	if (style == LegacyRenderStyles[STYLE_Shaded])
	{
		const int level = alpha >> 12;
		if (level == 0)
			return 0;
		Select({R_DrawShadedColumn, rt_shaded1col, rt_shaded4cols});
		const uint8_t *lights = fixedcolormap != nullptr ? fixedcolormap : basecolormap->LightMaps;
		// The colour's top byte goes through the current light table when there is one.
		dc_color = lights != nullptr ? lights[color >> 24] : int(color >> 24);
		basecolormap = &ShadeFakeColormap[16 - level];
		dc_colormap = basecolormap->LightMaps;
		// With no fixed colormap, a fixed light level is an offset into the shade table.
		if (fixedcolormap == nullptr && fixedlightlev >= 0)
			dc_colormap += fixedlightlev;
		return 2;
	}

	const int src = FactorWeight(style.SrcAlpha, alpha);
	const int dst = FactorWeight(style.DestAlpha, alpha);
	const bool fill = (style.Flags & STYLEF_FixedColor) != 0;
	const bool invert = (style.Flags & STYLEF_InvertFill) != 0;

	if (fill)
	{
		// dc_color is the nearest palette entry, looked up by the top five bits of each channel.
		uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
		dc_color = RGB32k.RGB[red >> 3][green >> 3][blue >> 3];
		if (invert)
		{
			red = 255 - red;
			green = 255 - green;
			blue = 255 - blue;
		}
		// a is 0..64. Red goes in bits 20 and up, blue in bits 10 and up and green in the low
		// bits. Example: red 255 at full alpha gives 255 * 64 >> 4 = 1020.
		const uint32_t a = uint32_t(src) >> 10;
		dc_srccolor = (((red * a) >> 4) << 20 | ((blue * a) >> 4) << 10 | ((green * a) >> 4)) & 0x3FEFFBFF;
		hcolfunc_pre = R_FillColumnHoriz;
		dc_colormap = identitymap;
		// With translucency turned off, a fill is drawn as a plain copy of dc_color.
		if (!r_drawtrans)
			return Select({R_FillColumn, rt_copy1col, rt_copy4cols});
	}
	else if (!r_drawtrans)
	{
		return SelectOpaque();
	}

	// A full source added over a zero destination is the same as drawing opaque.
	if (src == 0x10000 && dst == 0 && style.BlendOp == FRenderStyle::BLEND_Add && !invert)
	{
		if (fill)
			return Select({R_FillColumn, rt_copy1col, rt_copy4cols});
		return SelectOpaque();
	}

	// The blend tables are indexed by weights scaled to 0..64.
	if (invert)
	{
		dc_srcblend = Col2RGB8_Inverse[src >> 10];
		dc_destblend = Col2RGB8_LessPrecision[dst >> 10];
	}
	else if (style.BlendOp == FRenderStyle::BLEND_Add && src + dst <= 0x10000)
	{
		dc_srcblend = Col2RGB8[src >> 10];
		dc_destblend = Col2RGB8[dst >> 10];
	}
	else
	{
		dc_srcblend = Col2RGB8_LessPrecision[src >> 10];
		dc_destblend = Col2RGB8_LessPrecision[dst >> 10];
	}
	return SelectBlend(style.BlendOp, src, dst, fill);
}

int R_SetPatchStyle(FRenderStyle style, float alpha, int translation, uint32_t color)
{
	// Held to the int range before the conversion; a NaN draws nothing of
	// its own alpha.
	const double value = std::isnan(alpha) ? 0. : std::clamp(double(alpha) * 65536, -2147483648., 2147483647.);
	return R_SetPatchStyle(style, int(std::nearbyint(value)), translation, color);
}

void R_FinishSetPatchStyle()
{
	// Restores the basecolormap that the last R_SetPatchStyle saved.
	basecolormap = basecolormapsave;
}

bool R_GetTransMaskDrawers(void (**drawCol1)(), void (**drawCol4)())
{
	struct Row
	{
		void (*Column)();
		void (*Col1)();
		void (*Col4)();
	};
	static const Row rows[] = {
		{R_DrawAddColumn, R_DrawWallAddCol1, R_DrawWallAddCol4},
		{R_DrawAddClampColumn, R_DrawWallAddClampCol1, R_DrawWallAddClampCol4},
		{R_DrawSubClampColumn, R_DrawWallSubClampCol1, R_DrawWallSubClampCol4},
		{R_DrawRevSubClampColumn, R_DrawWallRevSubClampCol1, R_DrawWallRevSubClampCol4},
	};
	// Only the four blend column drawers have matching wall drawers; any other colfunc returns
	// false and leaves both outputs untouched.
	for (const Row &row : rows)
	{
		if (colfunc == row.Column)
		{
			*drawCol1 = row.Col1;
			*drawCol4 = row.Col4;
			return true;
		}
	}
	return false;
}

} // namespace swrenderer
