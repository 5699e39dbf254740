#include "swrenderer/drawers/r_draw.h"

#include <algorithm>

#include "swrenderer/scene/r_main.h"
#include "textures/textures.h"
#include "video/v_video.h"

int dc_yl;
int dc_yh;
int dc_count;
uint32_t dc_texturefrac;
const uint8_t *dc_source;
int dc_sourceheight;
int dc_pitch;
int dc_color;
uint32_t dc_srccolor;
const uint32_t *dc_srcblend;
const uint32_t *dc_destblend;

int ds_y;
int ds_x1;
int ds_x2;
uint32_t ds_xfrac;
uint32_t ds_yfrac;
uint32_t ds_xstep;
uint32_t ds_ystep;
int ds_xbits;
int ds_ybits;
const uint8_t *ds_colormap;
const uint8_t *ds_source;

int16_t spanend[MAXHEIGHT];

namespace
{

// The texel of the column at a 16.16 position; rounding at a run's ends may
// step one row outside the texture.
uint8_t Texel(uint32_t frac)
{
	const int row = std::clamp(int32_t(frac) >> 16, 0, dc_sourceheight - 1);
	return dc_source[row];
}

uint8_t Blend(uint32_t fg, uint8_t bg)
{
	uint32_t v = (fg + dc_destblend[bg]) | 0x01F07C1F;
	return RGB32k.All[v & (v >> 15)];
}

template<class Pixel> void DrawRun(Pixel pixel)
{
	uint8_t *dest = dc_destorg + ptrdiff_t(dc_yl) * dc_pitch + dc_x;
	uint32_t frac = dc_texturefrac;
	for (int i = 0; i < dc_count; i++)
	{
		*dest = pixel(frac, *dest);
		dest += dc_pitch;
		frac += uint32_t(dc_iscale);
	}
}

void R_DrawColumn()
{
	DrawRun([](uint32_t frac, uint8_t) { return dc_colormap[Texel(frac)]; });
}

void R_FillColumn()
{
	DrawRun([](uint32_t, uint8_t) { return uint8_t(dc_color); });
}

void R_DrawAddColumn()
{
	DrawRun([](uint32_t frac, uint8_t bg) { return Blend(dc_srcblend[dc_colormap[Texel(frac)]], bg); });
}

void R_FillAddColumn()
{
	DrawRun([](uint32_t, uint8_t bg) { return Blend(dc_srccolor, bg); });
}

bool IsPlainBlend(FRenderStyle style)
{
	return style.BlendOp == FRenderStyle::BLEND_Add && style.SrcAlpha == FACTOR_Src && style.DestAlpha == FACTOR_InvSrc &&
	       (style.Flags & (STYLEF_Shaded | STYLEF_InvertFill | STYLEF_SoulTransAlpha)) == 0;
}

} // namespace

void (*colfunc)() = R_DrawColumn;
void (*hcolfunc_pre)() = R_DrawColumn;

// Normal, translucent and the two stencil styles; every other style is not
// drawn yet and reports nothing visible.
int R_SetPatchStyle(FRenderStyle style, int alpha, int, uint32_t color)
{
	alpha = (style.Flags & STYLEF_Alpha1) ? 0x10000 : std::clamp(alpha, 0, 0x10000);
	if (!IsPlainBlend(style) || alpha == 0)
		return 0;
	const bool fill = (style.Flags & STYLEF_FixedColor) != 0;
	const int level = alpha >> 10;
	if (fill)
	{
		const uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
		dc_color = RGB32k.All[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
		dc_srccolor = (((red * level) >> 4) << 20 | ((blue * level) >> 4) << 10 | ((green * level) >> 4)) & 0x3FEFFBFF;
	}
	if (alpha == 0x10000)
	{
		colfunc = fill ? R_FillColumn : R_DrawColumn;
	}
	else
	{
		dc_srcblend = Col2RGB8[level];
		dc_destblend = Col2RGB8[64 - level];
		colfunc = fill ? R_FillAddColumn : R_DrawAddColumn;
	}
	hcolfunc_pre = colfunc;
	return 2;
}

int R_SetPatchStyle(FRenderStyle style, float alpha, int translation, uint32_t color)
{
	// Kept to a range the conversion holds; the int form clamps to 0..1.
	double value = alpha;
	if (!(value > -2))
		value = -2;
	value = std::min(value, 2.0);
	return R_SetPatchStyle(style, int(value * 65536 + (value < 0 ? -0.5 : 0.5)), translation, color);
}

void R_FinishSetPatchStyle()
{
}

// Batched columns go straight to the screen: the pixels are those of single
// columns.
void rt_initcols(uint8_t *)
{
}

void rt_draw4cols(int)
{
}

void R_SetupSpanBits(FTexture *tex)
{
	ds_xbits = tex->WidthBits;
	ds_ybits = tex->HeightBits;
}

void R_SetSpanColormap(const uint8_t *colormap)
{
	ds_colormap = colormap;
}

void R_SetSpanSource(FTexture *tex)
{
	ds_source = tex->GetPixels();
}

void R_DrawSpan()
{
	uint8_t *dest = dc_destorg + ptrdiff_t(ds_y) * dc_pitch;
	uint32_t xfrac = ds_xfrac, yfrac = ds_yfrac;
	for (int x = ds_x1; x <= ds_x2; x++)
	{
		const uint32_t column = ds_xbits == 0 ? 0 : xfrac >> (32 - ds_xbits);
		const uint32_t row = ds_ybits == 0 ? 0 : yfrac >> (32 - ds_ybits);
		dest[x] = ds_colormap[ds_source[(column << ds_ybits) + row]];
		xfrac += ds_xstep;
		yfrac += ds_ystep;
	}
}
