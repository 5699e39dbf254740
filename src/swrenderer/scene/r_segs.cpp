/*
 * Turns the wall ranges that the BSP walk hands over into draw segments. It draws each range's
 * visible parts column by column and narrows the shared ceilingclip and floorclip rows, so that
 * walls and planes drawn later are clipped to what is still open. R_NewWall prepares the per-wall
 * state once: the parts, the plane marks, lwall, swall and the light. R_StoreWallRange then fills
 * the record at ds_p, decides the sprite clips and masked data, extends the visplanes, runs
 * R_RenderSegLoop and queues decals or a portal. Per-column data of varying length lives in the
 * openings pool, and records refer to it by index because the pool can move when it grows.
 */
#include "swrenderer/scene/r_segs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_decal.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "textures/r_sky.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_walldraw.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

// Draw segments in order, with ds_p the next free record. R_CheckDrawSegs rebases ds_p and
// firstdrawseg when the array moves, so any other pointer into it is stale after that call.
drawseg_t *drawsegs;
size_t MaxDrawSegs;
drawseg_t *ds_p;
drawseg_t *firstdrawseg;
// Indices into drawsegs of records that have a fog boundary or masked columns. They are stored as
// indices so they survive reallocation.
TArray<int> InterestingDrawsegs;
size_t FirstInterestingDrawseg;

// Pool of int16 entries with lastopening as the next free index. Masked data packs each int32 or
// float into two entries.
int16_t *openings;
size_t maxopenings;
size_t lastopening;

// Open rows per column lie between ceilingclip and floorclip. A column is closed when ceilingclip
// is viewheight and floorclip is -1, as a middle texture leaves it.
int16_t ceilingclip[MAXWIDTH];
int16_t floorclip[MAXWIDTH];
// The current wall's projected top and bottom rows.
int16_t walltop[MAXWIDTH];
int16_t wallbottom[MAXWIDTH];
// The back sector's ceiling and floor rows, which are the bottom of the top part and the top of
// the bottom part.
int16_t wallupper[MAXWIDTH];
int16_t walllower[MAXWIDTH];
// swall holds each column's scale and lwall its 16.16 texture column, both filled by PrepWall for
// the current wall.
float swall[MAXWIDTH];
int32_t lwall[MAXWIDTH];

// Current wall state, set by R_NewWall and read by R_StoreWallRange and the column loop.
side_t *sidedef;
line_t *linedef;
FTexture *toptexture, *midtexture, *bottomtexture;
int32_t rw_offset_top, rw_offset_mid, rw_offset_bottom;
double rw_texturemid_top, rw_texturemid_mid, rw_texturemid_bottom;
double rw_scalex_top, rw_scaley_top;
double rw_scalex_mid, rw_scaley_mid;
double rw_scalex_bottom, rw_scaley_bottom;
double rw_lowerpegz;
int32_t rw_offset;
FTexture *rw_pic;
// The x scale lwall was last prepared with; SegsDrawPart prepares lwall again only when a part's
// scale differs.
double lwallscale;
// rw_light is the light at rw_firstcol, stepped by rw_lightstep per column.
float rw_light, rw_lightleft, rw_lightstep;
// (244 - light level - extra light) * 16384; for example, level 160 with no extra light gives
// 1376256.
int32_t wallshade;
bool markfloor, markceiling, rw_markportal;
// Half-open column range of the range being stored.
int rw_firstcol, rw_endcol;

CVAR(Bool, r_fogboundary, true, 0)
CVAR(Bool, r_drawmirrors, true, 0)

