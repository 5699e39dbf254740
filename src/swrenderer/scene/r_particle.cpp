/*
 * Turns particles into sprite records and later draws them as blended rectangles.
 * R_ProjectParticle moves the particle into view space and rejects it when it is behind the view,
 * outside the field, off the pass's columns, clipped away at its end columns, or outside its
 * sector's non-sky planes. A particle that passes gets a vissprite holding its rectangle, depth,
 * alpha (in renderFlags), palette index (in startFrac) and colormap. R_DrawParticle_C first draws
 * the masked walls that lie behind it and waits for the queued drawers. It then blends each pixel
 * straight into the canvas.
 */
#include "swrenderer/scene/r_particle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "combat/p_particles.h"
#include "core/calltrace.h"
#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_maputl.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_maskedseg.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, r_fullbrightignoresectorcolor)

namespace
{

// Whether the particle lies behind the destination line of the portal being
// drawn, where the portal's own view does not reach.
bool ParticleBehindPortal(const particle_t *particle)
{
	const line_t *line = CurrentPortal->destLine;
	if (line == nullptr)
		return false;
	const DVector3 &pos = particle->Position;
	if (i_compatflags2 & COMPATF2_POINTONLINE)
		return P_VanillaPointOnLineSide(pos.X, pos.Y, line) != 0;
	// Sign of the cross product against the line; a point within 1/65536 of the line counts as in
	// front.
	return (pos.Y - line->v1->y) * line->dx + (line->v1->x - pos.X) * line->dy > 1 / 65536.;
}

// The 0..255 alpha of the record. Scripts keep opacities within 0..1, but a
// spawner may store any start opacity; out of range it would index past the
// blend tables.
int ParticleAlpha(float opacity)
{
	if (std::isnan(opacity))
		return -1;
	// A NaN gives -1, which the caller rejects. Otherwise the value is clamped and rounded; for
	// example, 0.5 gives 127.5, which rounds to 128.
	return int(std::nearbyint(std::clamp(double(opacity), 0., 1.) * 255));
}

// A screen column or row from its exact value: a NaN (from a position or
// size that is not a number) lies far off the screen, and far values are
// held where no 32-bit sum wraps.
int ParticleScreenPos(double exact)
{
	if (std::isnan(exact))
		return INT32_MIN / 2;
	// Clamping to half the int range lets the caller add centerx without overflow.
	return int(std::clamp<double>(std::nearbyint(exact), INT32_MIN / 2, INT32_MAX / 2));
}

} // namespace

void R_ProjectParticle(particle_t *particle, const sector_t *sector, int shade, int fakeside)
{
	// The walk's hand-over, for readers of the render's order of calls.
	if (CallTrace.Enabled)
		CallTrace.Note("R_ProjectParticle %d sector %d shade %d side %d", int(particle->PaletteColor), sector->sectornum,
		    shade, fakeside);
	if (CurrentPortal != nullptr && ParticleBehindPortal(particle))
		return;
	const int alpha = ParticleAlpha(particle->Opacity);
	if (alpha < 0)
		return;

	const DVector3 pos = particle->Position;
	const double trX = pos.X - ViewPos.X;
	const double trY = pos.Y - ViewPos.Y;
	const double tz = trX * ViewTanCos + trY * ViewTanSin;
	// Written as a negated test so that a NaN depth is also rejected.
	if (!(tz >= 1 / 128.))
		return;
	double tx = trX * ViewSin - trY * ViewCos;
	if (MirrorFlags & RF_XFLIP)
		tx = -tx;
	if (tz <= std::fabs(tx))
		return;

	const double xscale = centerx / tz;
	// For example, a DrawSize of 16 gives a half-size of 2 world units.
	const double halfSize = particle->DrawSize / 8;
	const int x1 = std::max(WindowLeft, centerx + ParticleScreenPos((tx - halfSize) * xscale));
	const int x2 = std::min(WindowRight, centerx + ParticleScreenPos((tx + halfSize) * xscale));
	if (x1 >= x2)
		return;

	const double yscale = xscale * YaspectMul;
	const double z = pos.Z - ViewPos.Z;
	int y1 = ParticleScreenPos(CenterY - (z + halfSize) * yscale);
	int y2 = ParticleScreenPos(CenterY - (z - halfSize) * yscale);
	// Only the two end columns' clips are consulted; the narrowed rows apply to the whole
	// rectangle.
	y1 = std::max({y1, int(ceilingclip[x1]), int(ceilingclip[x2 - 1])});
	y2 = std::min({y2, floorclip[x1] - 1, floorclip[x2 - 1] - 1});
	if (y2 < y1)
		return;

	sector_t *heightsec = sector->GetHeightSec();
	const sector_t *top = sector, *bottom = sector;
	int topPlane = sector_t::ceiling, bottomPlane = sector_t::floor;
	FDynamicColormap *map = sector->ColorMap;
	if (heightsec != nullptr)
	{
		// Side 2 puts the bottom at the height sector's ceiling, side 1 puts the top at its floor,
		// and otherwise both planes come from the height sector.
		if (fakeside == 2)
		{
			bottom = heightsec;
			bottomPlane = sector_t::ceiling;
			map = heightsec->ColorMap;
		}
		else if (fakeside == 1)
		{
			top = heightsec;
			topPlane = sector_t::floor;
			map = heightsec->ColorMap;
		}
		else
		{
			top = bottom = heightsec;
		}
	}
	const auto planeZ = [&pos](const sector_t *s, int which) {
		return which == sector_t::floor ? s->floorplane.ZatPoint(pos.X, pos.Y) : s->ceilingplane.ZatPoint(pos.X, pos.Y);
	};
	// A particle under a non-sky floor, or at or over a non-sky ceiling, is dropped.
	if ((bottom->GetTexture(bottomPlane) != skyflatnum && pos.Z < planeZ(bottom, bottomPlane)) ||
	    (top->GetTexture(topPlane) != skyflatnum && pos.Z >= planeZ(top, topPlane)))
		return;
	if (map == nullptr)
		map = &NormalLight;

	vissprite_t *vis = R_NewVisSprite();
	vis->portalUniq = CurrentPortalUniq;
	vis->heightSector = heightsec;
	vis->sector = const_cast<sector_t *>(sector);
	vis->yScale = float(xscale);
	vis->xScale = R_FixedRound(xscale * 65536);
	vis->depth = float(tz);
	vis->invDepth = float(1 / tz);
	vis->worldPos[0] = float(pos.X);
	vis->worldPos[1] = float(pos.Y);
	vis->worldPos[2] = float(pos.Z);
	vis->deltaX = float(trX);
	vis->deltaY = float(trY);
	vis->topRow = y1;
	vis->bottomRow = y2;
	vis->x1 = int16_t(x1);
	vis->x2 = int16_t(x2);
	vis->isVoxel = false;
	vis->isWallSprite = false;
	vis->inMirror = (MirrorFlags & RF_XFLIP) != 0;
	vis->translation = 0;
	vis->picture = nullptr;
	vis->fakeFloor = nullptr;
	vis->fakeCeiling = nullptr;
	// The palette index comes from the top byte of PaletteColor and the alpha from renderFlags;
	// R_DrawParticle_C reads them back from these fields.
	vis->startFrac = int32_t(particle->PaletteColor >> 24);
	vis->renderFlags = int16_t(alpha);
	vis->fakeSide = uint8_t(fakeside);
	vis->colormapNum = 0;
	vis->floorClip = 0;

	if (fixedlightlev >= 0)
	{
		vis->colormap = map->LightMaps + fixedlightlev;
	}
	else if (fixedcolormap != nullptr)
	{
		vis->colormap = fixedcolormap;
	}
	else if (particle->FullBright)
	{
		vis->colormap = r_fullbrightignoresectorcolor ? FullNormalLight.LightMaps : map->LightMaps;
	}
	else
	{
		// For example, with shade 20 << 16, r_SpriteVisibility 8 and tz 0.5 the subtracted term is
		// 8, giving level 12 and byte offset 3072. Levels are clamped to 0..31.
		const int64_t level =
		    (int64_t(shade) - R_FixedRound(std::min(r_SpriteVisibility * 0.5 / tz, 24.) * 65536)) >> 16;
		vis->colormapNum = uint8_t(std::clamp<int64_t>(level, 0, 31));
		vis->colormap = map->LightMaps + 256 * vis->colormapNum;
	}
}

