#pragma once
// The column and span drawers and the render style selection.

#include <cstdint>

#include "swrenderer/scene/r_renderstyle.h"

class FTexture;

// One column run: rows dc_yl to dc_yh of column dc_x, the texture position
// of the first row (16.16), the texture column and its height.
extern int dc_yl;
extern int dc_yh;
extern int dc_count;
extern uint32_t dc_texturefrac;
extern const uint8_t *dc_source;
extern int dc_sourceheight;
// Bytes from one screen row to the next.
extern int dc_pitch;
// Fill colour as a palette index and pre-scaled for blending.
extern int dc_color;
extern uint32_t dc_srccolor;
extern const uint32_t *dc_srcblend;
extern const uint32_t *dc_destblend;

// The drawers R_SetPatchStyle selects.
extern void (*colfunc)();
extern void (*hcolfunc_pre)();

// Selects the drawer for a style, a 16.16 alpha, a translation and an RGB
// fill colour: 0 when nothing would be visible, 1 when only single columns
// may be drawn, another value when four-column batches are allowed.
int R_SetPatchStyle(FRenderStyle style, int alpha, int translation, uint32_t color);
int R_SetPatchStyle(FRenderStyle style, float alpha, int translation, uint32_t color);
void R_FinishSetPatchStyle();

// A batch of four columns: R_DrawMaskedColumn with its useRt flag collects
// them, rt_draw4cols puts them on screen starting at column sx.
void rt_initcols(uint8_t *buffer);
void rt_draw4cols(int sx);

// The span drawer of flats: a row from ds_x1 to ds_x2 on row ds_y, with
// 32-bit texture positions whose top ds_xbits and ds_ybits bits select the
// texel.
extern int ds_y;
extern int ds_x1;
extern int ds_x2;
extern uint32_t ds_xfrac;
extern uint32_t ds_yfrac;
extern uint32_t ds_xstep;
extern uint32_t ds_ystep;
extern int ds_xbits;
extern int ds_ybits;
extern const uint8_t *ds_colormap;
extern const uint8_t *ds_source;

void R_SetupSpanBits(FTexture *tex);
void R_SetSpanColormap(const uint8_t *colormap);
void R_SetSpanSource(FTexture *tex);
void R_DrawSpan();

// The right end of each screen row's span while a polygon is filled.
constexpr int MAXHEIGHT = 3600;
extern int16_t spanend[MAXHEIGHT];