namespace
{

// Line and side bits the wall code reads.
constexpr uint32_t SegsLineUpperUnpegged = 0x8;
// Line specials compared with linedef->special; the first marks a mirror line.
constexpr uint32_t SegsLineLowerUnpegged = 0x10;
constexpr uint32_t SegsLineMapped = 0x100;
constexpr uint8_t SegsSideClipMidTex = 0x10;
constexpr uint8_t SegsSideWrapMidTex = 0x20;
constexpr int SegsLineMirror = 182;
constexpr int SegsLineHorizon = 9;
// 3D-floor bits of the draw-segment decisions.
constexpr unsigned SegsFloorRenderSides = 0x4;
// Plane flags ignored when comparing front and back floors.
constexpr unsigned SegsFloorSideModes = 0xC000;
// Plane flags that do not change how a floor looks from a wall.
constexpr uint32_t SegsFloorFlagsIgnored = 0x2 | 0x10 | 0x20 | 0x100;
// Nearer than this at either end a wall gets no masked data.
constexpr float SegsMaskedNearest = 0.75f;
// One 16.16 fixed-point unit, used as the tolerance for eye-to-plane distances.
constexpr double SegsEpsilon = 1. / 65536;

// Rounds to the nearest 16.16 value; for example, 1.5 gives 98304.
int32_t SegsToFixed(double value)
{
	return int32_t(std::nearbyint(value * 65536));
}

int32_t SegsRoundToInt(double value)
{
	return int32_t(std::nearbyint(value));
}

// Exact comparison of all four plane terms; planes that differ only by rounding still count as
// different.
bool SegsPlanesDiffer(const secplane_t &a, const secplane_t &b)
{
	return a.normal.X != b.normal.X || a.normal.Y != b.normal.Y || a.normal.Z != b.normal.Z || a.D != b.D;
}

// Signed distance of the eye from the plane when the normal has unit length; the sign tells the
// side.
double SegsEyeDistance(const secplane_t &plane)
{
	return plane.normal.X * ViewPos.X + plane.normal.Y * ViewPos.Y + plane.normal.Z * ViewPos.Z + plane.D;
}

bool SegsHasLightList(const sector_t *sec)
{
	return sec->e != nullptr && sec->e->XFloor.lightlist.Size() != 0;
}

// A front colormap with no fade, or with a black fade, never makes a boundary. A coloured front
// fade against a missing back colormap does.
bool SegsFadeDiffers(const FDynamicColormap *front, const FDynamicColormap *back)
{
	if (front == nullptr)
		return false;
	const PalEntry f = front->FadeColor;
	if (f.r == 0 && f.g == 0 && f.b == 0)
		return false;
	if (back == nullptr)
		return true;
	const PalEntry b = back->FadeColor;
	return f.r != b.r || f.g != b.g || f.b != b.b;
}

bool SegsBothCeilingsSky()
{
	return backsector != nullptr && frontsector->GetTexture(sector_t::ceiling) == skyflatnum &&
	       backsector->GetTexture(sector_t::ceiling) == skyflatnum;
}

// The line has a line portal that is drawn.
bool SegsVisibleLinePortal(const line_t *line)
{
	// A portalindex past the end of the table means the line has no portal.
	return line->portalindex < linePortals.Size() && (linePortals[line->portalindex].mFlags & PortalFlagVisible);
}

// The side's part texture as drawn (animated, paletted substitutes).
FTexture *SegsPartTexture(int part)
{
	return TexMan(sidedef->GetTexture(part), true);
}

bool SegsIsNullTexture(const FTexture *tex)
{
	return tex == nullptr || tex->UseType == TEXUSE_Null;
}

// The middle texture takes part in the plane and masked decisions when it is
// clipped or wrapped.
bool SegsMidTextureMarks()
{
	if (!sidedef->GetTexture(side_t::mid).isValid())
		return false;
	return (linedef->flags & (ML_CLIP_MIDTEX | ML_WRAP_MIDTEX)) ||
	       (sidedef->Flags & (SegsSideClipMidTex | SegsSideWrapMidTex));
}

// Any visible difference between the front and back floors means the floor plane must be drawn
// across this line. Light lists and a clipped or wrapped middle texture force it too.
bool SegsMustMarkFloor()
{
	const sector_t::splane &f = frontsector->planes[sector_t::floor];
	const sector_t::splane &b = backsector->planes[sector_t::floor];
	if (rw_mustmarkfloor || SegsPlanesDiffer(frontsector->floorplane, backsector->floorplane) ||
	    frontsector->lightlevel != backsector->lightlevel || f.Texture.GetIndex() != b.Texture.GetIndex() ||
	    f.Light != b.Light || f.xOffset != b.xOffset || f.yOffset + f.baseYOffset != b.yOffset + b.baseYOffset ||
	    f.xScale != b.xScale || f.yScale != b.yScale || f.Angle + f.baseAngle != b.Angle + b.baseAngle ||
	    f.alpha != b.alpha || frontsector->GetHeightSec() != nullptr ||
	    (f.Flags & ~SegsFloorFlagsIgnored) != (b.Flags & ~SegsFloorFlagsIgnored) ||
	    frontsector->ColorMap != backsector->ColorMap)
		return true;
	if (SegsHasLightList(frontsector) || SegsHasLightList(backsector))
		return true;
	return SegsMidTextureMarks();
}

// Same test for ceilings, except that a height sector forces marking only when the back ceiling is
// not sky, and flags are compared in full.
bool SegsMustMarkCeiling()
{
	const sector_t::splane &f = frontsector->planes[sector_t::ceiling];
	const sector_t::splane &b = backsector->planes[sector_t::ceiling];
	if (rw_mustmarkceiling || SegsPlanesDiffer(frontsector->ceilingplane, backsector->ceilingplane) ||
	    frontsector->lightlevel != backsector->lightlevel || f.Texture.GetIndex() != b.Texture.GetIndex() ||
	    f.xOffset != b.xOffset || f.yOffset + f.baseYOffset != b.yOffset + b.baseYOffset ||
	    f.xScale != b.xScale || f.yScale != b.yScale || f.Angle + f.baseAngle != b.Angle + b.baseAngle ||
	    f.alpha != b.alpha)
		return true;
	if (frontsector->GetHeightSec() != nullptr && backsector->GetTexture(sector_t::ceiling) != skyflatnum)
		return true;
	if (f.Light != b.Light || f.Flags != b.Flags || frontsector->ColorMap != backsector->ColorMap)
		return true;
	if (SegsHasLightList(frontsector) || SegsHasLightList(backsector))
		return true;
	return SegsMidTextureMarks();
}

// The texture row at the eye's height of one part, from the table of peg
// rules, before and after the part's row offset.
struct SegsRowInput
{
	int part;
	double yrepeat;
	double height;
};

// Example of the untouched middle part, with no flip and a non-negative offset: row = y * (ceiling
// - eye). A ceiling at 128 seen from 41 with y 1 gives 87. With lower unpegged it is y * (floor -
// eye) + H, so floor 0, eye 41 and H 64 give 23.
double SegsTextureMid(const SegsRowInput &in, FTexture *tex)
{
	const double Z = ViewPos.Z;
	const bool flip = in.yrepeat < 0;
	// A negative y repeat flips the texture, which also negates its row offset.
	double r = sidedef->textures[in.part].yOffset;
	if (flip)
		r = -r;
	const double H = in.height;
	const double y = in.yrepeat;
	const double frontFloorZ = frontsector->planes[sector_t::floor].TexZ;
	const double frontCeilZ = frontsector->planes[sector_t::ceiling].TexZ;
	double row = 0;
	if (in.part == side_t::mid)
	{
		if (linedef->flags & SegsLineLowerUnpegged)
			row = flip ? y * (frontFloorZ - Z) : y * (frontFloorZ - Z) + H;
		else if (!flip)
			row = y * (frontCeilZ - Z) + (r < 0 ? H : 0);
		else
			row = y * (frontCeilZ - Z) + H;
	}
	else if (in.part == side_t::top)
	{
		const double backCeilZ = backsector->planes[sector_t::ceiling].TexZ;
		if (linedef->flags & SegsLineUpperUnpegged)
			row = flip ? y * (frontCeilZ - Z) + H : y * (frontCeilZ - Z) + (r < 0 ? H : 0);
		else
			row = flip ? y * (backCeilZ - Z) : y * (backCeilZ - Z) + H;
	}
	else
	{
		const double backFloorZ = backsector->planes[sector_t::floor].TexZ;
		if (linedef->flags & SegsLineLowerUnpegged)
			row = y * (rw_lowerpegz - Z);
		else if (!flip)
			row = y * (backFloorZ - Z) + (r < 0 ? H : 0);
		else
			row = y * (backFloorZ - Z) + H;
	}
	// World-panned textures scale the offset by the repeat; others add it in texels.
	return row + (tex->WorldPanning ? r * y : r);
}

// Sets a part's texture, offset, scales and row; null when the side has no
// texture there.
FTexture *SegsSetupPart(int part, int32_t &offset, double &scalex, double &scaley, double &texturemid)
{
	// When this returns null, the caller's offset, scale and row fields keep their old values.
	FTexture *tex = SegsPartTexture(part);
	if (tex == nullptr)
		return nullptr;
	const side_t::part &p = sidedef->textures[part];
	offset = SegsToFixed(p.xOffset);
	scalex = p.xScale;
	scaley = p.yScale;
	// The repeat is the texture's own y scale times the side's, and the height is in texels.
	texturemid = SegsTextureMid({part, tex->ScaleY * p.yScale, double(tex->Height)}, tex);
	return tex;
}

// Stops marking a plane the eye cannot see: a floor the eye is at or below, or a ceiling the eye
// is not more than one unit beneath, judged by the normal's direction. Sky ceilings stay marked.
void SegsMarkPlanesFromEye()
{
	// Sectors with a height sector keep their marks.
	if (frontsector->GetHeightSec() != nullptr)
		return;
	const secplane_t &fp = frontsector->floorplane;
	const double fd = SegsEyeDistance(fp);
	if ((fp.normal.Z >= 0 && fd <= SegsEpsilon) || (fp.normal.Z < 0 && fd >= -SegsEpsilon))
		markfloor = false;
	if (frontsector->GetTexture(sector_t::ceiling) != skyflatnum)
	{
		const secplane_t &cp = frontsector->ceilingplane;
		const double cd = SegsEyeDistance(cp);
		if (!((cp.normal.Z > 0 && cd < -SegsEpsilon) || (cp.normal.Z <= 0 && cd > SegsEpsilon)))
			markceiling = false;
	}
}

// Sets up a two-sided wall: the plane marks, the top and bottom parts, and the lower peg height.
void SegsNewTwoSidedWall()
{
	rw_lowerpegz = frontsector->planes[sector_t::ceiling].TexZ;
	const bool bothSky = SegsBothCeilingsSky();
	// Under two sky ceilings the top part is dropped. The wall starts at the back ceiling's rows,
	// and lower pegging measures from the back ceiling.
	if (bothSky)
	{
		if (rw_havehigh)
		{
			std::copy(wallupper + WallC.firstColumn, wallupper + WallC.endColumn, walltop + WallC.firstColumn);
			rw_havehigh = false;
		}
		else if (rw_havelow && SegsPlanesDiffer(frontsector->ceilingplane, backsector->ceilingplane))
		{
			// Without a top part, walltop still follows the back ceiling when the two ceiling
			// planes differ.
			R_CreateWallSegmentYSloped(walltop, backsector->ceilingplane, &WallC);
		}
		rw_lowerpegz = backsector->planes[sector_t::ceiling].TexZ;
	}

	const bool portal = SegsVisibleLinePortal(linedef);
	// A visible portal, or a closed opening where the back ceiling is at or below the front floor
	// (or the back floor at or above the front ceiling) at both ends, marks both planes.
	if (portal || (rw_backcz1 <= rw_frontfz1 && rw_backcz2 <= rw_frontfz2) ||
	    (rw_backfz1 >= rw_frontcz1 && rw_backfz2 >= rw_frontcz2))
	{
		markfloor = markceiling = true;
	}
	else
	{
		markfloor = SegsMustMarkFloor();
		// Two sky ceilings never mark the ceiling here.
		markceiling = bothSky ? false : SegsMustMarkCeiling();
	}

	if (rw_havehigh)
		toptexture = SegsSetupPart(side_t::top, rw_offset_top, rw_scalex_top, rw_scaley_top, rw_texturemid_top);
	if (rw_havelow)
		bottomtexture = SegsSetupPart(side_t::bottom, rw_offset_bottom, rw_scalex_bottom, rw_scaley_bottom,
		    rw_texturemid_bottom);
	// Set last, because SegsVisibleLinePortal was evaluated once above for both uses.
	rw_markportal = portal;
}

// The x scale lwall is prepared with: the first part that has a texture,
// or 1 for a wall that only shows a fog boundary; 0 for none.
double SegsLWallScale()
{
	// The middle part wins only when the side names a valid middle texture.
	if (FTexture *mid = SegsPartTexture(side_t::mid); mid != nullptr && sidedef->GetTexture(side_t::mid).isValid())
		return mid->ScaleX * sidedef->textures[side_t::mid].xScale;
	if (toptexture != nullptr)
		return toptexture->ScaleX * rw_scalex_top;
	if (bottomtexture != nullptr)
		return bottomtexture->ScaleX * rw_scalex_bottom;
	if (R_WallHasFogBoundary())
		return 1;
	return 0;
}

// Fixed lighting gives a constant light of 1. Otherwise the light is visibility over depth,
// interpolated across columns. For example, visibility 8 at depths 2 and 4 over 100 columns gives
// a left light of 4 and a step of -0.02.
void SegsNewWallLight()
{
	if (fixedcolormap != nullptr || fixedlightlev >= 0)
	{
		rw_lightleft = 1;
		rw_lightstep = 0;
		return;
	}
	const int level = sidedef->GetLightLevel(foggy, frontsector->lightlevel, false, nullptr);
	const double GlobVis = r_WallVisibility;
	wallshade = (244 - level - r_actualextralight) * 16384;
	rw_lightleft = float(GlobVis / WallC.leftDepth);
	rw_lightstep = float((GlobVis / WallC.rightDepth - rw_lightleft) / (WallC.endColumn - WallC.firstColumn));
}

// The returned pointer is valid only until the next R_NewOpening call; callers fill it before
// allocating again.
int16_t *SegsNewClip(size_t &index, int n)
{
	index = R_NewOpening(n);
	return openings + index;
}

void SegsFillOpening(int32_t &field, int n, int16_t value)
{
	size_t index;
	int16_t *clip = SegsNewClip(index, n);
	std::fill(clip, clip + n, value);
	field = int32_t(index);
}

void SegsCopyOpening(int32_t &field, const int16_t *source, int n)
{
	size_t index;
	int16_t *clip = SegsNewClip(index, n);
	std::copy(source, source + n, clip);
	field = int32_t(index);
}

// Bit 1 of spriteClip pairs with spriteBottomClip and bit 2 with spriteTopClip. Clips not filled
// here are copied from floorclip and ceilingclip after the column loop.
void SegsSpriteClips(drawseg_t *ds, int n)
{
	// A portal or mirror keeps its opening: the clips copied after the
	// column loop are the window its pass is drawn through. Closing them as
	// for a solid wall would leave that window empty.
	if (rw_markportal)
	{
		ds->spriteClip = 3;
		return;
	}
	// A one-sided wall hides everything behind it, so both clips are stored as closed columns.
	if (backsector == nullptr)
	{
		SegsFillOpening(ds->spriteTopClip, n, int16_t(viewheight));
		SegsFillOpening(ds->spriteBottomClip, n, -1);
		ds->spriteClip = 3;
		return;
	}
	// Bottom clipping is needed when the front floor is higher at either end, or the eye is below
	// the back floor.
	if (rw_frontfz1 > rw_backfz1 || rw_frontfz2 > rw_backfz2 || SegsEyeDistance(backsector->floorplane) < -SegsEpsilon)
		ds->spriteClip |= 1;
	if (rw_backcz1 > rw_frontcz1 || rw_backcz2 > rw_frontcz2 ||
	    SegsEyeDistance(backsector->ceilingplane) < -SegsEpsilon)
		ds->spriteClip |= 2;
	// A closed opening fills its clip at once, so no copy is made after the loop.
	if (doorclosed || (rw_backcz1 <= rw_frontfz1 && rw_backcz2 <= rw_frontfz2))
	{
		SegsFillOpening(ds->spriteBottomClip, n, -1);
		ds->spriteClip |= 1;
	}
	if (doorclosed || (rw_backfz1 >= rw_frontcz1 && rw_backfz2 >= rw_frontcz2))
	{
		SegsFillOpening(ds->spriteTopClip, n, int16_t(viewheight));
		ds->spriteClip |= 2;
	}
}

// Bit 1 marks a back sector with a 3D floor whose sides are drawn, and bit 2 does the same for the
// front sector. The result is 0 when 3D floors are off.
uint8_t SegsFakeBoundary()
{
	if (!r_3dfloors)
		return 0;
	uint8_t bits = 0;
	auto sidesShown = [](const sector_t *sec, unsigned modeMask, unsigned modeRefused) {
		if (sec == nullptr || sec->e == nullptr)
			return false;
		for (const F3DFloor *ff : sec->e->XFloor.ffloors)
		{
			if ((ff->flags & SegsFloorRenderSides) && (ff->flags & modeMask) != modeRefused)
				return true;
		}
		return false;
	};
	// No 3D floor sets 0x8000 yet, so the back test only refuses the modes
	// that would draw from the other side.
	if (sidesShown(backsector, SegsFloorSideModes, 0x8000))
		bits |= 1;
	if (sidesShown(frontsector, SegsFloorSideModes, 0))
		bits |= 2;
	return bits;
}

// Stores each column's texture column and scale as two int16 entries apiece. memcpy is used
// because the pool's element type is int16.
void SegsStoreMaskedData(drawseg_t *ds, int start, int stop)
{
	const int n = stop - start;
	FTexture *tex = SegsPartTexture(side_t::mid);
	const side_t::part &mid = sidedef->textures[side_t::mid];
	int32_t xoffset = SegsToFixed(mid.xOffset);
	// A world-panned offset is scaled by the x scale lwall was prepared with.
	if (tex != nullptr && tex->WorldPanning)
		xoffset = SegsRoundToInt(xoffset * lwallscale);

	// Two entries per column, because each value is 32 bits wide.
	size_t columnsIndex = R_NewOpening(2 * ptrdiff_t(n));
	size_t scalesIndex = R_NewOpening(2 * ptrdiff_t(n));
	ds->maskedColumns = int32_t(columnsIndex);
	ds->maskedScales = int32_t(scalesIndex);
	for (int i = 0; i < n; i++)
	{
		// The sum is taken unsigned so that an overflow wraps instead of being undefined.
		const int32_t column = int32_t(uint32_t(lwall[start + i]) + uint32_t(xoffset));
		std::memcpy(openings + columnsIndex + 2 * size_t(i), &column, sizeof(column));
		std::memcpy(openings + scalesIndex + 2 * size_t(i), &swall[start + i], sizeof(float));
	}
	ds->maskedScaleY = float((tex != nullptr ? tex->ScaleY : 1.) * mid.yScale);
	// The inverse scale is interpolated linearly across the range. For example, y scale 1 with
	// swall 0.5 at the start and 0.25 at the end over 10 columns gives iScale 2 and a step of 0.2.
	if (n >= 1)
	{
		ds->iScale = 1 / (ds->maskedScaleY * swall[start]);
		ds->iScaleStep = (1 / (ds->maskedScaleY * swall[stop - 1]) - ds->iScale) / n;
	}
	else
	{
		ds->iScale = 0;
		ds->iScaleStep = 0;
	}
}

// Step 5 of storing a range: whether the range keeps masked data. The 3D
// floor bits are set on the record either way.
bool SegsMaskedDecision(drawseg_t *ds, int start, int stop)
{
	// One-sided walls and 3D floor passes never keep masked data.
	if (backsector == nullptr || ds->isFake)
		return false;
	// Set before any refusal, so that the record has the 3D floor bits even when it keeps nothing
	// else.
	ds->fakeBoundary = SegsFakeBoundary();
	const bool fog = R_WallHasFogBoundary();
	if (SegsIsNullTexture(SegsPartTexture(side_t::mid)) && ds->fakeBoundary == 0 && !fog)
		return false;
	// 12 and 3 are the codes R_CreateWallSegmentY returns for rows all below and all above the
	// view. A textured top or bottom part then covers the whole range.
	if ((rw_ceilstat == 12 && sidedef->GetTexture(side_t::top).isValid()) ||
	    (rw_floorstat == 3 && sidedef->GetTexture(side_t::bottom).isValid()))
		return false;
	// Walls nearer than 0.75 at either end are refused.
	if (WallC.leftDepth < SegsMaskedNearest || WallC.rightDepth < SegsMaskedNearest)
		return false;

	const int n = stop - start;
	// Saves ceilingclip before the column loop narrows it.
	SegsCopyOpening(ds->topClipBackup, ceilingclip + start, n);
	ds->fogBoundary = fog;
	const uint8_t before = ds->fakeBoundary;
	// Bit 4 marks a valid middle texture; masked columns are stored when any of the bits is set.
	if (sidedef->GetTexture(side_t::mid).isValid())
		ds->fakeBoundary |= 4;
	if ((ds->fakeBoundary & 4) || before != 0)
		SegsStoreMaskedData(ds, start, stop);

	ds->light = rw_light;
	ds->lightStep = rw_lightstep;
	// Polyobject sides reuse the wall's shade; other sides recompute it with the same formula.
	if (sidedef->Flags & WALLF_POLYOBJ)
		ds->shade = wallshade;
	else
		ds->shade = (244 - (sidedef->GetLightLevel(foggy, frontsector->lightlevel, false, nullptr) + r_actualextralight)) *
		            16384;
	// Only records with a fog boundary or masked columns are queued for the masked pass.
	if (ds->fogBoundary || ds->maskedColumns != -1)
		InterestingDrawsegs.Push(int(ds - drawsegs));
	return true;
}

// R_CheckPlane may return another plane for the range. A missing plane turns its marking off so
// that the loop writes no rows into it.
void SegsCheckPlanes(int start, int stop)
{
	if (markceiling)
	{
		if (ceilingplane != nullptr)
			ceilingplane = R_CheckPlane(ceilingplane, start, stop);
		else
			markceiling = false;
	}
	if (markfloor)
	{
		if (floorplane != nullptr)
			floorplane = R_CheckPlane(floorplane, start, stop);
		else
			markfloor = false;
	}
}

// Queues the portal seen through this range, clipped to the rows the wall left open.
void SegsAddPortal(const drawseg_t *ds)
{
	PortalDrawseg pds;
	pds.sourceLine = curline->linedef;
	if (curline->linedef->special == SegsLineMirror)
		pds.destLine = curline->linedef;
	else if (SegsVisibleLinePortal(curline->linedef))
		pds.destLine = linePortals[curline->linedef->portalindex].mDestination;
	pds.x1 = ds->x1;
	pds.x2 = ds->x2;
	pds.len = ds->x2 - ds->x1;
	// Clip rows are clamped to 0 through viewheight - 1. With viewheight 200, a closed top of 200
	// becomes 199.
	const int16_t limit = int16_t(std::max(viewheight - 1, 0));
	if (pds.len > 0)
	{
		// A record without a clip gives row 0 in every column.
		auto copyClip = [&](TArray<int16_t> &dest, int32_t index) {
			dest.Resize(unsigned(pds.len));
			for (int i = 0; i < pds.len; i++)
				dest[unsigned(i)] = index < 0 ? 0 : std::clamp<int16_t>(openings[size_t(index) + size_t(i)], 0, limit);
		};
		copyClip(pds.topClip, ds->spriteTopClip);
		copyClip(pds.bottomClip, ds->spriteBottomClip);
	}
	pds.isMirror = curline->linedef->special == SegsLineMirror;
	WallPortals.Push(std::move(pds));
}

// The colormap of the fixed light, selected before a part is drawn.
void SegsSetFixedLight()
{
	// A fixed colormap without a fixed light level uses its table at light 0. A fixed light level
	// uses either full normal light or the sector colormap.
	if (fixedlightlev < 0 && fixedcolormap != nullptr)
	{
		ViewImports.Scene.SetColorMapLightTable(fixedcolormap, 0, 0);
	}
	else if (fixedlightlev >= 0)
	{
		FDynamicColormap *base = r_fullbrightignoresectorcolor ? &FullNormalLight : basecolormap;
		ViewImports.Scene.SetColorMapLight(base, 0, (fixedlightlev / 256) * 65536);
	}
}

// Draws one part of the wall over the loop's range.
void SegsDrawPart(FTexture *tex, double texturemid, double scalex, double scaley, int32_t offset,
    int16_t *top, int16_t *bottom, double topz, double bottomz)
{
	*ViewImports.Scene.dc_texturemid = texturemid;
	// Draws the part's columns over rw_firstcol through rw_endcol.
	rw_pic = tex;
	const double xscale = tex->ScaleX * scalex;
	// Parts with different x scales share lwall, so it is prepared again on a change.
	if (xscale != lwallscale)
	{
		PrepLWall(lwall, xscale * sidedef->TexelLength, WallC.firstColumn, WallC.endColumn);
		lwallscale = xscale;
	}
	rw_offset = offset;
	// World-panned offsets scale with the texture; a negative scale mirrors the offset as well.
	if (tex->WorldPanning)
		rw_offset = SegsRoundToInt(rw_offset * xscale);
	if (xscale < 0)
		rw_offset = -rw_offset;
	R_DrawWallSegment(tex, rw_firstcol, rw_endcol, top, bottom, swall, lwall, tex->ScaleY * scaley, topz, bottomz,
	    false);
}

// Writes each column's open rows into the visplanes: ceiling rows from the clip down to the wall
// top, and floor rows from the wall bottom down to the clip. Columns with no open rows are left
// alone. For example, ceilingclip 10 and walltop 50 give ceiling rows 10 through 50.
void SegsMarkPlaneRows(int x1, int x2)
{
	// In a 3D floor pass the floor's own clips replace the sector's where that pass selects them.
	const bool fakeCeiling = fakeFloor != nullptr && (fake3D & 2) && fakeFloor->ceilingClip != nullptr;
	const bool fakeFloorClip = fakeFloor != nullptr && (fake3D & 1) && fakeFloor->floorClip != nullptr;
	if (markceiling)
	{
		for (int x = x1; x < x2; x++)
		{
			const int top = fakeCeiling ? fakeFloor->ceilingClip[x] : ceilingclip[x];
			const int bottom = std::min(walltop[x], floorclip[x]);
			if (top < bottom)
			{
				ceilingplane->top[x] = uint16_t(top);
				ceilingplane->bottom[x] = uint16_t(bottom);
			}
		}
	}
	if (markfloor)
	{
		for (int x = x1; x < x2; x++)
		{
			const int top = std::max(wallbottom[x], ceilingclip[x]);
			const int bottom = fakeFloorClip ? fakeFloor->floorClip[x] : floorclip[x];
			if (top < bottom)
			{
				floorplane->top[x] = uint16_t(top);
				floorplane->bottom[x] = uint16_t(bottom);
			}
		}
	}
}

// Updates the 3D floor's clip rows for the range. Bits 8 and 16 of fake3D choose between the back
// floor's or ceiling's rows (narrowed into the opening) and the wall's own bottom or top.
void SegsRefreshFakeClips(int x1, int x2)
{
	if (fakeFloor == nullptr)
		return;
	for (int x = x1; x < x2; x++)
	{
		if (!(fake3D & 8))
		{
			walllower[x] = std::min(std::max(walllower[x], ceilingclip[x]), wallbottom[x]);
			if (fakeFloor->floorClip != nullptr)
				fakeFloor->floorClip[x] = walllower[x];
		}
		else if (fakeFloor->floorClip != nullptr)
		{
			fakeFloor->floorClip[x] = wallbottom[x];
		}
		if (!(fake3D & 16))
		{
			wallupper[x] = std::max(std::min(wallupper[x], floorclip[x]), walltop[x]);
			if (fakeFloor->ceilingClip != nullptr)
				fakeFloor->ceilingClip[x] = wallupper[x];
		}
		else if (fakeFloor->ceilingClip != nullptr)
		{
			fakeFloor->ceilingClip[x] = walltop[x];
		}
	}
}

} // namespace

