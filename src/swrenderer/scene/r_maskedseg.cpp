/*
 * Draws the see-through parts of one draw segment over a column range during the masked pass: a
 * fog boundary, a masked middle texture, and then at most one 3D-floor side.
 * R_RenderMaskedSegRange first sets the style, the light and the sprite clips. It copies the
 * segment's per-column scale and texture column out of the openings pool into MaskedSWall and
 * MaskedLWall. A wrapped texture then goes to R_DrawDrawSeg; any other is drawn column by column
 * through MaskedColumns and R_DrawMaskedSegColumn. It then calls R_RenderFakeWallRange, which
 * picks a 3D floor by walking the back sector's floors against the front sector's (top-down, or
 * bottom-up when fake3D has bit 8), and R_RenderFakeWall draws that floor's side. All of these
 * talk through globals (rw_light, spryscale, dc_texturemid, wallupper/walllower,
 * mceilingclip/mfloorclip, sclipTop/sclipBottom), which must be set before the columns are drawn.
 */
#include "swrenderer/scene/r_maskedseg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_fogboundary.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_main.h"
#include "video/r_renderstyle.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_walldraw.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

using swrenderer::R_SetColorMapLight;
using swrenderer::R_SetPatchStyle;
using swrenderer::R_FinishSetPatchStyle;
using swrenderer::rt_initcols;
using swrenderer::rt_draw4cols;
using namespace swrenderer::drawerargs;

// Set by MaskedCopyData to the local arrays below; only columns x1 .. x2 - 1 of the last copied
// range hold this segment's data.
float *MaskedSWall;
int32_t *MaskedLWall;
float MaskedScaleY;
double MaskedScaleStep;

