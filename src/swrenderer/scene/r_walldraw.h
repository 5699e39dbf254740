#pragma once
// Wall column texturing: for each screen column of a wall part, which
// texture column to sample, where to start in it and how fast to step, handed
// to the wall drawers one column or four adjacent columns at a time.

#include <cstdint>

class FTexture;
struct drawseg_t;
struct visplane_s;

// Returns the texels of a texture column; the column may be negative.
using WallColumnGetter = const uint8_t *(*)(FTexture *tex, int col);
using WallDrawer = void (*)();

// The texture position of one column. Positions have 32 - e fraction bits,
// e the texture's height exponent, so that a height of exactly 2^e wraps by
// overflow; other heights wrap at fracLimit.
struct WallSampler
{
	uint32_t texturefrac = 0;
	uint32_t iscale = 0;
	uint32_t fracLimit = 0;
	const uint8_t *source = nullptr;
	int height = 0;

	WallSampler() = default;
	// A column whose first row is y1; texture_u is the 16.16 texture column.
	WallSampler(int y1, float swal, double yrepeat, int texture_u, FTexture *texture, WallColumnGetter getter);
};

// A solid wall part; top and bottom are its world heights.
void R_DrawWallSegment(FTexture *tex, int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal,
    double yrepeat, double top, double bottom, bool mask);
// A masked middle texture or a 3D floor's side, drawn with rw_pic.
void R_DrawDrawSeg(drawseg_t *ds, int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal,
    double yrepeat);
// The plane's columns with another column source.
void R_DrawSkySegment(visplane_s *pl, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter);
void R_CallWallScan(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    bool mask);
void R_WallScan(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter);
void R_WallScanWith(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter, WallDrawer draw1column, WallDrawer draw4columns);
// Rows y1 .. y2 - 1 of column x.
void R_WallScanColumn(int x, int y1, int y2, WallSampler &sampler);
void R_WallScanColumnWith(int x, int y1, int y2, WallSampler &sampler, WallDrawer draw1column);
// Bands of the front sector's 3D-floor light list.
void R_WallScanStriped(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat);
// Vertical tiling of a texture whose height is not a power of two.
void R_WallScanNonPow2(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    double top, double bottom, bool mask);
