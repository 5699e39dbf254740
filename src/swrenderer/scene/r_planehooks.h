#pragma once
// What the plane and sky drawing asks of the drawers: the span and
// sky-column state it sets before each call, the drawers it calls and the
// light lookups. The program fills every entry at start-up
// (D_FillInterfaces); none is optional, and R_CheckHooks stops a program
// that lacks one.

#include <cstdint>

#include "core/vectors.h"

class FTexture;
struct FDynamicColormap;

struct FPlaneHooks
{
	// Span state.
	int *ds_y = nullptr;
	int *ds_x1 = nullptr;
	int *ds_x2 = nullptr;
	uint32_t *ds_xfrac = nullptr;
	uint32_t *ds_yfrac = nullptr;
	uint32_t *ds_xstep = nullptr;
	uint32_t *ds_ystep = nullptr;
	int *ds_xbits = nullptr;
	int *ds_ybits = nullptr;
	int *ds_color = nullptr;
	const uint32_t **dc_srcblend = nullptr;
	const uint32_t **dc_destblend = nullptr;
	void (**spanfunc)() = nullptr;

	void (*SetupSpanBits)(FTexture *tex) = nullptr;
	void (*SetSpanSource)(FTexture *tex) = nullptr;
	void (*SetDSColorMapLight)(FDynamicColormap *base, float light, int shade) = nullptr;
	void (*SetDSColorMapLightFixed)(uint8_t *base, float light, int shade) = nullptr;
	void (*SetColorMapLightFixed)(uint8_t *base, float light, int shade) = nullptr;

	// The span drawers.
	void (*DrawSpan)() = nullptr;
	void (*DrawSpanMasked)() = nullptr;
	void (*DrawSpanTranslucent)() = nullptr;
	void (*DrawSpanMaskedTranslucent)() = nullptr;
	void (*DrawSpanAddClamp)() = nullptr;
	void (*DrawSpanMaskedAddClamp)() = nullptr;
	void (*FillSpan)() = nullptr;
	void (*DrawColoredSpan)(int y, int x1, int x2) = nullptr;
	void (*DrawTiltedSpan)(int y, int x1, int x2, const TVector3<float> &plane_sz, const TVector3<float> &plane_su,
	                       const TVector3<float> &plane_sv, bool plane_shade, int planeshade,
	                       float planelightfloat, int pviewx, int pviewy) = nullptr;

	// Sky column state: entries 0 .. 3 of each array.
	uint8_t **dc_dest = nullptr;
	int *dc_count = nullptr;
	const uint8_t **dc_wall_source = nullptr;
	const uint8_t **dc_wall_source2 = nullptr;
	uint32_t *dc_wall_iscale = nullptr;
	uint32_t *dc_wall_texturefrac = nullptr;
	int *dc_wall_sourceheight = nullptr;
	double *dc_texturemid = nullptr;

	// The sky column drawers: solid top and bottom colours.
	void (*DrawSingleSkyCol1)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawSingleSkyCol4)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawDoubleSkyCol1)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawDoubleSkyCol4)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
};

extern FPlaneHooks PlaneHooks;