namespace
{

// Line flags.
constexpr uint32_t MaskedLowerUnpegged = 0x10;
constexpr uint32_t MaskedClipMidtex = 0x80000;
constexpr uint32_t MaskedWrapMidtex = 0x100000;
// Side flags.
constexpr uint8_t MaskedSideClipMidtex = 0x10;
constexpr uint8_t MaskedSideWrapMidtex = 0x20;
// 3D-floor flags of the side choice.
constexpr unsigned FakeDrawInside = 0x200 | 0x2000;
// Tested in this order by FakeTexture and R_RenderFakeWall: the seg side's upper texture, then its
// lower one, else the master line's middle texture.
constexpr unsigned FakeUseUpper = 0x20000;
constexpr unsigned FakeUseLower = 0x40000;

// The masked data of the range, out of the openings pool (which stores the
// 32-bit values in pairs of 16-bit entries), indexed by screen column.
float MaskedSWallData[MAXWIDTH];
int32_t MaskedLWallData[MAXWIDTH];

// Columns outside x1 .. x2 - 1 keep whatever an earlier range left there. A segment with no masked
// data gets zero scale and column 0 over the range.
void MaskedCopyData(const drawseg_t *ds, int x1, int x2)
{
	MaskedSWall = MaskedSWallData;
	MaskedLWall = MaskedLWallData;
	if (ds->maskedColumns < 0 || ds->maskedScales < 0)
	{
		std::fill(MaskedSWallData + x1, MaskedSWallData + x2, 0.f);
		std::fill(MaskedLWallData + x1, MaskedLWallData + x2, 0);
		return;
	}
	for (int x = x1; x < x2; x++)
	{
		// Each 32-bit value spans two 16-bit openings entries, so a column 3 past ds->x1 reads
		// entries 6 and 7; memcpy reads them without relying on the pool's alignment.
		const size_t i = 2 * size_t(x - ds->x1);
		std::memcpy(&MaskedLWallData[x], openings + size_t(ds->maskedColumns) + i, sizeof(int32_t));
		std::memcpy(&MaskedSWallData[x], openings + size_t(ds->maskedScales) + i, sizeof(float));
	}
}

// The segment's sprite clips, indexed by screen column; a segment that kept
// none clips nothing.
int16_t *MaskedTopClip(const drawseg_t *ds)
{
	// The offset is shifted back by ds->x1 so that the result can be indexed by screen column;
	// column x reads openings[spriteTopClip + x - ds->x1].
	return ds->spriteTopClip < 0 ? zeroarray : openings + ds->spriteTopClip - ds->x1;
}

int16_t *MaskedBottomClip(const drawseg_t *ds)
{
	return ds->spriteBottomClip < 0 ? screenheightarray : openings + ds->spriteBottomClip - ds->x1;
}

// Loads WallC from the segment, so that the later R_CreateWallSegmentY and ClipMidtex calls
// project heights along this wall rather than along the last one set up.
void MaskedSetWallCoords(const drawseg_t *ds)
{
	WallC.firstColumn = ds->wallX1;
	WallC.endColumn = ds->wallX2;
	WallC.leftDepth = ds->depth1;
	WallC.rightDepth = ds->depth2;
	WallC.left.X = ds->viewX;
	WallC.left.Y = ds->viewY;
	WallC.right.X = ds->viewX + ds->viewDX;
	WallC.right.Y = ds->viewY + ds->viewDY;
}

// The fixed light of the frame, when one is in force.
void MaskedSetFixedLight()
{
	// fixedlightlev is a byte offset with 256 bytes per light level, so it becomes a level in
	// 16.16; for example 512 becomes 2, passed as 131072. With no fixed light nothing is set here,
	// and R_DrawMaskedSegColumn sets the light column by column.
	if (fixedlightlev < 0 && fixedcolormap != nullptr)
		R_SetColorMapLight(fixedcolormap, 0, 0);
	else if (fixedlightlev >= 0)
		R_SetColorMapLight(r_fullbrightignoresectorcolor ? &FullNormalLight : basecolormap, 0,
		                   (fixedlightlev / 256) * 65536);
}

// The light band of the sector's 3D-floor light list at or above
// sclipTop, searched from the lowest; null when there is none.
const lightentry_t *MaskedLightAbove(const sector_t *sec)
{
	// sclipTop must already hold the height to test against, and each band's plane is sampled at
	// the origin. A null sector, or one without extra data, has no bands.
	if (sec == nullptr || sec->e == nullptr)
		return nullptr;
	const TArray<lightentry_t> &list = sec->e->XFloor.lightlist;
	// Counting down with i-- > 0 also works when the list is empty.
	for (unsigned i = list.Size(); i-- > 0;)
	{
		if (list[i].plane.ZatPoint(0., 0.) >= sclipTop)
			return &list[i];
	}
	return nullptr;
}

// The band's colormap replaces the sector's. Its light plus r_actualextralight gives the shade;
// for example 160 plus 0 gives (244 - 160) * 16384 = 1376256. A band with no light level counts as
// level 0.
void MaskedLightFromList(const lightentry_t *light, const side_t *side)
{
	basecolormap = light->colormap;
	const int level = light->lightLevel != nullptr ? *light->lightLevel : 0;
	wallshade = (244 - (side->GetLightLevel(foggy, level, light->caster != nullptr, nullptr) + r_actualextralight)) * 16384;
}

// Raises wallupper to the clip above and lowers walllower to the clip below.
void MaskedClampRows(int16_t *upper, int16_t *lower, const int16_t *top, const int16_t *bottom, int x1, int x2)
{
	// Either row array may be null, and then that side is left alone. For example, an upper row of
	// 20 under a top clip of 35 becomes 35.
	for (int x = x1; x < x2; x++)
	{
		if (upper != nullptr)
			upper[x] = std::max(upper[x], top[x]);
		if (lower != nullptr)
			lower[x] = std::min(lower[x], bottom[x]);
	}
}

// Single columns to the first multiple of four, groups of four through the
// buffer, then single columns; mode 1 only single columns.
template <typename Column>
void MaskedColumns(int x1, int x2, int mode, Column column)
{
	// dc_x is the column that the callback draws. For x1 = 5 and x2 = 18: columns 5 to 7 go one at
	// a time, 8 to 15 in two groups of four, and 16 and 17 one at a time.
	dc_x = x1;
	if (mode == 1)
	{
		for (; dc_x < x2; dc_x++)
			column(false);
		return;
	}
	for (; dc_x < x2 && (dc_x & 3) != 0; dc_x++)
		column(false);
	const int stop4 = x2 & ~3;
	for (; dc_x < stop4; dc_x++)
	{
		rt_initcols(nullptr);
		for (int i = 0; i < 4; i++, dc_x++)
			column(true);
		// After the group dc_x is four past its start. It is set back for rt_draw4cols, then moved
		// forward three, because the loop's increment supplies the fourth.
		dc_x -= 4;
		rt_draw4cols(dc_x);
		dc_x += 3;
	}
	for (; dc_x < x2; dc_x++)
		column(false);
}

// Both planes must exist and have no tilt, so a height sampled at the origin holds over the whole
// floor; FakeTop and FakeBottom rely on this.
bool FakeFlat(const F3DFloor *f)
{
	return f->top.plane != nullptr && f->bottom.plane != nullptr && f->top.plane->normal.X == 0 &&
	       f->top.plane->normal.Y == 0 && f->bottom.plane->normal.X == 0 && f->bottom.plane->normal.Y == 0;
}

double FakeTop(const F3DFloor *f)
{
	return f->top.plane->ZatPoint(0., 0.);
}

double FakeBottom(const F3DFloor *f)
{
	return f->bottom.plane->ZatPoint(0., 0.);
}

// The texture of a 3D floor's side, as its flags choose.
FTexture *FakeTexture(const F3DFloor *f, const side_t *segside)
{
	// Returns null when neither flag is set and there is no master line with a first side.
	FTextureID id;
	if (f->flags & FakeUseUpper)
		id = segside->GetTexture(side_t::top);
	else if (f->flags & FakeUseLower)
		id = segside->GetTexture(side_t::bottom);
	else if (f->master != nullptr && f->master->sidedef[0] != nullptr)
		id = f->master->sidedef[0]->GetTexture(side_t::mid);
	else
		return nullptr;
	return TexMan(id, true);
}

bool FakeBothSwimmable(const F3DFloor *a, const F3DFloor *b)
{
	return (a->flags & F3D_LIQUID) && (b->flags & F3D_LIQUID);
}

// Both solid, or both non-solid and neither fully opaque (alpha 255); the choosers take such a
// pair as one surface and draw no side between them.
bool FakeSameKind(const F3DFloor *a, const F3DFloor *b)
{
	const bool bothSolid = (a->flags & F3D_SOLID) && (b->flags & F3D_SOLID);
	const bool bothSeeThrough =
	    !(a->flags & F3D_SOLID) && !(b->flags & F3D_SOLID) && a->alpha != 255 && b->alpha != 255;
	return bothSolid || bothSeeThrough;
}

// Only a front floor that exists, draws its sides and is flat can decide a choice; the choosers
// skip the others.
bool FakeSidesShown(const F3DFloor *f)
{
	return (f->flags & (F3D_EXISTS | F3D_DRAWSIDES)) == (F3D_EXISTS | F3D_DRAWSIDES) && FakeFlat(f);
}

// The outcome of the side choice.
struct FakeChoice
{
	// Nothing leaves the light untouched and draws nothing. NoWall, chosen when both floors are
	// liquid, sets the light but draws nothing. Draw draws the side of floor.
	enum Kind
	{
		Nothing,
		NoWall,
		Draw
	} kind = Nothing;
	F3DFloor *floor = nullptr;     // the floor whose side is drawn
	F3DFloor *fallback = nullptr;  // whose texture serves when its own does not resolve
};

FakeChoice FakeDraw(F3DFloor *f, F3DFloor *fallback)
{
	return {FakeChoice::Draw, f, fallback};
}

// Walks the back floors from the first entry and stops at the first one that is usable, or at the
// last one. Each front floor is checked before the sides-shown filter, and one with the same model
// as the back floor ends the choice with Nothing.
FakeChoice FakeChooseTopDown(const TArray<F3DFloor *> &back, const TArray<F3DFloor *> &front, double floorHeight,
                             double ceilingHeight)
{
	for (unsigned i = 0; i < back.Size(); i++)
	{
		F3DFloor *r = back[i];
		if (!(r->flags & F3D_EXISTS))
			continue;
		// A usable floor draws sides, is flat, starts below the slice top and overlaps the back
		// sector's floor-to-ceiling range.
		const bool unusable = !(r->flags & F3D_DRAWSIDES) || !FakeFlat(r) || FakeBottom(r) >= sclipTop ||
		                      FakeTop(r) <= floorHeight || FakeBottom(r) >= ceilingHeight;
		// An unusable last floor is not skipped; it falls through to the inside case below.
		if (unusable && i + 1 < back.Size())
			continue;
		// The usable floor reaches above the slice bottom, so its own side shows, unless the first
		// deciding front floor lies within the slice and matches it in kind or in liquidness.
		if (!unusable && FakeTop(r) > sclipBottom)
		{
			for (F3DFloor *f : front)
			{
				if (f->model == r->model)
					return {};
				if (!FakeSidesShown(f) || FakeBottom(f) >= sclipTop)
					continue;
				if (FakeTop(f) <= sclipBottom)
					return FakeDraw(r, r);
				if (FakeSameKind(f, r))
					return {};
				if (FakeBothSwimmable(f, r))
					return {FakeChoice::NoWall};
				return FakeDraw(r, r);
			}
			return FakeDraw(r, r);
		}
		// The view is inside R's height range: a front floor seen from
		// inside may show its side instead.
		for (F3DFloor *f : front)
		{
			if (f->model == r->model)
				return {};
			if (!FakeSidesShown(f) || FakeBottom(f) >= sclipTop)
				continue;
			if (FakeTop(f) > sclipBottom && (f->flags & FakeDrawInside))
			{
				if (FakeBothSwimmable(f, r))
					return {FakeChoice::NoWall};
				return FakeDraw(f, r);
			}
			return {};
		}
		// Any back floor that reaches this point ends the search, so later floors are never looked
		// at.
		return {};
	}
	return {};
}

// Mirrors the top-down walk, from the last back floor and the last front floor. A back floor
// matched by a front floor (same model or same kind) moves on to the next back floor, and matched
// stays set for the inside case.
FakeChoice FakeChooseBottomUp(const TArray<F3DFloor *> &back, const TArray<F3DFloor *> &front, double floorHeight,
                              double ceilingHeight)
{
	bool matched = false;
	for (unsigned i = back.Size(); i-- > 0;)
	{
		F3DFloor *r = back[i];
		if (!(r->flags & F3D_EXISTS))
			continue;
		// Here the floor must reach above the slice bottom, where the top-down walk requires it to
		// start below the slice top.
		const bool unusable = !(r->flags & F3D_DRAWSIDES) || !FakeFlat(r) || FakeTop(r) <= sclipBottom ||
		                      FakeTop(r) <= floorHeight || FakeBottom(r) >= ceilingHeight;
		if (unusable && i != 0)
			continue;
		// The floor counts as inside when it is unusable, or when it starts at or above the slice
		// top.
		bool inside = unusable || FakeBottom(r) >= sclipTop;
		if (!inside)
		{
			bool next = false;
			for (unsigned j = front.Size(); j-- > 0;)
			{
				F3DFloor *f = front[j];
				if (f->model == r->model)
				{
					matched = next = true;
					break;
				}
				if (!FakeSidesShown(f) || FakeTop(f) <= sclipBottom)
					continue;
				if (FakeBottom(f) >= sclipTop)
					return FakeDraw(r, r);
				if (FakeSameKind(f, r))
				{
					matched = next = true;
					break;
				}
				if (FakeBothSwimmable(f, r))
					return {FakeChoice::NoWall};
				return FakeDraw(r, r);
			}
			if (next)
				continue;
			return FakeDraw(r, r);
		}
		// A match found on a lower back floor means that no inside side is drawn.
		if (matched)
			return {};
		for (unsigned j = front.Size(); j-- > 0;)
		{
			F3DFloor *f = front[j];
			if (f->model == r->model)
				return {};
			if (!FakeSidesShown(f) || FakeTop(f) <= sclipBottom)
				continue;
			// The first deciding front floor draws its side only when it reaches into the slice
			// and has one of the FakeDrawInside flags.
			if (FakeBottom(f) >= sclipTop || !(f->flags & FakeDrawInside))
				return {};
			if (FakeBothSwimmable(f, r))
				return {FakeChoice::NoWall};
			return FakeDraw(f, r);
		}
		return {};
	}
	return {};
}

} // namespace