// A fog boundary needs a back sector, a differing fade, no fixed colormap and no sky on both
// ceilings.
bool R_WallHasFogBoundary()
{
	return backsector != nullptr && r_fogboundary && fixedcolormap == nullptr &&
	       SegsFadeDiffers(frontsector->ColorMap, backsector->ColorMap) && !SegsBothCeilingsSky();
}

// Call before writing *ds_p: it grows the array only when it is full, doubling from 32.
void R_CheckDrawSegs()
{
	if (ds_p != drawsegs + MaxDrawSegs)
		return;
	const size_t newmax = MaxDrawSegs != 0 ? MaxDrawSegs * 2 : 32;
	const ptrdiff_t used = ds_p - drawsegs;
	// Offsets are taken before the realloc and used to rebuild the pointers afterwards.
	const ptrdiff_t first = firstdrawseg != nullptr ? firstdrawseg - drawsegs : 0;
	drawsegs = static_cast<drawseg_t *>(M_Realloc(drawsegs, newmax * sizeof(drawseg_t)));
	firstdrawseg = drawsegs + first;
	ds_p = drawsegs + used;
	MaxDrawSegs = newmax;
	DPrintf(3, "MaxDrawSegs increased to %zu\n", MaxDrawSegs);
}

// Returns the old end index of the pool and reserves count entries.
size_t R_NewOpening(ptrdiff_t count)
{
	assert(count >= 0);
	const size_t index = lastopening;
	// Counts are rounded up to even, so every index stays even and the two-entry int32 and float
	// values stay aligned. For example, 5 reserves 6.
	lastopening += (size_t(count) + 1) & ~size_t(1);
	if (lastopening > maxopenings)
	{
		// The pool starts at 16384 entries and doubles until the request fits; pointers into it
		// are stale after this.
		size_t newmax = maxopenings != 0 ? maxopenings : 16384;
		while (newmax < lastopening)
			newmax *= 2;
		openings = static_cast<int16_t *>(M_Realloc(openings, newmax * sizeof(int16_t)));
		maxopenings = newmax;
		DPrintf(3, "MaxOpenings increased to %zu\n", maxopenings);
	}
	return index;
}

