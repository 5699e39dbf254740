#pragma once
// The drawer state: the globals the scene and the 2D drawing set before each
// column, span or wall strip, the selected drawers, the tables built at
// start-up, the light lookup and the render style selection.

#include <cstdint>

#include "core/vectors.h"
#include "swrenderer/scene/r_main.h"
#include "video/r_renderstyle.h"

class FTexture;
struct FDynamicColormap;
struct vissprite_t;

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

// The span lists of the four-column buffer, one per buffer column (screen
// column & 3): records of two values, first and last row (inclusive), in
// ascending order. A list holds at most SpanListPosts posts and the end
// marker rt_draw4cols writes after them.
constexpr int SpanListRecords = 1800;
constexpr int SpanListPosts = SpanListRecords - 1;
extern uint32_t dc_tspans[4][SpanListRecords * 2];
// Write position of each list: the next record to fill.
extern uint32_t *dc_ctspan[4];
// Read position of each list: the current span of the column.
extern uint32_t *horizspan[4];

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
// Fills ylookup for a target of that pitch unless it already holds it: the
// 2D drawing calls it for the screen it draws on, which the scene may have
// left set up for a canvas of another pitch.
void R_SetupRowLookup(int pitch);

// The right end of each screen row's span while a polygon is filled; the
// plane code owns it (defined with the visplanes).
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

// Span front ends.
void R_DrawSpan();
void R_DrawSpanMasked();
void R_DrawSpanTranslucent();
void R_DrawSpanMaskedTranslucent();
void R_DrawSpanAddClamp();
void R_DrawSpanMaskedAddClamp();
void R_FillSpan();
void R_DrawColoredSpan(int y, int x1, int x2);
void R_DrawTiltedSpan(int y, int x1, int x2, const TVector3<float> &plane_sz, const TVector3<float> &plane_su,
                      const TVector3<float> &plane_sv, bool plane_shade, int planeshade, float planelightfloat,
                      int pviewx, int pviewy);
// A voxel slab: dy rows of dx pixels from p, the texel at v stepping by vi
// (16.16) through vptr, lit by the slab colormap R_SetupDrawSlab set.
void R_DrawSlab(int dx, int v, int dy, int vi, const uint8_t *vptr, uint8_t *p);

// Wall front ends.
void R_DrawWallCol1();
void R_DrawWallCol4();
void R_DrawWallMaskedCol1();
void R_DrawWallMaskedCol4();
void R_DrawWallAddCol1();
void R_DrawWallAddCol4();
void R_DrawWallAddClampCol1();
void R_DrawWallAddClampCol4();
void R_DrawWallSubClampCol1();
void R_DrawWallSubClampCol4();
void R_DrawWallRevSubClampCol1();
void R_DrawWallRevSubClampCol4();

// Sky front ends: solid top and bottom colours, red in bits 16-23.
void R_DrawSingleSkyCol1(uint32_t solid_top, uint32_t solid_bottom);
void R_DrawSingleSkyCol4(uint32_t solid_top, uint32_t solid_bottom);
void R_DrawDoubleSkyCol1(uint32_t solid_top, uint32_t solid_bottom);
void R_DrawDoubleSkyCol4(uint32_t solid_top, uint32_t solid_bottom);

// Hands a particle's record to the particle drawer, which draws it itself.
void R_DrawParticle(vissprite_t *vis);

// The four-column buffer. A group of four screen columns starting at a
// multiple of four: rt_initcols starts it (null: each drawing thread's own
// buffer), hcolfunc_pre records and buffers each post, rt_draw4cols moves the
// group to the screen from column sx.
void rt_initcols(uint8_t *buffer = nullptr);
void rt_draw4cols(int sx);
void R_DrawColumnHoriz();
void R_FillColumnHoriz();
// Records rows y1 to y2 of column x as buffered without buffering them.
void rt_span_coverage(int x, int y1, int y2);
// Reverses the posts of column dc_x recorded so far in this group.
void rt_flip_posts();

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