// Uses the column's scale from MaskedSWall times MaskedScaleY in 16.16, and its texture column
// from MaskedLWall. It then advances rw_light and spryscale one step, so it must be called once
// per column, left to right, as MaskedColumns does.
void R_DrawMaskedSegColumn(FTexture *tex, bool useRt)
{
	if (fixedcolormap == nullptr && fixedlightlev < 0)
		R_SetColorMapLight(basecolormap, rw_light, wallshade);
	dc_iscale = R_FixedRound(double(MaskedSWall[dc_x]) * MaskedScaleY * 65536);
	sprtopscreen = sprflipvert ? CenterY + dc_texturemid * spryscale : CenterY - dc_texturemid * spryscale;
	R_DrawMaskedColumn(tex, MaskedLWall[dc_x], useRt, false);
	rw_light += rw_lightstep;
	spryscale += MaskedScaleStep;
}

// rows is indexed by screen column. WallC must already describe this segment, which both callers
// make sure of with MaskedSetWallCoords. The texture is kept between the front sector's sloped
// ceiling and floor.
void ClipMidtex(int x1, int x2)
{
	static int16_t rows[MAXWIDTH];
	R_CreateWallSegmentYSloped(rows, curline->frontsector->ceilingplane, &WallC);
	for (int x = x1; x < x2; x++)
		wallupper[x] = std::max(wallupper[x], rows[x]);
	R_CreateWallSegmentYSloped(rows, curline->frontsector->floorplane, &WallC);
	for (int x = x1; x < x2; x++)
		walllower[x] = std::min(walllower[x], rows[x]);
}

