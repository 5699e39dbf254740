/*
 * Draws textured wall columns between per-column top and bottom row arrays, through drawers
 * reached by the scene imports. WallSampler turns a column's scale, texture offset and first row
 * into a fixed-point texture position and step. R_WallScanColumnWith feeds that to a one-column
 * drawer in pieces that stop at the texture's wrap point. R_WallScanWith walks a column range,
 * drawing aligned groups of four through the four-column drawer where their rows overlap and
 * everything else column by column. R_CallWallScan picks masked, translucent or light-striped
 * scans, and R_WallScanNonPow2 splits textures whose height is not a power of two into one scan
 * per repetition; all share renderer globals such as rw_pic, basecolormap and wallshade.
 */
#include "swrenderer/scene/r_walldraw.h"

#include <algorithm>
#include <cmath>

#include "maploader/r_defs.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

// Stands in for the drawers' texture row when no drawer library is linked.
double WallDrawTextureMidFallback;

// A reference, so R_WallScanNonPow2 and R_WallScanWith change the drawers' texture row in place
// when it is linked, and the fallback otherwise.
double &WallDrawTextureMid()
{
	return ViewImports.Scene.dc_texturemid != nullptr ? *ViewImports.Scene.dc_texturemid : WallDrawTextureMidFallback;
}

bool WallDrawHasDrawers()
{
	return ViewImports.Scene.DrawWallCol1 != nullptr && ViewImports.Scene.dc_dest != nullptr && ViewImports.Scene.dc_destorg != nullptr;
}

uint8_t *WallDrawDest(int x, int y)
{
	return *ViewImports.Scene.dc_destorg + ViewImports.Scene.ylookup[y] + x;
}

// The number of rows until the position reaches the wrap limit.
uint32_t WallDrawRowsToLimit(const WallSampler &s)
{
	if (s.texturefrac >= s.fracLimit)
		return 1;
	// Rows round up: with 10 positions left and a step of 4, three rows are drawn, the third
	// reaching 12 and crossing the limit.
	const uint64_t left = s.fracLimit - s.texturefrac;
	return uint32_t(std::min<uint64_t>((left + s.iscale - 1) / s.iscale, 0xffffffffu));
}

void WallDrawAdvance(WallSampler &s, int count)
{
	s.texturefrac += uint32_t(count) * s.iscale;
	// A limit of 0 means the position wraps by 32-bit overflow alone; otherwise the row count from
	// WallDrawRowsToLimit stops at the first crossing, so it is folded back once.
	if (s.fracLimit != 0 && s.texturefrac >= s.fracLimit)
		s.texturefrac -= s.fracLimit;
}

uint8_t *WallDrawColormap(float light)
{
	// Applies this light and the current wallshade, then returns the map chosen so four-column
	// groups can keep one per column.
	ViewImports.Scene.SetColorMapLight(basecolormap, light, wallshade);
	return *ViewImports.Scene.dc_colormap;
}

const uint8_t *WallDrawGetColumn(FTexture *tex, int col)
{
	return ViewImports.Scene.GetColumn(tex, col);
}

// Per-column row buffers of the banded scans; each scan kind has its own,
// since a tiled scan may call a striped one.
int16_t WallDrawStripeRows[MAXWIDTH];
// Two band arrays per kind alternate, so the band just written stays readable as the next band's
// upper edge while the next lower edge is written.
int16_t WallDrawStripeBands[2][MAXWIDTH];
int16_t WallDrawTileRows[MAXWIDTH];
int16_t WallDrawTileBands[2][MAXWIDTH];

// The next band's rows: each column from its upper edge down to where the
// edge's rows cross it, never below the lower edge.
void WallDrawBandDown(int x1, int x2, const int16_t *rows, const int16_t *up, const int16_t *dwal, int16_t *down)
{
	for (int x = x1; x < x2; x++)
		down[x] = rows[x] <= up[x] ? up[x] : std::min(rows[x], dwal[x]);
}

} // namespace

