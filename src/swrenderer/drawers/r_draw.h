#pragma once
// The drawer state: the globals the scene and the 2D drawing set before each
// column, span or wall strip, the selected drawers, the tables built at
// start-up, the light lookup and the render style selection.

#include <cstdint>

#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_renderstyle.h"

class FTexture;
struct FDynamicColormap;

namespace swrenderer
{

namespace drawerargs
{

// Column state.
extern int dc_x;
// First and last row, inclusive.
extern int dc_yl;
extern int dc_yh;
extern int dc_count;
extern uint8_t *dc_dest;
// Row 0, column 0 of the render target.
extern uint8_t *dc_destorg;
extern int dc_pitch;
// Texture step per row and position of the first row: 16.16 for the column
// drawers; for one-column wall drawers unsigned, the texel being the position
// shifted right by dc_wall_fracbits.
extern int dc_iscale;
extern int dc_texturefrac;
extern const uint8_t *dc_source;
// Rows of dc_source; the least column drawers keep their reads inside it.
extern int dc_sourceheight;
extern uint8_t *dc_colormap;
extern uint8_t *dc_translation;
// A fill colour's palette index, or the shade colour's.
extern int dc_color;
// The fill colour times the source alpha, in the blend-table format.
extern uint32_t dc_srccolor;
extern const uint32_t *dc_srcblend;
extern const uint32_t *dc_destblend;
// The texture row at the view's centre row; the scene's own.
extern double dc_texturemid;

// Wall state: four columns drawn together.
extern const uint8_t *dc_wall_source[4];
// The back layer of a two-layer sky.
extern const uint8_t *dc_wall_source2[4];
extern uint8_t *dc_wall_colormap[4];
extern uint32_t dc_wall_iscale[4];
extern uint32_t dc_wall_texturefrac[4];
// Sky texture heights.
extern int dc_wall_sourceheight[4];
extern int dc_wall_fracbits;

// Span state: row ds_y from ds_x1 to ds_x2 inclusive; the texel is the top
// ds_xbits and ds_ybits bits of the positions.
extern int ds_y;
extern int ds_x1;
extern int ds_x2;
extern const uint8_t *ds_source;
extern const uint8_t *ds_colormap;
extern uint32_t ds_xfrac;
extern uint32_t ds_yfrac;
extern uint32_t ds_xstep;
extern uint32_t ds_ystep;
extern int ds_xbits;
extern int ds_ybits;
extern int ds_color;

} // namespace drawerargs

// The selected drawers; the scene calls through them.
extern void (*colfunc)();
extern void (*basecolfunc)();
extern void (*fuzzcolfunc)();
extern void (*transcolfunc)();
extern void (*spanfunc)();
extern void (*hcolfunc_pre)();
// (buffer column, screen column, first row, last row)
extern void (*hcolfunc_post1)(int hx, int sx, int yl, int yh);
// (screen column of the group, first row, last row)
extern void (*hcolfunc_post4)(int sx, int yl, int yh);

// Table k holds shade levels 0..64 for an alpha of 16 - k sixteenths: 32
// light levels of 256 entries each.
extern uint8_t shadetables[16 * 32 * 256];
extern FDynamicColormap ShadeFakeColormap[16];
// Entry i is i, from program start: the 2D drawing reads it before any
// renderer exists.
extern uint8_t identitymap[256];
extern FDynamicColormap identitycolormap;
// The fuzz pattern in screen offsets; entry 50 stays 0.
extern int fuzzoffset[51];
extern int fuzzpos;
extern int fuzzviewheight;
// Byte offset of each screen row from dc_destorg.
extern int ylookup[MAXHEIGHT];

// The right end of each screen row's span while a polygon is filled.
extern int16_t spanend[MAXHEIGHT];

void R_InitColumnDrawers();
void R_InitShadeMaps();
void R_InitFuzzTable(int fuzzoff);

// The light table of a colormap for a light value and a 16.16 shade.
void R_SetColorMapLight(uint8_t *base, float light, int shade);
void R_SetColorMapLight(FDynamicColormap *base_colormap, float light, int shade);
void R_SetDSColorMapLight(uint8_t *base, float light, int shade);
void R_SetDSColorMapLight(FDynamicColormap *base_colormap, float light, int shade);
void R_SetSpanColormap(const uint8_t *colormap);
void R_SetTranslationMap(uint8_t *translation);
void R_SetSpanSource(FTexture *tex);
void R_SetupSpanBits(FTexture *tex);
void R_SetupDrawSlab(uint8_t *colormap);
// The column of a texture for a column number that may be negative.
const uint8_t *R_GetColumn(FTexture *tex, int col);

// Selects the drawers for a style, a 16.16 alpha, a translation (-1 keeps
// the current one) and an RGB colour: 0 nothing to draw, 1 single columns
// only (fuzz has no four-column drawers), 2 four-column groups allowed.
int R_SetPatchStyle(FRenderStyle style, int alpha, int translation, uint32_t color);
int R_SetPatchStyle(FRenderStyle style, float alpha, int translation, uint32_t color);
// Undoes the shaded style's change of basecolormap.
void R_FinishSetPatchStyle();
// The translucent wall drawers matching colfunc, or false.
bool R_GetTransMaskDrawers(void (**drawCol1)(), void (**drawCol4)());

// Column front ends.
void R_DrawColumn();
void R_DrawTranslatedColumn();
void R_DrawShadedColumn();
void R_DrawAddColumn();
void R_DrawTlatedAddColumn();
void R_DrawAddClampColumn();
void R_DrawAddClampTranslatedColumn();
void R_DrawSubClampColumn();
void R_DrawSubClampTranslatedColumn();
void R_DrawRevSubClampColumn();
void R_DrawRevSubClampTranslatedColumn();
void R_FillColumn();
void R_FillAddColumn();
void R_FillAddClampColumn();
void R_FillSubClampColumn();
void R_FillRevSubClampColumn();
void R_DrawFuzzColumn();

void R_DrawSpan();

// Translucent wall front ends.
void R_DrawWallAddCol1();
void R_DrawWallAddCol4();
void R_DrawWallAddClampCol1();
void R_DrawWallAddClampCol4();
void R_DrawWallSubClampCol1();
void R_DrawWallSubClampCol4();
void R_DrawWallRevSubClampCol1();
void R_DrawWallRevSubClampCol4();

// The four-column buffer: R_DrawMaskedColumn with its useRt flag collects a
// group through hcolfunc_pre, rt_draw4cols puts it on screen starting at
// column sx.
void rt_initcols(uint8_t *buffer);
void rt_draw4cols(int sx);
void R_DrawColumnHoriz();
void R_FillColumnHoriz();

void rt_copy1col(int hx, int sx, int yl, int yh);
void rt_copy4cols(int sx, int yl, int yh);
void rt_map1col(int hx, int sx, int yl, int yh);
void rt_map4cols(int sx, int yl, int yh);
void rt_shaded1col(int hx, int sx, int yl, int yh);
void rt_shaded4cols(int sx, int yl, int yh);
void rt_add1col(int hx, int sx, int yl, int yh);
void rt_add4cols(int sx, int yl, int yh);
void rt_addclamp1col(int hx, int sx, int yl, int yh);
void rt_addclamp4cols(int sx, int yl, int yh);
void rt_subclamp1col(int hx, int sx, int yl, int yh);
void rt_subclamp4cols(int sx, int yl, int yh);
void rt_revsubclamp1col(int hx, int sx, int yl, int yh);
void rt_revsubclamp4cols(int sx, int yl, int yh);
void rt_tlate1col(int hx, int sx, int yl, int yh);
void rt_tlate4cols(int sx, int yl, int yh);
void rt_tlateadd1col(int hx, int sx, int yl, int yh);
void rt_tlateadd4cols(int sx, int yl, int yh);
void rt_tlateaddclamp1col(int hx, int sx, int yl, int yh);
void rt_tlateaddclamp4cols(int sx, int yl, int yh);
void rt_tlatesubclamp1col(int hx, int sx, int yl, int yh);
void rt_tlatesubclamp4cols(int sx, int yl, int yh);
void rt_tlaterevsubclamp1col(int hx, int sx, int yl, int yh);
void rt_tlaterevsubclamp4cols(int sx, int yl, int yh);

} // namespace swrenderer
