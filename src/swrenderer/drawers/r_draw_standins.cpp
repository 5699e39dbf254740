// Least front ends of the drawers. The column drawers the 2D drawing reaches
// (plain, fill, translated and their additive forms) draw their column at
// once from the row range, and the four-column path draws each column as it
// comes; the translucent wall front ends submit their commands; every other
// front end draws nothing yet.

#include <algorithm>

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "video/v_video.h"

namespace swrenderer
{

using namespace drawerargs;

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
	uint32_t frac = uint32_t(dc_texturefrac);
	for (int i = 0; i < dc_count; i++)
	{
		*dest = pixel(frac, *dest);
		dest += dc_pitch;
		frac += uint32_t(dc_iscale);
	}
}

uint8_t Translated(uint32_t frac)
{
	return dc_colormap[dc_translation[Texel(frac)]];
}

} // namespace

void R_DrawColumn()
{
	DrawRun([](uint32_t frac, uint8_t) { return dc_colormap[Texel(frac)]; });
}

void R_DrawTranslatedColumn()
{
	DrawRun([](uint32_t frac, uint8_t) { return Translated(frac); });
}

void R_FillColumn()
{
	DrawRun([](uint32_t, uint8_t) { return uint8_t(dc_color); });
}

void R_DrawAddColumn()
{
	DrawRun([](uint32_t frac, uint8_t bg) { return Blend(dc_srcblend[dc_colormap[Texel(frac)]], bg); });
}

void R_DrawTlatedAddColumn()
{
	DrawRun([](uint32_t frac, uint8_t bg) { return Blend(dc_srcblend[Translated(frac)], bg); });
}

void R_FillAddColumn()
{
	DrawRun([](uint32_t, uint8_t bg) { return Blend(dc_srccolor, bg); });
}

void R_DrawShadedColumn() {}
void R_DrawAddClampColumn() {}
void R_DrawAddClampTranslatedColumn() {}
void R_DrawSubClampColumn() {}
void R_DrawSubClampTranslatedColumn() {}
void R_DrawRevSubClampColumn() {}
void R_DrawRevSubClampTranslatedColumn() {}
void R_FillAddClampColumn() {}
void R_FillSubClampColumn() {}
void R_FillRevSubClampColumn() {}
void R_DrawFuzzColumn() {}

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

// The translucent wall front ends: only the scene reaches them, through
// R_GetTransMaskDrawers, with the wall state set.
void R_DrawWallAddCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallAdd1PalCommand>();
}

void R_DrawWallAddCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallAdd4PalCommand>();
}

void R_DrawWallAddClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallAddClamp1PalCommand>();
}

void R_DrawWallAddClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallAddClamp4PalCommand>();
}

void R_DrawWallSubClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallSubClamp1PalCommand>();
}

void R_DrawWallSubClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallSubClamp4PalCommand>();
}

void R_DrawWallRevSubClampCol1()
{
	DrawerCommandQueue::QueueCommand<DrawWallRevSubClamp1PalCommand>();
}

void R_DrawWallRevSubClampCol4()
{
	DrawerCommandQueue::QueueCommand<DrawWallRevSubClamp4PalCommand>();
}

// The group's columns are already on screen: the buffer fillers draw each
// column with the selected column drawer as it comes.
void rt_initcols(uint8_t *) {}
void rt_draw4cols(int) {}

void R_DrawColumnHoriz()
{
	colfunc();
}

void R_FillColumnHoriz()
{
	colfunc();
}

void rt_copy1col(int, int, int, int) {}
void rt_copy4cols(int, int, int) {}
void rt_map1col(int, int, int, int) {}
void rt_map4cols(int, int, int) {}
void rt_shaded1col(int, int, int, int) {}
void rt_shaded4cols(int, int, int) {}
void rt_add1col(int, int, int, int) {}
void rt_add4cols(int, int, int) {}
void rt_addclamp1col(int, int, int, int) {}
void rt_addclamp4cols(int, int, int) {}
void rt_subclamp1col(int, int, int, int) {}
void rt_subclamp4cols(int, int, int) {}
void rt_revsubclamp1col(int, int, int, int) {}
void rt_revsubclamp4cols(int, int, int) {}
void rt_tlate1col(int, int, int, int) {}
void rt_tlate4cols(int, int, int) {}
void rt_tlateadd1col(int, int, int, int) {}
void rt_tlateadd4cols(int, int, int) {}
void rt_tlateaddclamp1col(int, int, int, int) {}
void rt_tlateaddclamp4cols(int, int, int) {}
void rt_tlatesubclamp1col(int, int, int, int) {}
void rt_tlatesubclamp4cols(int, int, int) {}
void rt_tlaterevsubclamp1col(int, int, int, int) {}
void rt_tlaterevsubclamp4cols(int, int, int) {}

} // namespace swrenderer
