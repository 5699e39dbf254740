// Sky planes: the front (and back) sky layer is chosen, positioned by the
// view angle and the scroll, and drawn full bright, either through the wall
// scan (segment mode, tiling skies whose height is not a power of two) or
// by the sky column drawers (column mode, four columns at once where they
// share rows).

#include "swrenderer/scene/r_skyplane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameflow/g_level.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_walldraw.h"
#include "swrenderer/scene/viewimports.h"
#include "video/v_colormaps.h"

namespace
{

FTexture *skyfronttex;
FTexture *skybacktex;
int skyfrontcyl, skybackcyl;
int skyfrontpos, skybackpos;
double skyrowmid;
uint32_t skycolangle;
uint32_t skyflipmask;
double skyfrontyscale;
double skyfrontiscale;

// The composite column cache. Each buffer holds a whole front column (it
// grows to the tallest front layer seen and never shrinks), since the wall
// scan samples it with the front layer's height.
int skycolids[4];
std::vector<uint8_t> skycolbufs[4];
int skycolnext;

// The clipped bands of a tiled sky, per column.
int16_t skytiletop[MAXWIDTH];
int16_t skytilebottom[MAXWIDTH];

void SkyInvalidateCache()
{
	std::fill(std::begin(skycolids), std::end(skycolids), -1);
}

uint32_t SkyColumnAngle(int x)
{
	return (skycolangle + xtoviewangle[x]) ^ skyflipmask;
}

// Texel column of a layer: (angle x cyl) >> 16 plus the scroll, >> 16, all
// in unsigned 32 bits.
uint32_t SkyTexelColumn(uint32_t angle, int cyl, int pos)
{
	const uint32_t scaled = uint32_t((uint64_t(angle) * uint32_t(cyl)) >> 16);
	return (scaled + uint32_t(pos)) >> 16;
}

FTexture *SkyTextureOf(FTextureID id)
{
	return TexMan(id, true);
}

void SkySelect(const visplane_s *pl)
{
	const bool doublesky = (level.flags & LEVEL_DOUBLESKY) != 0;
	const bool swapped = (level.flags & LEVEL_LIGHTNINGFLASH) != 0;
	const FTextureID frontid = (swapped && !doublesky) ? sky2texture : sky1texture;
	skyrowmid = skytexturemid;
	skycolangle = ViewAngle.BAMs();

	double frontsource = sky1pos;
	// The second sky alone, or a line's sky; else the usual layers.
	bool chosen = false;
	if (pl->sky & 0x40000000)
	{
		const int n = pl->sky & ~0x40000000;
		if (n == 0)
		{
			skyfronttex = SkyTextureOf(sky2texture);
			skybacktex = nullptr;
			skyflipmask = 0;
			skyfrontcyl = sky2cyl;
			frontsource = sky2pos;
			chosen = true;
		}
		else if (unsigned(n - 1) < level.lines.Size() && level.lines[n - 1].sidedef[0] != nullptr)
		{
			const line_t &line = level.lines[n - 1];
			const side_t *side = line.sidedef[0];
			const int part = (swapped && side->GetTexture(side_t::bottom).isValid()) ? side_t::bottom : side_t::top;
			FTexture *tex = SkyTextureOf(side->GetTexture(part));
			if (tex != nullptr && tex->UseType != TEXUSE_Null)
			{
				skyfronttex = tex;
				skybacktex = nullptr;
				skycolangle += uint32_t(R_FixedRound(side->textures[part].xOffset * 65536));
				skyrowmid = side->textures[part].yOffset - 28;
				skyflipmask = line.args[2] != 0 ? 0 : 0xffffffffu;
				skyfrontcyl = std::max(R_FixedTrunc(tex->ScaleX * 1024), int(tex->Width));
				if (skystretch)
					skyrowmid = skyrowmid * (tex->Height / tex->ScaleY) / 228;
				frontsource = 0;
				chosen = true;
			}
		}
	}
	if (!chosen)
	{
		skyfronttex = SkyTextureOf(frontid);
		skybacktex = doublesky ? SkyTextureOf(sky2texture) : nullptr;
		skyflipmask = 0;
		skyfrontcyl = sky1cyl;
		skybackcyl = sky2cyl;
		frontsource = sky1pos;
	}
	skyfrontpos = R_FixedTrunc(std::fmod(frontsource, sky1cyl * 65536.0));
	if (skybacktex != nullptr)
		skybackpos = R_FixedTrunc(std::fmod(sky2pos, sky2cyl * 65536.0));
}

uint32_t SkyCapColor(bool bottom)
{
	return PalEntryValue(skyfronttex->GetSkyCapColor(bottom));
}

bool SkyPowerOfTwo(int h)
{
	return h > 0 && (h & (h - 1)) == 0;
}

const uint8_t *SkyColumnOf(FTexture *tex, uint32_t column)
{
	return tex->GetColumn(column, nullptr);
}

void SkyDrawSegments(visplane_s *pl)
{
	for (int x = pl->left; x < pl->right; x++)
	{
		swall[x] = skyiscale;
		lwall[x] = ((MirrorFlags & 1) ? viewwidth - x : x) << 16;
	}
	SkyInvalidateCache();
	rw_offset = 0;
	rw_pic = skyfronttex;
	skyfrontyscale = skyfronttex->ScaleY;
	*ViewImports.Plane.dc_texturemid = skyrowmid * skyfrontyscale;
	auto getcol = skybacktex != nullptr ? R_LayeredSkyColumn : R_FrontSkyColumn;
	int16_t *top = reinterpret_cast<int16_t *>(pl->top);
	int16_t *bottom = reinterpret_cast<int16_t *>(pl->bottom);
	const int h = skyfronttex->Height;
	if (SkyPowerOfTwo(h))
	{
		R_DrawSkySegment(pl, top, bottom, swall, lwall, skyfrontyscale, getcol);
		return;
	}

	const double yscale = skyfronttex->ScaleY;
	skyfrontyscale *= skyscale;
	skyfrontiscale = 1 / skyfrontyscale;
	// The band height is converted in 32 bits first; a band below one row
	// (a tiny scale) or beyond the 16-bit range would never reach the
	// bottom of the view, so such a sky is drawn as one band to the bottom.
	const int32_t band32 = R_FixedTrunc(h * skyfrontyscale);
	const int16_t drawheight = int16_t(band32);
	const bool oneband = drawheight < 1 || band32 != drawheight;
	double topfrac = std::fmod(skyrowmid + skyfrontiscale * (1 - CenterY), h);
	if (topfrac < 0)
		topfrac += h;
	int yl = 0;
	int yh = oneband ? viewheight : int16_t(R_FixedTrunc((h - topfrac) * skyfrontyscale));
	*ViewImports.Plane.dc_texturemid = topfrac - skyfrontiscale * (1 - CenterY);
	while (yl < viewheight)
	{
		for (int x = pl->left; x < pl->right; x++)
		{
			skytiletop[x] = int16_t(std::max<int>(yl, pl->top[x]));
			skytilebottom[x] = int16_t(std::min<int>(yh, pl->bottom[x]));
		}
		SkyInvalidateCache();
		R_DrawSkySegment(pl, skytiletop, skytilebottom, swall, lwall, yscale, getcol);
		if (oneband)
			break;
		yl = yh;
		yh += drawheight;
		*ViewImports.Plane.dc_texturemid = skyfrontiscale * (centery - yl - 1);
	}
}

// Fills entry i of the sky column state for screen column x.
void SkySetColumn(int i, int x)
{
	const FPlaneImports &h = ViewImports.Plane;
	const uint32_t angle = SkyColumnAngle((MirrorFlags & 1) ? viewwidth - x : x);
	h.dc_wall_source[i] = SkyColumnOf(skyfronttex, SkyTexelColumn(angle, skyfrontcyl, skyfrontpos));
	h.dc_wall_source2[i] = skybacktex != nullptr
	    ? SkyColumnOf(skybacktex, SkyTexelColumn(angle, skybackcyl, skybackpos)) : nullptr;
}

void R_DrawSkyColumnPart(int x, int y1, int y2, int columns, double texturemid, double s)
{
	const FPlaneImports &h = ViewImports.Plane;
	const double height = skyfronttex->Height;
	const double step = s * skyiscale;
	const uint32_t frac = uint32_t(R_FixedTrunc(((y1 + 0.5 - CenterY) * step + texturemid) / height * 16777216.0));
	const uint32_t iscale = uint32_t(R_FixedTrunc(step / height * 16777216.0));
	for (int i = 0; i < columns; i++)
	{
		h.dc_wall_texturefrac[i] = frac;
		h.dc_wall_iscale[i] = iscale;
		SkySetColumn(i, x + i);
	}
	h.dc_wall_sourceheight[0] = skyfronttex->Height;
	h.dc_wall_sourceheight[1] = skybacktex != nullptr ? skybacktex->Height : skyfronttex->Height;
	*h.dc_dest = *ViewImports.Scene.dc_destorg + ViewImports.Scene.ylookup[y1] + x;
	*h.dc_count = y2 - y1;
	const uint32_t solidTop = SkyCapColor(false), solidBottom = SkyCapColor(true);
	if (columns == 1)
		(skybacktex != nullptr ? h.DrawDoubleSkyCol1 : h.DrawSingleSkyCol1)(solidTop, solidBottom);
	else
		(skybacktex != nullptr ? h.DrawDoubleSkyCol4 : h.DrawSingleSkyCol4)(solidTop, solidBottom);
}

void R_DrawSkyColumn(int x, int y1, int y2, double texturemid, double s)
{
	if (y1 < y2)
		R_DrawSkyColumnPart(x, y1, y2, 1, texturemid, s);
}

void R_DrawSkyColumns4(int x, int y1, int y2, double texturemid, double s)
{
	R_DrawSkyColumnPart(x, y1, y2, 4, texturemid, s);
}

void SkyDrawColumns(visplane_s *pl)
{
	const double s = skyfronttex->ScaleY;
	const double texturemid = skyfronttex->Height + s * skyrowmid;
	const int left = pl->left, right = pl->right;
	const int groupStart = std::min((left + 3) & ~3, right);
	const int groupEnd = std::max(right & ~3, groupStart);
	auto single = [&](int x) {
		if (pl->top[x] < pl->bottom[x])
			R_DrawSkyColumn(x, pl->top[x], pl->bottom[x], texturemid, s);
	};
	for (int x = left; x < groupStart; x++)
		single(x);
	for (int x = groupStart; x < groupEnd; x += 4)
	{
		bool allOpen = true;
		int y1 = 0, y2 = INT32_MAX;
		for (int i = 0; i < 4; i++)
		{
			allOpen = allOpen && pl->top[x + i] < pl->bottom[x + i];
			y1 = std::max<int>(y1, pl->top[x + i]);
			y2 = std::min<int>(y2, pl->bottom[x + i]);
		}
		if (!allOpen || y1 >= y2)
		{
			for (int i = 0; i < 4; i++)
				single(x + i);
			continue;
		}
		for (int i = 0; i < 4; i++)
			R_DrawSkyColumn(x + i, pl->top[x + i], y1, texturemid, s);
		R_DrawSkyColumns4(x, y1, y2, texturemid, s);
		for (int i = 0; i < 4; i++)
			R_DrawSkyColumn(x + i, y2, pl->bottom[x + i], texturemid, s);
	}
	for (int x = groupEnd; x < right; x++)
		single(x);
}

} // namespace