void R_RenderMaskedSegRange(drawseg_t *ds, int x1, int x2)
{
	// An earlier call may have left this flag set by an upside-down texture, and
	// R_DrawMaskedSegColumn reads it.
	sprflipvert = false;
	// The closing records of skybox passes belong to no line.
	if (ds->curline == nullptr || ds->curline->linedef == nullptr || ds->curline->sidedef == nullptr || x2 <= x1)
		return;
	curline = ds->curline;
	line_t *line = curline->linedef;
	const FRenderStyle style = LegacyRenderStyles[(line->flags & ML_ADDTRANS) ? STYLE_Add : STYLE_Translucent];
	const float alpha = float(std::min(line->alpha, 1.));
	const int mode = R_SetPatchStyle(style, alpha, 0, 0);
	// A mode of 0 skips the middle texture below; the range is left at once only when there is
	// also no fog boundary and no 3D-floor side.
	if (mode == 0 && !ds->fogBoundary && ds->fakeBoundary == 0)
		return;

	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
	frontsector = curline->frontsector;
	backsector = curline->backsector;
	side_t *side = curline->sidedef;
	FTexture *tex = TexMan(side->GetTexture(side_t::mid), true);
	if (tex != nullptr && (i_compatflags & COMPATF_MASKEDMIDTEX))
		tex = tex->GetRawTexture();
	sector_t tempsec;
	const sector_t *sec = R_FakeFlat(frontsector, &tempsec, nullptr, nullptr, false);
	basecolormap = sec->ColorMap;
	rw_lightstep = ds->lightStep;
	wallshade = ds->shade;
	// Light starts at the range's first column; for example, with ds->x1 = 100, x1 = 110, light
	// 2.0 and step 0.01, it starts at 2.1.
	rw_light = ds->light + (x1 - ds->x1) * ds->lightStep;

	if (fixedlightlev < 0)
	{
		// Unless a 3D-floor slice already fixed the top (fake3D bit 2), the top is the sector's
		// ceiling above the view point. MaskedLightAbove then picks the light band there.
		if (!(fake3D & 2))
			sclipTop = sec->ceilingplane.ZatPoint(ViewPos.X, ViewPos.Y);
		if (const lightentry_t *light = MaskedLightAbove(frontsector))
			MaskedLightFromList(light, side);
	}

	mfloorclip = MaskedBottomClip(ds);
	mceilingclip = MaskedTopClip(ds);

	// Read at the end: a wrapped draw keeps the sprite top clip as it is.
	bool wrapped = false;
	if (ds->fogBoundary)
	{
		R_DrawFogBoundary(x1, x2, mceilingclip, mfloorclip);
		// A fog boundary with no masked columns has no middle texture to draw.
		if (ds->maskedColumns == -1)
			goto sides;
	}
	// A 3D-floor segment draws the middle texture only when its boundary has bit 4.
	if ((ds->fakeBoundary != 0 && !(ds->fakeBoundary & 4)) || mode == 0 || tex == nullptr || tex->Height == 0 ||
	    tex->Width == 0)
		goto sides;

	{
		MaskedScaleY = ds->maskedScaleY;
		MaskedCopyData(ds, x1, x2);
		spryscale = ds->iScale + (x1 - ds->x1) * double(ds->iScaleStep);
		MaskedScaleStep = ds->iScaleStep;
		MaskedSetFixedLight();

		const double texheight = tex->Height;
		const double rowoffset = side->textures[side_t::mid].yOffset;
		const double yscale = std::fabs(side->textures[side_t::mid].yScale);
		// Texture height in world units; for example, 128 rows at ScaleY 2 give 64, and a side
		// yScale of 0.5 makes that 128.
		double h = texheight / tex->ScaleY;
		if (yscale != 1 && yscale != 0)
			h /= yscale;
		double textop;
		// Lower unpegged sets the bottom on the higher floor, so the top is h above it; otherwise
		// the top hangs from the lower ceiling.
		if (line->flags & MaskedLowerUnpegged)
			textop = h + std::max(frontsector->planes[sector_t::floor].TexZ, backsector->planes[sector_t::floor].TexZ);
		else
			textop = std::min(frontsector->planes[sector_t::ceiling].TexZ, backsector->planes[sector_t::ceiling].TexZ);
		const bool clip = (line->flags & MaskedClipMidtex) || (side->Flags & MaskedSideClipMidtex);

		if ((line->flags & MaskedWrapMidtex) || (side->Flags & MaskedSideWrapMidtex))
		{
			wrapped = true;
			if (tex->WorldPanning)
				dc_texturemid = MaskedScaleY * (textop + rowoffset - ViewPos.Z);
			else
				dc_texturemid = rowoffset + MaskedScaleY * (textop - ViewPos.Z);
			MaskedSetWallCoords(ds);
			if (CurrentSkybox && clip)
				ClipMidtex(x1, x2);
			if (fake3D & 2)
			{
				// The slice's top becomes a flat row, no higher than the segment's top clip, and
				// replaces that clip for the wall drawer.
				R_CreateWallSegmentY(wallupper, sclipTop - ViewPos.Z, sclipTop - ViewPos.Z, &WallC);
				MaskedClampRows(wallupper, nullptr, mceilingclip, mfloorclip, x1, x2);
				mceilingclip = wallupper;
			}
			if (fake3D & 1)
			{
				R_CreateWallSegmentY(walllower, sclipBottom - ViewPos.Z, sclipBottom - ViewPos.Z, &WallC);
				MaskedClampRows(nullptr, walllower, mceilingclip, mfloorclip, x1, x2);
				mfloorclip = walllower;
			}
			rw_offset = 0;
			rw_pic = tex;
			R_DrawDrawSeg(ds, x1, x2, mceilingclip, mfloorclip,
			              MaskedSWall, MaskedLWall, ds->maskedScaleY);
			goto sides;
		}

		// A negative scale means the texture is drawn upside down. The magnitude is used below,
		// and the sign is put back afterwards together with a texture-height shift of
		// dc_texturemid.
		double m = MaskedScaleY;
		if (m < 0)
		{
			sprflipvert = true;
			m = -m;
		}
		if (tex->WorldPanning)
		{
			textop = textop + rowoffset - ViewPos.Z;
			dc_texturemid = m * textop;
		}
		else
		{
			dc_texturemid = rowoffset + m * (textop - ViewPos.Z);
			// textop becomes a height relative to the view, with rowoffset turned from texture
			// rows into world units; for example, 16 rows at m = 2 give 8 units.
			textop = textop - ViewPos.Z + rowoffset / m;
		}
		if (sprflipvert)
		{
			MaskedScaleY = float(-m);
			dc_texturemid -= texheight;
		}

		// Skips the texture when it lies wholly past the view's lower slope, or wholly past its
		// upper slope, at both ends of the segment.
		if ((-textop > ds->depth1 * globaldclip && -textop > ds->depth2 * globaldclip) ||
		    (h - textop < ds->depth1 * globaluclip && h - textop < ds->depth2 * globaluclip))
			goto sides;

		// A texture wholly below the slice bottom or above the slice top draws only the 3D-floor
		// sides.
		if (((fake3D & 1) && textop < sclipBottom - ViewPos.Z) || ((fake3D & 2) && textop - h > sclipTop - ViewPos.Z))
		{
			R_FinishSetPatchStyle();
			if (ds->fakeBoundary & 3)
				R_RenderFakeWallRange(ds, x1, x2);
			return;
		}

		MaskedSetWallCoords(ds);
		// The texture's span is cut to the slice, then projected as flat rows at both ends of the
		// wall.
		const double top = (fake3D & 2) ? std::min(textop, sclipTop - ViewPos.Z) : textop;
		const double bottom = (fake3D & 1) ? std::max(textop - h, sclipBottom - ViewPos.Z) : textop - h;
		R_CreateWallSegmentY(wallupper, top, top, &WallC);
		R_CreateWallSegmentY(walllower, bottom, bottom, &WallC);
		MaskedClampRows(wallupper, walllower, mceilingclip, mfloorclip, x1, x2);
		if (CurrentSkybox && clip)
			ClipMidtex(x1, x2);
		// The narrowed rows become the clips that the column drawer reads.
		mceilingclip = wallupper;
		mfloorclip = walllower;
		MaskedColumns(x1, x2, mode, [tex](bool useRt) { R_DrawMaskedSegColumn(tex, useRt); });
	}

sides:
	// The style is finished before the 3D-floor sides, which set their own.
	R_FinishSetPatchStyle();
	if (ds->fakeBoundary & 3)
		R_RenderFakeWallRange(ds, x1, x2);

	if (ds->spriteTopClip < 0)
		return;
	int16_t *topclip = openings + ds->spriteTopClip;
	// With fake3D bit 4, the sprite top clip is restored from its backup across the whole segment
	// width. Otherwise only this range gets viewheight, which hides every row of these columns
	// from later users of this clip.
	if (fake3D & 4)
	{
		if (!wrapped && ds->topClipBackup >= 0)
			std::copy(openings + ds->topClipBackup, openings + ds->topClipBackup + (ds->x2 - ds->x1), topclip);
	}
	else
	{
		std::fill(topclip + (x1 - ds->x1), topclip + (x2 - ds->x1), int16_t(viewheight));
	}
}