// Positions are fixed point with 32 - HeightBits fractional bits: a 128-row texture with
// HeightBits 7 gets 25 bits and a limit of 128 << 25, which is 2^32 and wraps to 0 in 32 bits.
WallSampler::WallSampler(int y1, float swal, double yrepeat, int texture_u, FTexture *texture,
    WallColumnGetter getter)
{
	height = texture->Height;
	const int e = texture->HeightBits;
	if (e == 0)
	{
		texturefrac = 0;
		iscale = 0;
		fracLimit = 1;
	}
	else
	{
		const int fb = 32 - e;
		// 2^fb, exactly as ldexp gives it, without a library call for every
		// column.
		const double scale = fb >= 0 && fb < 64 ? double(uint64_t(1) << fb) : std::ldexp(1., fb);
		const double step = yrepeat * swal;
		fracLimit = uint32_t(uint64_t(uint32_t(height)) << fb);
		// The position at the centre of row y1 in whole texture heights; only its fraction is
		// kept, so every repetition starts alike.
		const double v = ((y1 - CenterY + 0.5) * step + WallDrawTextureMid()) / height;
		const double frac = (v - std::floor(v)) * height * scale;
		texturefrac = std::isfinite(frac) ? uint32_t(uint64_t(frac)) : 0;
		// A zero step from this branch becomes 1, since WallDrawRowsToLimit divides by it.
		const double istep = std::nearbyint(step * scale);
		iscale = std::isfinite(istep) ? uint32_t(int64_t(std::clamp(istep, -4.0e18, 4.0e18))) : 0;
		if (iscale == 0)
			iscale = 1;
	}
	source = getter(texture, texture_u >> 16);
}

void R_WallScanColumnWith(int x, int y1, int y2, WallSampler &sampler, WallDrawer draw1column)
{
	*ViewImports.Scene.dc_source = sampler.source;
	*ViewImports.Scene.dc_iscale = int(sampler.iscale);
	// Without a wrap limit one drawer call covers the run, and the position still advances so a
	// later piece of this column continues from here.
	if (sampler.fracLimit == 0 || sampler.iscale == 0)
	{
		*ViewImports.Scene.dc_texturefrac = int(sampler.texturefrac);
		*ViewImports.Scene.dc_count = y2 - y1;
		*ViewImports.Scene.dc_dest = WallDrawDest(x, y1);
		draw1column();
		sampler.texturefrac += uint32_t(y2 - y1) * sampler.iscale;
		return;
	}
	int y = y1;
	while (y < y2)
	{
		// Each piece ends at y2 or at the row reaching the limit: a 96-row texture at one texel
		// per row restarts from its top every 96 rows.
		const int count = int(std::min<uint32_t>(uint32_t(y2 - y), WallDrawRowsToLimit(sampler)));
		*ViewImports.Scene.dc_texturefrac = int(sampler.texturefrac);
		*ViewImports.Scene.dc_count = count;
		*ViewImports.Scene.dc_dest = WallDrawDest(x, y);
		draw1column();
		WallDrawAdvance(sampler, count);
		y += count;
	}
}

void R_WallScanColumn(int x, int y1, int y2, WallSampler &sampler)
{
	R_WallScanColumnWith(x, y1, y2, sampler, ViewImports.Scene.DrawWallCol1);
}

namespace
{

// The middle rows top .. bottom - 1 of four columns from x.
void WallDrawFourMiddle(int x, int top, int bottom, WallSampler *samplers, WallDrawer draw4columns)
{
	for (int i = 0; i < 4; i++)
	{
		ViewImports.Scene.dc_wall_source[i] = samplers[i].source;
		ViewImports.Scene.dc_wall_iscale[i] = samplers[i].iscale;
	}
	// All four samplers come from rw_pic, so the first one decides whether pieces stop at the
	// wrap; a piece then ends where the first of the four columns reaches its limit.
	const bool wraps = samplers[0].fracLimit != 0 && samplers[0].iscale != 0;
	int y = top;
	while (y < bottom)
	{
		uint32_t count = uint32_t(bottom - y);
		if (wraps)
		{
			for (int i = 0; i < 4; i++)
				count = std::min(count, WallDrawRowsToLimit(samplers[i]));
		}
		for (int i = 0; i < 4; i++)
			ViewImports.Scene.dc_wall_texturefrac[i] = samplers[i].texturefrac;
		*ViewImports.Scene.dc_count = int(count);
		*ViewImports.Scene.dc_dest = WallDrawDest(x, y);
		draw4columns();
		for (int i = 0; i < 4; i++)
		{
			if (wraps)
				WallDrawAdvance(samplers[i], int(count));
			else
				samplers[i].texturefrac += count * samplers[i].iscale;
		}
		y += int(count);
	}
}

} // namespace