CVAR(Bool, r_skyboxes, true, 0)

const uint8_t *R_FrontSkyColumn(FTexture *fronttex, int x)
{
	const uint32_t angle = SkyColumnAngle(x);
	return SkyColumnOf(fronttex, SkyTexelColumn(angle, skyfrontcyl, skyfrontpos));
}

const uint8_t *R_LayeredSkyColumn(FTexture *fronttex, int x)
{
	const uint32_t angle = SkyColumnAngle(x);
	const uint32_t frontcol = SkyTexelColumn(angle, skyfrontcyl, skyfrontpos);
	const uint32_t backcol = SkyTexelColumn(angle, skybackcyl, skybackpos);
	const int id = int((frontcol << 16) | (backcol & 0xffff));
	for (int i = 0; i < 4; i++)
	{
		if (skycolids[i] == id)
			return skycolbufs[i].data();
	}
	// Wall commands already queued may still point into the slot about to
	// be refilled (a slot is reused every fourth miss, and the ids are
	// forgotten between tiles while the bytes are not): they are drawn
	// first, or a threaded frame would show the later column in them.
	if (ViewImports.Scene.WaitForWorkers != nullptr)
		ViewImports.Scene.WaitForWorkers();
	const int slot = skycolnext;
	skycolnext = (skycolnext + 1) & 3;
	skycolids[slot] = id;

	const uint8_t *front = SkyColumnOf(fronttex, frontcol);
	const uint8_t *back = SkyColumnOf(skybacktex, backcol);
	const int frontHeight = fronttex->Height;
	const int backHeight = skybacktex->Height;
	std::vector<uint8_t> &buffer = skycolbufs[slot];
	if (buffer.size() < size_t(std::max(frontHeight, 1)))
		buffer.resize(size_t(std::max(frontHeight, 1)));
	for (int r = 0; r < frontHeight; r++)
	{
		const uint8_t texel = front[r];
		buffer[r] = (texel != 0 || backHeight <= 0) ? texel : back[std::min(r, backHeight - 1)];
	}
	return buffer.data();
}

void R_DrawSkyPlane(visplane_s *pl)
{
	SkySelect(pl);
	if (skyfronttex == nullptr || skyfronttex->Height == 0 || skyfronttex->Width == 0)
		return;
	if (skybacktex != nullptr && (skybacktex->Height == 0 || skybacktex->Width == 0))
		skybacktex = nullptr;

	const bool setFixed = fixedcolormap == nullptr;
	if (setFixed)
		fixedcolormap = NormalLight.LightMaps;
	// Without colormaps (no palette loaded) there is no light table to draw
	// the sky through.
	if (fixedcolormap != nullptr)
	{
		ViewImports.Plane.SetColorMapLightFixed(fixedcolormap, 0, 0);
		if (r_skymode != 2 || (level.flags & LEVEL_FORCENOSKYSTRETCH))
			SkyDrawSegments(pl);
		else
			SkyDrawColumns(pl);
	}

	if (setFixed)
		fixedcolormap = nullptr;
}