void R_RenderFakeWall(drawseg_t *ds, int x1, int x2, F3DFloor *floor)
{
	const FRenderStyle style = LegacyRenderStyles[(floor->flags & F3D_ADDITIVE) ? STYLE_Add : STYLE_Translucent];
	// Floor alpha 0..255 becomes 16.16; for example, 255 gives 65536 and 128 gives 32896. rw_pic
	// must have been set by the caller.
	const int mode = R_SetPatchStyle(style, floor->alpha * 65536 / 255, 0, 0);
	if (mode == 0 || rw_pic == nullptr || x2 <= x1)
	{
		R_FinishSetPatchStyle();
		return;
	}

	rw_lightstep = ds->lightStep;
	mfloorclip = MaskedBottomClip(ds);
	mceilingclip = MaskedTopClip(ds);
	rw_light = ds->light + (x1 - ds->x1) * ds->lightStep;
	MaskedCopyData(ds, x1, x2);
	spryscale = ds->iScale + (x1 - ds->x1) * double(ds->iScaleStep);
	MaskedScaleStep = ds->iScaleStep;

	side_t *segside = ds->curline->sidedef;
	const side_t *master = floor->master != nullptr ? floor->master->sidedef[0] : nullptr;
	// The scale comes from the same texture part that FakeTexture picks, in the same order.
	const side_t::part &scalepart = (floor->flags & FakeUseUpper)   ? segside->textures[side_t::top]
	                                : (floor->flags & FakeUseLower) ? segside->textures[side_t::bottom]
	                                : master != nullptr             ? master->textures[side_t::mid]
	                                                                : segside->textures[side_t::mid];
	const double xscale = rw_pic->ScaleX * scalepart.xScale;
	const double yscale = rw_pic->ScaleY * scalepart.yScale;

	const double masterx = master != nullptr ? master->textures[side_t::mid].xOffset : 0;
	const double mastery = master != nullptr ? master->textures[side_t::mid].yOffset : 0;
	rw_offset = R_FixedRound((segside->textures[side_t::mid].xOffset + masterx) * 65536);
	double rowoffset = segside->textures[side_t::mid].yOffset + mastery;
	// A negative row offset is moved up by one texture height; for example, -8 on a 64-row texture
	// becomes 56.
	if (rowoffset < 0)
		rowoffset += rw_pic->Height;
	const double modeltop = floor->model != nullptr ? floor->model->planes[sector_t::ceiling].TexZ : 0;
	// The texture hangs from the model sector's ceiling; for example, a ceiling at 128 with the
	// view at 41 and yscale 1 gives 87.
	const double base = (modeltop - ViewPos.Z) * yscale;
	// With world panning the offsets are scaled like the texture; otherwise rowoffset already
	// counts texture rows.
	if (rw_pic->WorldPanning)
	{
		dc_texturemid = base + rowoffset * yscale;
		rw_offset = R_FixedRound(rw_offset * xscale);
	}
	else
	{
		dc_texturemid = base + rowoffset;
	}

	MaskedSetFixedLight();
	MaskedSetWallCoords(ds);
	WallT = ds->tmap;

	// The side fills the whole slice between sclipTop and sclipBottom, cut by the segment's sprite
	// clips.
	R_CreateWallSegmentY(wallupper, sclipTop - ViewPos.Z, sclipTop - ViewPos.Z, &WallC);
	R_CreateWallSegmentY(walllower, sclipBottom - ViewPos.Z, sclipBottom - ViewPos.Z, &WallC);
	MaskedClampRows(wallupper, walllower, mceilingclip, mfloorclip, x1, x2);

	// lwall gets texture columns for the segment's wall span from the side's texel length times
	// xscale; it is used in place of MaskedLWall.
	PrepLWall(lwall, xscale * segside->TexelLength, ds->wallX1, ds->wallX2);
	R_DrawDrawSeg(ds, x1, x2, wallupper, walllower, MaskedSWall, lwall, yscale);
	R_FinishSetPatchStyle();
}