// Projects heights z1 and z2 at the wall's two ends to screen rows and interpolates linearly
// between them. For example, CenterY 100, InvZtoScale 160, z 64 and depth 128 give row 20. Returns
// 3 when both ends are above the view, 12 when both are below it, otherwise 0.
int R_CreateWallSegmentY(int16_t *outbuf, double z1, double z2, const FWallCoords *wallc)
{
	const int x0 = wallc->firstColumn;
	const int xe = wallc->endColumn;
	const double y1 = CenterY - z1 * InvZtoScale / wallc->leftDepth;
	const double y2 = CenterY - z2 * InvZtoScale / wallc->rightDepth;

	if (y1 < 0 && y2 < 0)
	{
		for (int x = x0; x < xe; x++)
			outbuf[x] = 0;
		return 3;
	}
	if (y1 > viewheight && y2 > viewheight)
	{
		for (int x = x0; x < xe; x++)
			outbuf[x] = int16_t(viewheight);
		return 12;
	}
	// An empty column range leaves outbuf as it is.
	if (xe > x0)
	{
		// Near walls give rows far outside any screen; clamping in double
		// keeps the conversion defined.
		const double rcp = 1. / (xe - x0);
		const double limit = viewheight;
		for (int x = x0; x < xe; x++)
		{
			const double t = (x - x0) * rcp;
			const double y = std::nearbyint(y1 * (1 - t) + y2 * t);
			outbuf[x] = int16_t(std::isnan(y) ? 0. : std::clamp(y, 0., limit));
		}
	}
	return 0;
}