void R_WallScanWith(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter, WallDrawer draw1column, WallDrawer draw4columns)
{
	if (rw_pic == nullptr || rw_pic->UseType == TEXUSE_Null || !WallDrawHasDrawers())
		return;
	const int e = rw_pic->HeightBits;
	*ViewImports.Scene.dc_wall_fracbits = 32 - e;
	if (e == 0)
	{
		*ViewImports.Scene.dc_wall_fracbits = 0;
		WallDrawTextureMid() = 0;
		yrepeat = 0;
	}

	const bool fixed = fixedcolormap != nullptr || fixedlightlev >= 0;
	if (fixed)
	{
		for (int i = 0; i < 4; i++)
			ViewImports.Scene.dc_wall_colormap[i] = *ViewImports.Scene.dc_colormap;
		if (fixedcolormap != nullptr)
			*ViewImports.Scene.dc_colormap = fixedcolormap;
	}
	else
	{
		*ViewImports.Scene.dc_colormap = basecolormap->LightMaps;
	}

	float light = rw_light;
	auto single = [&](int x, float columnLight) {
		if (uwal[x] >= dwal[x])
			return;
		if (!fixed)
			WallDrawColormap(columnLight);
		WallSampler sampler(uwal[x], swal[x], yrepeat, int(uint32_t(lwal[x]) + uint32_t(rw_offset)), rw_pic, getter);
		R_WallScanColumnWith(x, uwal[x], dwal[x], sampler, draw1column);
	};

	// Columns before the first multiple of four and after the last are drawn singly: for x1 5 and
	// x2 18 the singles are 5 to 7 and 16 to 17, groups at 8 and 12; for x2 7 both ends are 7 and
	// no group is drawn.
	const int headEnd = std::min((x1 + 3) & ~3, x2);
	const int groupsEnd = std::max(x2 & ~3, headEnd);
	int x = x1;
	for (; x < headEnd; x++, light += rw_lightstep)
		single(x, light);

	for (; x < groupsEnd; x += 4, light += 4 * rw_lightstep)
	{
		int y1[4], y2[4];
		WallSampler samplers[4];
		bool allOpen = true;
		for (int i = 0; i < 4; i++)
		{
			y1[i] = uwal[x + i];
			y2[i] = dwal[x + i];
			allOpen = allOpen && y1[i] < y2[i];
			samplers[i] = WallSampler(y1[i], swal[x + i], yrepeat, int(uint32_t(lwal[x + i]) + uint32_t(rw_offset)),
			    rw_pic, getter);
		}
		const int top = std::max({y1[0], y1[1], y1[2], y1[3]});
		const int bottom = std::min({y2[0], y2[1], y2[2], y2[3]});
		// When a column is empty or the four share no rows, each open column is drawn alone.
		if (!allOpen || top >= bottom)
		{
			for (int i = 0; i < 4; i++)
			{
				if (y1[i] >= y2[i])
					continue;
				if (!fixed)
					WallDrawColormap(light + i * rw_lightstep);
				R_WallScanColumnWith(x + i, y1[i], y2[i], samplers[i], draw1column);
			}
			continue;
		}
		// The parts above the common top go first through the same samplers, so their positions
		// have reached row top when the four-column drawer starts.
		for (int i = 0; i < 4; i++)
		{
			if (!fixed)
				ViewImports.Scene.dc_wall_colormap[i] = WallDrawColormap(light + i * rw_lightstep);
			if (y1[i] < top)
				R_WallScanColumnWith(x + i, y1[i], top, samplers[i], draw1column);
		}
		WallDrawFourMiddle(x, top, bottom, samplers, draw4columns);
		for (int i = 0; i < 4; i++)
		{
			if (bottom >= y2[i])
				continue;
			// WallDrawColormap left the drawers' map set for the group's last column, so each
			// bottom part sets its own again.
			if (!fixed)
				WallDrawColormap(light + i * rw_lightstep);
			R_WallScanColumnWith(x + i, bottom, y2[i], samplers[i], draw1column);
		}
	}

	for (; x < x2; x++, light += rw_lightstep)
		single(x, light);

	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}