void R_DrawParticle_C(vissprite_t *vis)
{
	const int x1 = vis->x1, x2 = vis->x2;
	// Rows are clamped to the view; a rectangle left with no columns or rows draws nothing.
	const int y1 = std::max(vis->topRow, 0), y2 = std::min(vis->bottomRow, viewheight - 1);
	if (x1 >= x2 || y2 < y1 || vis->colormap == nullptr)
		return;
	const uint8_t color = vis->colormap[uint8_t(vis->startFrac)];
	const int alpha = std::clamp<int>(vis->renderFlags, 0, 255);

	// Masked walls behind the particle go first, or they would paint over it.
	const int middle = (x1 + x2) / 2;
	for (size_t p = InterestingDrawsegs.Size(); p-- > FirstInterestingDrawseg;)
	{
		drawseg_t *ds = &drawsegs[InterestingDrawsegs[p]];
		if (ds->isFake || ds->x1 >= x2 || ds->x2 <= x1)
			continue;
		const int span = ds->wallX2 - ds->wallX1;
		// The wall's inverse depth is interpolated at the particle's middle column; a zero-width
		// wall uses its left value.
		const double wallInvDepth = span == 0 ? ds->invDepth1
		    : ds->invDepth1 + double(ds->invDepth2 - ds->invDepth1) * (middle - ds->wallX1) / span;
		if (vis->invDepth > wallInvDepth && ds->portalUniq == vis->portalUniq)
			R_RenderMaskedSegRange(ds, std::max<int>(ds->x1, x1), std::min<int>(ds->x2, x2));
	}

	// The pixels are written here, not queued: nothing queued may still be
	// waiting to paint under them.
	DrawerCommandQueue::WaitForWorkers();

	// Alpha becomes one of 64 weights; 255 gives fg weight 64 and bg weight 0, and 127 gives 32
	// each.
	const uint32_t *fgTable = Col2RGB8[(alpha + 1) >> 2];
	const uint32_t *bgTable = Col2RGB8[64 - ((alpha + 1) >> 2)];
	const uint32_t fg = fgTable[color];
	uint8_t *const origin = swrenderer::drawerargs::dc_destorg;
	const int pitch = swrenderer::drawerargs::dc_pitch;
	for (int x = x1; x < x2; x++)
	{
		swrenderer::drawerargs::dc_x = x;
		// Columns that the current portal hides are skipped.
		if (R_SpriteColumnBehindPortal(vis))
			continue;
		uint8_t *dest = origin + swrenderer::ylookup[y1] + x;
		for (int y = y1; y <= y2; y++, dest += pitch)
		{
			// Adds the weighted colours in the packed form the tables hold and folds the sum into
			// an RGB32k index.
			uint32_t c = (fg + bgTable[*dest]) | 0x01F07C1F;
			*dest = RGB32k.All[c & (c >> 15)];
		}
	}
}