// Finds the plane's height at the world points seen at the wall's first and last columns, then
// projects them as for a flat wall.
int R_CreateWallSegmentYSloped(int16_t *outbuf, const secplane_t &plane, const FWallCoords *wallc)
{
	// A plane with no horizontal slope has one height everywhere.
	if (plane.normal.X == 0 && plane.normal.Y == 0)
	{
		const double z = plane.ZatPoint(0., 0.) - ViewPos.Z;
		return R_CreateWallSegmentY(outbuf, z, z, wallc);
	}

	DVector2 first(curline->v1->x, curline->v1->y);
	DVector2 second(curline->v2->x, curline->v2->y);
	// Mirrored views walk the seg in reverse.
	if (MirrorFlags & 1)
		std::swap(first, second);
	const DVector2 along = second - first;
	const double lx = wallc->left.X, ly = wallc->left.Y;
	const double rx = wallc->right.X, ry = wallc->right.Y;

	DVector2 leftPoint = first;
	// At screen column 0 the left point moves along the seg to where the view-space X + Y of its
	// ends reaches zero. The right point at the screen edge uses X - Y in the same way.
	const double d = (lx + ly) - (rx + ry);
	if (wallc->firstColumn == 0 && d != 0)
		leftPoint = first + along * ((lx + ly) / d);
	DVector2 rightPoint = second;
	const double e = (lx - ly) - (rx - ry);
	if (wallc->endColumn == viewwidth && e != 0)
		rightPoint = second - along * ((ry - rx) / e);

	const double z1 = plane.ZatPoint(leftPoint.X, leftPoint.Y) - ViewPos.Z;
	double z2 = plane.ZatPoint(rightPoint.X, rightPoint.Y) - ViewPos.Z;
	// A single-column wall uses one height, so both ends project alike.
	if (wallc->firstColumn + 1 >= wallc->endColumn)
		z2 = z1;
	return R_CreateWallSegmentY(outbuf, z1, z2, wallc);
}