void R_WallScan(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter)
{
	R_WallScanWith(x1, x2, uwal, dwal, swal, lwal, yrepeat, getter, ViewImports.Scene.DrawWallCol1, ViewImports.Scene.DrawWallCol4);
}

void R_CallWallScan(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    bool mask)
{
	if (!WallDrawHasDrawers())
		return;
	if (mask)
	{
		WallDrawer draw1 = nullptr, draw4 = nullptr;
		// Translucent mask drawers serve when the style's column drawer is not the base one and
		// they exist, masked drawers when the texture has holes, the plain scan otherwise.
		if (*ViewImports.Scene.colfunc != *ViewImports.Scene.basecolfunc && ViewImports.Scene.GetTransMaskDrawers(&draw1, &draw4))
			R_WallScanWith(x1, x2, uwal, dwal, swal, lwal, yrepeat, WallDrawGetColumn, draw1, draw4);
		else if (rw_pic->Masked)
			R_WallScanWith(x1, x2, uwal, dwal, swal, lwal, yrepeat, WallDrawGetColumn, ViewImports.Scene.DrawWallMaskedCol1,
			    ViewImports.Scene.DrawWallMaskedCol4);
		else
			R_WallScan(x1, x2, uwal, dwal, swal, lwal, yrepeat, WallDrawGetColumn);
		return;
	}
	if (fixedcolormap == nullptr && fixedlightlev < 0 && frontsector != nullptr && frontsector->e != nullptr &&
	    frontsector->e->XFloor.lightlist.Size() != 0)
		R_WallScanStriped(x1, x2, uwal, dwal, swal, lwal, yrepeat);
	else
		R_WallScan(x1, x2, uwal, dwal, swal, lwal, yrepeat, WallDrawGetColumn);
}

void R_WallScanStriped(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat)
{
	// Each light entry changes both; they are put back at the end so the caller's lighting holds.
	FDynamicColormap *const keptColormap = basecolormap;
	const int32_t keptShade = wallshade;
	int16_t *up = uwal;
	int band = 0;
	for (const lightentry_t &entry : frontsector->e->XFloor.lightlist)
	{
		// The entry's plane crossing ends the current band; a result of 3 draws no band, and the
		// entry's lighting then applies from the same upper edge.
		if (R_CreateWallSegmentYSloped(WallDrawStripeRows, entry.plane, &WallC) != 3)
		{
			int16_t *down = WallDrawStripeBands[band];
			band ^= 1;
			WallDrawBandDown(x1, x2, WallDrawStripeRows, up, dwal, down);
			R_WallScan(x1, x2, up, down, swal, lwal, yrepeat, WallDrawGetColumn);
			up = down;
		}
		basecolormap = entry.colormap;
		const int lightlevel = entry.lightLevel != nullptr ? *entry.lightLevel : frontsector->lightlevel;
		// Shade grows as light falls: light 160 with no extra light gives (244 - 160) * 16384,
		// which is 1376256.
		wallshade = (244 - (sidedef->GetLightLevel(foggy, lightlevel, entry.caster != nullptr, nullptr) +
		                       r_actualextralight)) *
		            16384;
	}
	R_WallScan(x1, x2, up, dwal, swal, lwal, yrepeat, WallDrawGetColumn);
	basecolormap = keptColormap;
	wallshade = keptShade;
}

