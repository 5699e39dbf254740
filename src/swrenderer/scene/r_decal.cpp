// Wall decals are drawn right after their wall range is stored, while the
// per-column clip arrays still describe that wall: they never need clips of
// their own, and sprites drawn later cover them like they cover the wall.

#include "swrenderer/scene/r_decal.h"

#include <algorithm>
#include <cmath>

#include "combat/a_decals.h"
#include "console/g_state.h"
#include "maploader/r_defs.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_maskedseg.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/r_renderstyle.h"
#include "video/v_colormaps.h"

using swrenderer::basecolfunc;
using swrenderer::colfunc;
using swrenderer::hcolfunc_post1;
using swrenderer::hcolfunc_post4;
using swrenderer::R_FinishSetPatchStyle;
using swrenderer::R_SetColorMapLight;
using swrenderer::R_SetPatchStyle;
using swrenderer::rt_draw4cols;
using swrenderer::rt_initcols;
using swrenderer::rt_map1col;
using swrenderer::rt_map4cols;
using swrenderer::drawerargs::dc_texturemid;
using swrenderer::drawerargs::dc_x;

namespace
{

constexpr uint32_t DecalDrawUpperUnpegged = 0x8;
constexpr uint32_t DecalDrawLowerUnpegged = 0x10;

// The decal's absolute height, from the sectors the wall was drawn with.
double DecalDrawHeight(const DBaseDecal *decal, const line_t *line)
{
	const sector_t *front = frontsector;
	const sector_t *back = backsector != nullptr ? backsector : frontsector;
	const bool lowerUnpegged = (line->flags & DecalDrawLowerUnpegged) != 0;
	switch (decal->RenderFlags & RF_DECAL_RELMASK)
	{
	case RF_DECAL_RELMID:
		return decal->Z + front->GetPlaneTexZ(lowerUnpegged ? sector_t::floor : sector_t::ceiling);
	case RF_DECAL_RELUPPER:
		return decal->Z + ((line->flags & DecalDrawUpperUnpegged) ? front->GetPlaneTexZ(sector_t::ceiling)
		                                                          : back->GetPlaneTexZ(sector_t::ceiling));
	case RF_DECAL_RELLOWER:
		return decal->Z + (lowerUnpegged ? front->GetPlaneTexZ(sector_t::ceiling) : back->GetPlaneTexZ(sector_t::floor));
	default:
		return decal->Z;
	}
}

// Finite also as a float, which the projection works in.
bool DecalDrawFinite(const DVector2 &v)
{
	constexpr double limit = 1e30;
	return std::fabs(v.X) < limit && std::fabs(v.Y) < limit;
}

bool DecalDrawHasFade(const FDynamicColormap *map)
{
	return (map->FadeColor.r | map->FadeColor.g | map->FadeColor.b) != 0;
}

// One pass of columns x1..x2: single columns up to the first multiple of
// four, groups of four through the four-column buffer up to stop4, then
// single columns again. Per-column light is set before each single column
// and before each group.
void DecalDrawColumns(int x1, int x2, int stop4, FDynamicColormap *map, bool perColumn)
{
	dc_x = x1;
	while (dc_x < stop4 && (dc_x & 3) != 0)
	{
		if (perColumn)
			R_SetColorMapLight(map, rw_light, wallshade);
		R_WallSpriteColumn(false);
		dc_x++;
	}
	while (dc_x + 4 <= stop4)
	{
		const int first = dc_x;
		if (perColumn)
			R_SetColorMapLight(map, rw_light, wallshade);
		rt_initcols(nullptr);
		for (int i = 0; i < 4; i++)
		{
			R_WallSpriteColumn(true);
			dc_x++;
		}
		rt_draw4cols(first);
	}
	while (dc_x < x2)
	{
		if (perColumn)
			R_SetColorMapLight(map, rw_light, wallshade);
		R_WallSpriteColumn(false);
		dc_x++;
	}
}

// Draws one decal over the record's range; WallC and WallT may be left
// replaced, the caller puts them back.
void DecalDrawOne(DBaseDecal *decal, side_t *wall, drawseg_t *ds, const FWallCoords &wallCoords)
{
	const seg_t *seg = ds->curline;
	const double z = DecalDrawHeight(decal, seg->linedef);

	FTexture *tex = TexMan(decal->PicNum, true);
	if (tex == nullptr || tex->UseType == TEXUSE_Null || tex->Width == 0 || tex->Height == 0)
		return;
	WallSpriteTile = tex;

	double x, y;
	decal->GetXY(wall, x, y);
	const DVector2 delta{seg->v2->x - seg->v1->x, seg->v2->y - seg->v1->y};
	const double length = delta.Length();
	const DVector2 dir = length != 0 ? delta / length : DVector2{0, 0};
	const DVector2 eye{ViewPos.X, ViewPos.Y};
	const DVector2 at{x, y};
	const double leftEdge = tex->OffsetX * decal->ScaleX;
	const double rightEdge = (tex->Width - tex->OffsetX) * decal->ScaleX;
	const DVector2 left = at - dir * leftEdge - eye, right = at + dir * rightEdge - eye;
	// A decal read from a damaged savegame may sit at no finite place or
	// have no finite size; the projection would turn that into columns.
	if (!DecalDrawFinite(left) || !DecalDrawFinite(right) || !std::isfinite(decal->ScaleY) || decal->ScaleY == 0)
		return;
	if (WallC.Init(left, right, 0.75) || !std::isfinite(WallC.leftDepth) || !std::isfinite(WallC.rightDepth))
		return;
	if (WallC.firstColumn >= ds->x2 || WallC.endColumn <= ds->x1)
		return;
	WallT.InitFromWallCoords(&WallC);

	const bool twoSided = backsector != nullptr;
	bool twoPasses = false;
	const uint32_t clipMode = decal->RenderFlags & RF_DECAL_CLIPMASK;
	// A one-sided wall has no upper or lower part. Its clip arrays are
	// closed after the wall (ceiling clip at the bottom row, floor clip at
	// -1), so clipping to either part would spill the decal over the floor
	// or have it start above the first row of the screen.
	if (!twoSided && (clipMode == RF_DECAL_CLIPUPPER || clipMode == RF_DECAL_CLIPLOWER))
		return;
	switch (clipMode)
	{
	case RF_DECAL_CLIPUPPER:
		mceilingclip = walltop;
		mfloorclip = ceilingclip;
		break;
	case RF_DECAL_CLIPLOWER:
		mceilingclip = floorclip;
		mfloorclip = wallbottom;
		break;
	case RF_DECAL_CLIPMID:
		// A two-sided seg has no clip of its middle part; a one-sided seg's
		// sprite clips close every column, so such a decal never shows.
		if (twoSided || ds->spriteTopClip < 0 || ds->spriteBottomClip < 0)
			return;
		mceilingclip = openings + ds->spriteTopClip - ds->x1;
		mfloorclip = openings + ds->spriteBottomClip - ds->x1;
		break;
	default:
		mceilingclip = walltop;
		if (twoSided)
		{
			mfloorclip = ceilingclip;
			twoPasses = true;
		}
		else
		{
			mfloorclip = wallbottom;
		}
		break;
	}

	const int x1 = std::max<int>(WallC.firstColumn, ds->x1);
	const int x2 = std::min<int>(WallC.endColumn, ds->x2);
	dc_texturemid = (z - ViewPos.Z) / decal->ScaleY + tex->OffsetY;
	if (x1 >= x2)
		return;

	PrepWall(swall, lwall, tex->Width, x1, x2);
	if (decal->RenderFlags & RF_DECAL_XFLIP)
	{
		// Wrapping arithmetic: a column position far off the picture wraps
		// like the drawers wrap it.
		const uint32_t texRight = uint32_t(tex->Width) << 16;
		for (int col = x1; col < x2; col++)
			lwall[col] = int32_t(texRight - uint32_t(lwall[col]) - 1u);
	}

	FDynamicColormap *usecolormap = basecolormap;
	bool substituted = false;
	if (decal->RenderStyle == LegacyRenderStyles[STYLE_Add] && DecalDrawHasFade(usecolormap))
	{
		usecolormap = GetSpecialLights(usecolormap->LightColor, PalEntry{0, 0, 0, 0}, usecolormap->Desaturation);
		substituted = true;
	}
	const float lightAtX1 = rw_lightleft + float(x1 - wallCoords.firstColumn) * rw_lightstep;
	bool perColumn = false;
	FDynamicColormap *brightmap = r_fullbrightignoresectorcolor ? &FullNormalLight : usecolormap;
	if (fixedlightlev >= 0)
		R_SetColorMapLight(brightmap, 0, (fixedlightlev >> 8) << 16);
	else if (fixedcolormap != nullptr)
		R_SetColorMapLight(fixedcolormap, 0, 0);
	else if (!foggy && (decal->RenderFlags & RF_DECAL_FULLBRIGHT))
		R_SetColorMapLight(brightmap, 0, 0);
	else
		perColumn = true;

	double yscale = decal->ScaleY;
	if (decal->RenderFlags & RF_DECAL_YFLIP)
	{
		sprflipvert = true;
		dc_texturemid -= tex->Height;
		yscale = -yscale;
	}
	else
	{
		sprflipvert = false;
	}
	MaskedScaleY = float(1 / yscale);

	const int passes = twoPasses ? 2 : 1;
	for (int pass = 0; pass < passes; pass++)
	{
		rw_light = lightAtX1;
		const int mode = R_SetPatchStyle(decal->RenderStyle, float(decal->Alpha), int(decal->Translation),
		                                 decal->AlphaColor);
		if (!substituted)
			usecolormap = basecolormap;
		if (mode == 0)
		{
			mceilingclip = floorclip;
			mfloorclip = wallbottom;
			R_FinishSetPatchStyle();
			break;
		}
		DecalDrawColumns(x1, x2, mode == 1 ? x1 : (x2 & ~3), usecolormap, perColumn);
		// The second pass covers the lower part of a two-sided wall.
		mceilingclip = floorclip;
		mfloorclip = wallbottom;
		R_FinishSetPatchStyle();
	}

	colfunc = basecolfunc;
	hcolfunc_post1 = rt_map1col;
	hcolfunc_post4 = rt_map4cols;
	R_FinishSetPatchStyle();
}

} // namespace

void R_RenderWallDecals(side_t *wall, drawseg_t *draw_segment)
{
	if (wall == nullptr || draw_segment == nullptr || draw_segment->curline == nullptr ||
	    draw_segment->curline->linedef == nullptr || frontsector == nullptr)
		return;
	const FWallCoords keep = WallC;
	const FWallTmapVals keepTmap = WallT;
	for (DBaseDecal *decal = wall->FirstDecal; decal != nullptr; decal = decal->WallNext)
	{
		if ((decal->RenderFlags & RF_DECAL_INVISIBLE) || !viewactive || decal->PicNum.GetIndex() < 1)
			continue;
		DecalDrawOne(decal, wall, draw_segment, keep);
		WallC = keep;
		WallT = keepTmap;
	}
}