namespace
{

// The 16.16 texture column of the fraction u along the wall; sides longer
// than 32,767 units wrap in 32 bits, which keeps the column right modulo any
// power-of-two width.
int32_t SegsWallColumn(double repeat, double u)
{
	// Clamped inside the int64 range, with NaN as 0, so that the conversions stay defined. For
	// example, repeat 64 at u 0.5 gives 2097152, which is column 32.
	const double v = std::clamp(repeat * 65536 * u, -9.0e18, 9.0e18);
	return int32_t(uint32_t(uint64_t(int64_t(std::isnan(v) ? 0. : v))));
}

// Perspective-correct fraction along the wall at the column's centre, u/z over 1/z.
double SegsWallFraction(int x)
{
	const double c = x + 0.5 - CenterX;
	return (double(WallT.UOverZOrigin) + double(WallT.UOverZStep) * c) /
	       (double(WallT.InvZOrigin) + double(WallT.InvZStep) * c);
}

} // namespace

// Fills lwall and swall for columns x1 through x2 of the current wall; the sign of walxrepeat
// chooses the direction the texture runs.
void PrepWall(float *swall, int32_t *lwall, double walxrepeat, int x1, int x2)
{
	const double repeat = std::fabs(walxrepeat);
	for (int x = x1; x < x2; x++)
	{
		const double u = SegsWallFraction(x);
		lwall[x] = SegsWallColumn(repeat, walxrepeat >= 0 ? u : 1 - u);
		swall[x] = float(WallTMapScale2 * (double(WallT.InvZStep) * u - double(WallT.UOverZStep)));
	}
}