void R_WallScanNonPow2(int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    double top, double bottom, bool mask)
{
	if (rw_pic == nullptr || yrepeat == 0)
	{
		R_CallWallScan(x1, x2, uwal, dwal, swal, lwal, yrepeat, mask);
		return;
	}
	const double H = rw_pic->Height;
	const double s = H / yrepeat;
	const double Z = ViewPos.Z;
	double &texturemid = WallDrawTextureMid();
	int band = 0;
	if (yrepeat >= 0)
	{
		// p is the highest tile boundary strictly below top. With H 96, yrepeat 1, Z 41, top 200
		// and texturemid 159, fmod gives 0, so p is 104, and bands end at 104 and 8 before the
		// last reaches the lower edge.
		double p = top - std::fmod(top - texturemid / yrepeat - Z, s);
		if (p == top)
			p = top - s;
		// With this row, the band above p runs from texture row 0 at p + s to row H at p; lowering
		// p and texturemid together below keeps each band aligned.
		texturemid = (p - Z) * yrepeat + H;
		int16_t *up = uwal;
		while (p > bottom)
		{
			if (R_CreateWallSegmentY(WallDrawTileRows, p - Z, p - Z, &WallC) != 3)
			{
				int16_t *down = WallDrawTileBands[band];
				band ^= 1;
				WallDrawBandDown(x1, x2, WallDrawTileRows, up, dwal, down);
				R_CallWallScan(x1, x2, up, down, swal, lwal, yrepeat, mask);
				up = down;
			}
			p -= s;
			texturemid -= H;
		}
		R_CallWallScan(x1, x2, up, dwal, swal, lwal, yrepeat, mask);
	}
	else
	{
		// A negative repeat makes s negative, so p climbs toward top and bands are built from the
		// lower edge upward.
		double p = bottom - std::fmod(bottom - texturemid / yrepeat - Z, s);
		texturemid = (p - Z) * yrepeat + H;
		int16_t *down = dwal;
		while (p < top)
		{
			// A result of 12 draws no band; otherwise the boundary rows, kept between the upper
			// wall edge and the current lower edge, become the new band's upper edge.
			if (R_CreateWallSegmentY(WallDrawTileRows, p - Z, p - Z, &WallC) != 12)
			{
				int16_t *newup = WallDrawTileBands[band];
				band ^= 1;
				for (int x = x1; x < x2; x++)
					newup[x] = WallDrawTileRows[x] <= uwal[x] ? uwal[x] : std::min(WallDrawTileRows[x], down[x]);
				R_CallWallScan(x1, x2, newup, down, swal, lwal, yrepeat, mask);
				down = newup;
			}
			p -= s;
			texturemid -= H;
		}
		R_CallWallScan(x1, x2, uwal, down, swal, lwal, yrepeat, mask);
	}
}

void R_DrawWallSegment(FTexture *tex, int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal,
    double yrepeat, double top, double bottom, bool)
{
	// Only heights that are exact powers of two wrap by 32-bit overflow; others are split into
	// repetitions.
	if ((1 << tex->HeightBits) != tex->Height)
		R_WallScanNonPow2(x1, x2, uwal, dwal, swal, lwal, yrepeat, top, bottom, false);
	else
		R_CallWallScan(x1, x2, uwal, dwal, swal, lwal, yrepeat, false);
}

void R_DrawDrawSeg(drawseg_t *ds, int x1, int x2, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal,
    double yrepeat)
{
	if ((1 << rw_pic->HeightBits) == rw_pic->Height)
	{
		R_CallWallScan(x1, x2, uwal, dwal, swal, lwal, yrepeat, true);
		return;
	}
	const seg_t *seg = ds->curline;
	const sector_t *sec = seg->frontsector;
	// The highest ceiling and lowest floor at the seg's two ends bound the tiling, narrowed by the
	// fake 3D floor clips when those bits are set.
	double top = std::max(sec->ceilingplane.ZatPoint(seg->v1->x, seg->v1->y),
	    sec->ceilingplane.ZatPoint(seg->v2->x, seg->v2->y));
	double bottom = std::min(sec->floorplane.ZatPoint(seg->v1->x, seg->v1->y),
	    sec->floorplane.ZatPoint(seg->v2->x, seg->v2->y));
	if (fake3D & 2)
		top = std::min(top, sclipTop);
	if (fake3D & 1)
		bottom = std::max(bottom, sclipBottom);
	R_WallScanNonPow2(x1, x2, uwal, dwal, swal, lwal, yrepeat, top, bottom, true);
}

void R_DrawSkySegment(visplane_s *pl, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
    WallColumnGetter getter)
{
	R_WallScan(pl->left, pl->right, uwal, dwal, swal, lwal, yrepeat, getter);
}