void R_RenderFakeWallRange(drawseg_t *ds, int x1, int x2)
{
	sprflipvert = false;
	// rw_pic stays null unless a choice resolves a texture.
	rw_pic = nullptr;
	if (ds->curline == nullptr || ds->curline->sidedef == nullptr)
		return;
	sector_t *front = ds->curline->frontsector;
	sector_t *back = ds->curline->backsector;
	if (back == nullptr || front == nullptr)
		return;
	// Boundary value 2 swaps the sectors, so the floors are taken from the other side of the line.
	if ((ds->fakeBoundary & 3) == 2)
		std::swap(front, back);

	const double floorHeight = back->floorplane.ZatPoint(back->centerspot.X, back->centerspot.Y);
	const double ceilingHeight = back->ceilingplane.ZatPoint(back->centerspot.X, back->centerspot.Y);
	// Slice edges that fake3D does not fix default to the back sector's floor and ceiling at its
	// centre.
	if (!(fake3D & 1))
		sclipBottom = floorHeight;
	if (!(fake3D & 2))
		sclipTop = ceilingHeight;
	// Nothing is drawn when the slice lies wholly above or below the front sector.
	if (sclipBottom >= front->ceilingplane.ZatPoint(front->centerspot.X, front->centerspot.Y) ||
	    front->floorplane.ZatPoint(front->centerspot.X, front->centerspot.Y) >= sclipTop)
		return;

	// Stands in for the floor list of a sector without extra data, so the choosers see an empty
	// list.
	static const TArray<F3DFloor *> none;
	const TArray<F3DFloor *> &backFloors = back->e != nullptr ? back->e->XFloor.ffloors : none;
	const TArray<F3DFloor *> &frontFloors = front->e != nullptr ? front->e->XFloor.ffloors : none;
	const FakeChoice choice = (fake3D & 8) ? FakeChooseBottomUp(backFloors, frontFloors, floorHeight, ceilingHeight)
	                                       : FakeChooseTopDown(backFloors, frontFloors, floorHeight, ceilingHeight);
	if (choice.kind == FakeChoice::Nothing)
		return;

	F3DFloor *floor = choice.floor;
	side_t *segside = ds->curline->sidedef;
	if (choice.kind == FakeChoice::Draw)
	{
		// When the chosen floor's texture does not resolve, the fallback floor's texture is tried.
		rw_pic = FakeTexture(floor, segside);
		if (rw_pic == nullptr)
		{
			floor = choice.fallback;
			rw_pic = FakeTexture(floor, segside);
		}
	}

	// The light is set for NoWall as well as Draw; only Draw with a texture goes on to draw.
	basecolormap = front->ColorMap;
	wallshade = ds->shade;
	if (fixedlightlev < 0)
	{
		if (const lightentry_t *light = MaskedLightAbove(ds->curline->frontsector))
			MaskedLightFromList(light, segside);
	}
	if (choice.kind == FakeChoice::Draw && rw_pic != nullptr)
		R_RenderFakeWall(ds, x1, x2, floor);
}