void PrepLWall(int32_t *lwall, double walxrepeat, int x1, int x2)
{
	const double repeat = std::fabs(walxrepeat);
	for (int x = x1; x < x2; x++)
	{
		const double u = SegsWallFraction(x);
		lwall[x] = SegsWallColumn(repeat, walxrepeat >= 0 ? u : u - 1);
	}
}

// Prepares a wall once before its ranges are stored. It sets the side and line, marks the line as
// seen on the map, and decides the plane marks and parts. With needlights it also prepares lwall,
// swall and the light.
void R_NewWall(bool needlights)
{
	rw_markportal = false;
	sidedef = curline->sidedef;
	linedef = curline->linedef;
	if (!r_dontmaplines)
		linedef->flags |= SegsLineMapped;
	toptexture = midtexture = bottomtexture = nullptr;

	// A mirror is used only from its front side and only while mirrors are drawn.
	if (linedef->special == SegsLineMirror && linedef->sidedef[0] == sidedef && r_drawmirrors)
	{
		markceiling = markfloor = rw_markportal = true;
	}
	else if (backsector == nullptr)
	{
		// One-sided walls show a portal, nothing for a horizon, or their middle texture.
		markceiling = markfloor = true;
		if (SegsVisibleLinePortal(linedef))
			rw_markportal = true;
		else if (linedef->special != SegsLineHorizon)
			midtexture = SegsSetupPart(side_t::mid, rw_offset_mid, rw_scalex_mid, rw_scaley_mid, rw_texturemid_mid);
	}
	else
	{
		SegsNewTwoSidedWall();
	}

	// Runs after the parts are chosen, because it can only clear marks that were set above.
	SegsMarkPlanesFromEye();

	if (!needlights)
		return;
	// A wall with no texture and no fog boundary gets no column data or light.
	const double scale = SegsLWallScale();
	if (scale == 0)
		return;
	lwallscale = scale;
	PrepWall(swall, lwall, scale * sidedef->TexelLength, WallC.firstColumn, WallC.endColumn);
	SegsNewWallLight();
}

void R_StoreWallRange(int start, int stop)
{
	// An empty range, or one starting off screen, stops the program.
	if (start >= viewwidth || start >= stop)
		I_FatalError("Bad R_StoreWallRange: %i to %i", start, stop);
	// The walk's hand-over, readable in the call trace: the columns and the
	// seg's number in the level (-1 for a polyobject's own seg).
	CallTrace.Note("R_StoreWallRange %d %d seg %ld", start, stop,
	    curline != nullptr && segs != nullptr && curline >= segs && curline < segs + numsegs ? long(curline - segs) : -1L);

	// Ensures ds_p points at a free record before it is written.
	R_CheckDrawSegs();
	// The walk may hand over several ranges of one wall; rw_prepped limits R_NewWall to the first
	// of them.
	if (!rw_prepped)
	{
		rw_prepped = true;
		R_NewWall(true);
	}

	// The column loop restores rw_offset on exit as well.
	rw_offset = SegsToFixed(sidedef->textures[side_t::mid].xOffset);
	drawseg_t *ds = ds_p;
	*ds = drawseg_t{};
	ds->portalUniq = CurrentPortalUniq;
	ds->wallX1 = WallC.firstColumn;
	ds->wallX2 = WallC.endColumn;
	ds->depth1 = WallC.leftDepth;
	ds->depth2 = WallC.rightDepth;
	ds->viewX = WallC.left.X;
	ds->viewY = WallC.left.Y;
	ds->viewDX = WallC.right.X - WallC.left.X;
	ds->viewDY = WallC.right.Y - WallC.left.Y;
	ds->tmap = WallT;
	ds->invDepth1 = 1 / ds->depth1;
	ds->invDepth2 = 1 / ds->depth2;
	ds->x1 = int16_t(start);
	ds->x2 = int16_t(stop);
	ds->curline = curline;
	ds->fogBoundary = false;
	ds->fakeBoundary = 0;
	// -1 marks an index into openings as unset.
	ds->spriteTopClip = ds->spriteBottomClip = ds->maskedColumns = ds->maskedScales = ds->topClipBackup = -1;
	// Any of the low three fake3D bits makes this a 3D floor pass.
	ds->isFake = (fake3D & 7) != 0;
	// Light at the range's first column. For example, left 4 with step -0.02 gives 3.4 at 30
	// columns past the wall's first column.
	rw_light = rw_lightleft + (start - WallC.firstColumn) * rw_lightstep;
	rw_firstcol = start;
	rw_endcol = stop;
	const int n = stop - start;

	// Order matters: the masked decision copies ceilingclip before R_RenderSegLoop narrows it, and
	// the clips copied below record the narrowed rows.
	SegsSpriteClips(ds, n);
	const bool masked = SegsMaskedDecision(ds, start, stop);
	SegsCheckPlanes(start, stop);
	R_RenderSegLoop();

	// 3D floor passes keep the record but store no clips, decals or portals.
	if (fake3D & 7)
	{
		ds_p++;
		return;
	}

	// Clips still unset are copied now, after the loop has narrowed them for this wall.
	if (((ds->spriteClip & 2) || masked) && ds->spriteTopClip == -1)
		SegsCopyOpening(ds->spriteTopClip, ceilingclip + start, n);
	if (((ds->spriteClip & 1) || masked) && ds->spriteBottomClip == -1)
		SegsCopyOpening(ds->spriteBottomClip, floorclip + start, n);
	// A masked middle texture clips sprites on both sides.
	if (masked && sidedef->GetTexture(side_t::mid).isValid())
		ds->spriteClip |= 3;

	// A portal gets no decals; its area is drawn by its own pass.
	if (!rw_markportal)
		R_RenderWallDecals(sidedef, ds);
	else
		SegsAddPortal(ds);
	ds_p++;
}

// Draws the stored range and narrows the clip rows for everything behind it.
void R_RenderSegLoop()
{
	const int x1 = rw_firstcol;
	const int x2 = rw_endcol;
	// SegsDrawPart overwrites rw_offset, so the value on entry is restored at the end.
	const int32_t entryOffset = rw_offset;

	SegsSetFixedLight();
	for (int x = x1; x < x2; x++)
	{
		// Wall rows are first confined to what earlier walls left open.
		walltop[x] = std::max(walltop[x], ceilingclip[x]);
		wallbottom[x] = std::min(wallbottom[x], floorclip[x]);
	}
	SegsMarkPlaneRows(x1, x2);
	if (fake3D & 4)
		SegsRefreshFakeClips(x1, x2);
	// A 3D floor pass only updates clips and planes.
	if (fake3D & 7)
		return;

	// A middle texture, even an invisible one, closes every column of the range.
	if (midtexture != nullptr)
	{
		if (!SegsIsNullTexture(midtexture) && viewactive)
			SegsDrawPart(midtexture, rw_texturemid_mid, rw_scalex_mid, rw_scaley_mid, rw_offset_mid, walltop,
			    wallbottom, std::max(rw_frontcz1, rw_frontcz2), std::min(rw_frontfz1, rw_frontfz2));
		for (int x = x1; x < x2; x++)
		{
			ceilingclip[x] = int16_t(viewheight);
			floorclip[x] = -1;
		}
	}
	else
	{
		// The top part runs from the wall top down to the back ceiling's row. Afterwards
		// ceilingclip moves down to that row, or to the wall top when only the ceiling was marked.
		if (!SegsIsNullTexture(toptexture))
		{
			for (int x = x1; x < x2; x++)
				wallupper[x] = std::max(std::min(wallupper[x], floorclip[x]), walltop[x]);
			if (viewactive)
				SegsDrawPart(toptexture, rw_texturemid_top, rw_scalex_top, rw_scaley_top, rw_offset_top, walltop,
				    wallupper, std::max(rw_frontcz1, rw_frontcz2), std::min(rw_backcz1, rw_backcz2));
			std::copy(wallupper + x1, wallupper + x2, ceilingclip + x1);
		}
		else if (markceiling)
		{
			std::copy(walltop + x1, walltop + x2, ceilingclip + x1);
		}

		// The bottom part runs from the back floor's row to the wall bottom. Afterwards floorclip
		// moves up to it, or to the wall bottom when only the floor was marked.
		if (!SegsIsNullTexture(bottomtexture))
		{
			for (int x = x1; x < x2; x++)
				walllower[x] = std::min(std::max(walllower[x], ceilingclip[x]), wallbottom[x]);
			if (viewactive)
				SegsDrawPart(bottomtexture, rw_texturemid_bottom, rw_scalex_bottom, rw_scaley_bottom,
				    rw_offset_bottom, walllower, wallbottom, std::max(rw_backfz1, rw_backfz2),
				    std::min(rw_frontfz1, rw_frontfz2));
			std::copy(walllower + x1, walllower + x2, floorclip + x1);
		}
		else if (markfloor)
		{
			std::copy(wallbottom + x1, wallbottom + x2, floorclip + x1);
		}
	}
	rw_offset = entryOffset;
}
