// The masked pass: the projected records sorted by depth and drawn back to
// front, each clipped by the draw segments in front of it, with the masked
// walls and translucent planes between them; and the masked column, which
// sprites and 2D pictures share.

#include "swrenderer/scene/r_things.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/calltrace.h"
#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_maskedseg.h"
#include "swrenderer/scene/r_particle.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxeldraw.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

using swrenderer::colfunc;
using swrenderer::hcolfunc_pre;
using swrenderer::ylookup;
using swrenderer::R_SetColorMapLight;
using swrenderer::R_SetPatchStyle;
using swrenderer::R_FinishSetPatchStyle;
using swrenderer::rt_initcols;
using swrenderer::rt_draw4cols;
using swrenderer::rt_flip_posts;
using swrenderer::R_DrawParticle;
using namespace swrenderer::drawerargs;

// Screen row where texel row 0 of the current column lands; R_DrawMaskedColumn adds spryscale
// times a texel row to it.
double sprtopscreen;
// Screen rows per texel row; negative while a picture is drawn turned upside down.
double spryscale;
// Set for vertically flipped pictures: R_DrawMaskedColumn swaps each post's edges and turns the
// buffered posts over.
bool sprflipvert;
// Per-column clips indexed by dc_x: a column draws rows from mceilingclip[dc_x] up to, but not
// including, mfloorclip[dc_x]. They may point before an array's start (openings + clip - x1) so
// that screen columns index them directly.
int16_t *mfloorclip;
int16_t *mceilingclip;
// Picture that R_WallSpriteColumn draws; set before its columns run.
FTexture *WallSpriteTile;

// Holds 2 * SortedSpritesSize pointers: the lower half is the sort's result, the upper half the
// merge's scratch.
vissprite_t **SortedSprites;
int SortedSpritesSize;
FCoverageBuffer *OffscreenCoverageBuffer;
uint8_t *OffscreenColorBuffer;
int OffscreenBufferWidth;
int OffscreenBufferHeight;

namespace
{

// Positions far beyond any screen still convert without overflow.
constexpr double FarRow = 1e9;

// Towards zero, as the Parts' integer conversion of screen rows.
int ClampRow(double row)
{
	// NaN becomes 0, then the value is clamped and truncated: 12.7 gives 12 and -3.7 gives -3.
	return std::isnan(row) ? 0 : int(std::clamp(row, -FarRow, FarRow));
}

} // namespace

// column is a 16.16 texture column, and its upper 16 bits pick the pixel column. solid ignores the
// picture's spans and draws its whole height as one post. Each visible post goes either to colfunc
// or, with useRt, to the four-column buffer.
void R_DrawMaskedColumn(FTexture *tex, int column, bool useRt, bool solid)
{
	if (tex == nullptr || tex->Width == 0 || tex->Height == 0)
		return;
	const FTexture::Span *spans;
	const uint8_t *pixels = tex->GetColumn(uint32_t(column) >> 16, &spans);
	// A single post over the full height, ended by the zero-length span the loop stops on.
	const FTexture::Span whole[2] = {{0, tex->Height}, {0, 0}};
	if (solid)
		spans = whole;
	if (pixels == nullptr || spans == nullptr)
		return;

	const int top = mceilingclip[dc_x];
	const int bottom = mfloorclip[dc_x];
	for (; spans->Length != 0; spans++)
	{
		const int t = spans->Top;
		const int n = spans->Length;
		// The edges of the post; the row after the lower edge is not drawn,
		// so a turned-over post keeps the extent it has upright.
		int y1 = ClampRow(sprtopscreen + 0.5 + spryscale * t);
		// Example: sprtopscreen 100, spryscale 2, post t=3 n=4 gives y1 = int(106.5) = 106 and y2
		// = int(114.5) = 114, so rows 106..113 are drawn: 4 texels at 2 rows each.
		int y2 = ClampRow(sprtopscreen + 0.5 + spryscale * (t + n));
		if (sprflipvert)
			std::swap(y1, y2);
		// The floor clip is exclusive, so row bottom itself is never drawn.
		y2 = std::min(y2 - 1, bottom - 1);
		y1 = std::max(y1, top);
		if (y1 > y2)
			continue;

		// Every row read lies inside the post, whatever the scale's sign.
		const int64_t limit = std::min<int64_t>((int64_t(t + n) << 16) - 1, INT32_MAX);
		// Texture position at the centre of row y1, in 16.16; clamped into 0..limit.
		const double exact = (y1 + 0.5 - sprtopscreen) / spryscale * 65536;
		const int64_t frac = std::isnan(exact) ? 0 : int64_t(std::clamp(exact, 0., double(limit)));
		int64_t count = y2 - y1 + 1;
		const int64_t step = dc_iscale;
		// Trims count so that the positions frac, frac + step, and so on stay below limit.
		// Example: step 0x8000, limit - frac = 0x20000 gives (0x8000 + 0x20000 - 1) / 0x8000 = 4
		// rows. A negative step keeps positions at or above zero instead.
		if (step > 0)
			count = std::min(count, (step + limit - frac - 1) / step);
		else if (step < 0)
			count = std::min(count, (frac - step) / -step);
		if (count <= 0)
			continue;
		dc_yl = y1;
		dc_yh = y1 + int(count) - 1;
		dc_count = int(count);
		dc_texturefrac = int(frac);
		dc_source = pixels;
		// Row y1's offset plus the column, measured from the canvas origin.
		dc_dest = ylookup[y1] + dc_x + dc_destorg;
		if (useRt)
			hcolfunc_pre();
		else
			colfunc();
	}
	// The buffer holds this column's posts in drawing order; a flipped picture needs them turned
	// over.
	if (useRt && sprflipvert)
		rt_flip_posts();
}

// The masked pass.

int SortedSpriteCount;
// Draw segments on the front side of visible line portals and mirror lines; rebuilt by every
// R_DrawMasked.
TArray<drawseg_t *> PortalClipSegs;
// Clips for the record R_DrawSprite is drawing: clipbot is the first row not drawn, cliptop the
// first row drawn.
int16_t clipbot[MAXWIDTH];
int16_t cliptop[MAXWIDTH];

namespace
{

// Line special that R_DrawMasked treats like a visible portal.
constexpr int MaskedLineMirror = 182;
constexpr uint16_t SpriteIgnoreHeightSec = 0x10;
constexpr uint16_t SpriteFakeFloorOnly = 0x2;
constexpr unsigned SpriteDoubleShadow = 0x10000;
constexpr unsigned SpriteFadeWalls = 0x8000000;

// Calls the imported network hook when one is set; it runs after each sprite.
void SpriteNetUpdate()
{
	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}

// Rounds to the nearest row, unlike ClampRow, which truncates; NaN gives 0.
int SpriteRoundRow(double row)
{
	return std::isnan(row) ? 0 : int(std::lround(std::clamp(row, -FarRow, FarRow)));
}

// Whether a portal or mirror of the pass hides column dc_x of the record:
// the record lies behind the portal's line there. Records without a sector
// (weapon sprites) are never hidden.
bool SpriteColumnBehindPortal(const vissprite_t *vis)
{
	if (CurrentPortalInSkybox || PortalClipSegs.Size() == 0 || vis->sector == nullptr)
		return false;
	for (const drawseg_t *seg : PortalClipSegs)
	{
		// Only segs of this portal pass that cover the current column count.
		if (seg->portalUniq != CurrentPortalUniq || dc_x < seg->x1 || dc_x >= seg->x2)
			continue;
		const line_t *line = seg->curline->linedef;
		// Cross product of the line's direction with the record's offset from v1: positive when
		// the record is to the left. The 1/65536 margin keeps records lying on the line visible.
		if ((vis->worldPos[1] - line->v1->y) * line->dx + (line->v1->x - vis->worldPos[0]) * line->dy > 1 / 65536.)
			return true;
	}
	return false;
}

// Single columns to the first multiple of four below stop4, groups of four
// through the buffer up to stop4, then single columns to x2.
template <typename Column>
void SpriteColumns(int x1, int x2, int stop4, Column &column)
{
	dc_x = x1;
	while (dc_x < stop4 && (dc_x & 3) != 0)
		column(false);
	while (dc_x + 4 <= stop4)
	{
		const int first = dc_x;
		column.group();
		rt_initcols(nullptr);
		for (int i = 0; i < 4; i++)
			column(true);
		rt_draw4cols(first);
	}
	while (dc_x < x2)
		column(false);
}

// Whether the segment lies behind the position by its side: the position is
// on the segment's front side.
bool SpriteSegBehind(const drawseg_t *ds, const vissprite_t *spr)
{
	if (ds->curline == nullptr)
		return false;
	const vertex_t *a = ds->curline->v1, *b = ds->curline->v2;
	// Cross product of the seg's direction with the record's offset from v1. Zero or negative
	// means the record is on the right or on the line, so a record on the line counts as in front
	// of the seg.
	return (b->x - a->x) * (spr->worldPos[1] - a->y) + (a->y - b->y) * (spr->worldPos[0] - a->x) <= 0;
}

// The 3D-floor light of the slice at sclipTop: the light table of the band
// the record stands in.
void SpriteSliceLight(vissprite_t *spr)
{
	sector_t *sector = spr->sector;
	// Fixed light, or a sector without a light list, leaves the colormap as projected.
	if (fixedcolormap != nullptr || fixedlightlev >= 0 || sector->e == nullptr ||
	    sector->e->XFloor.lightlist.Size() == 0)
		return;
	if (!(fake3D & 2))
		sclipTop = sector->ceilingplane.ZatPoint(ViewPos.X, ViewPos.Y);
	const TArray<lightentry_t> &list = sector->e->XFloor.lightlist;
	for (unsigned i = list.Size(); i-- > 0;)
	{
		if (list[i].plane.ZatPoint(0., 0.) < sclipTop)
			continue;
		const F3DFloor *caster = list[i].caster;
		// A missing caster, model or colormap leaves the colormap unchanged, as does a caster with
		// the double-shadow flag whose bottom plane is at or above sclipTop.
		if (caster == nullptr)
			return;
		if ((caster->flags & SpriteDoubleShadow) && caster->bottom.plane != nullptr &&
		    sclipTop <= caster->bottom.plane->ZatPoint(0., 0.))
			return;
		const sector_t *model = caster->model;
		if (model == nullptr)
			return;
		FDynamicColormap *map = (caster->flags & SpriteFadeWalls) ? model->ColorMap : list[i].colormap;
		if (map == nullptr)
			return;
		// Example: light level 160 with no extra light gives 84 * 16384 = 1376256.
		const int shade = (244 - model->lightlevel - r_actualextralight) * (1 << 14);
		spr->colormap =
		    R_SpriteLightTable(spr, map, (spr->renderFlags & RF_FULLBRIGHT) != 0, spr->depth, shade, nullptr);
		return;
	}
}

// Bottom-up merge sort over runs of width 1, 2, 4, ... ; every width merges into scratch, which
// must hold count entries, then copies back.
void SpriteMergeSort(vissprite_t **items, vissprite_t **scratch, int count,
                     bool (*compare)(vissprite_t *, vissprite_t *))
{
	for (int width = 1; width < count; width *= 2)
	{
		for (int lo = 0; lo < count; lo += 2 * width)
		{
			const int mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
			int i = lo, j = mid, k = lo;
			while (i < mid && j < hi)
				scratch[k++] = compare(items[j], items[i]) ? items[j++] : items[i++];
			while (i < mid)
				scratch[k++] = items[i++];
			while (j < hi)
				scratch[k++] = items[j++];
		}
		std::copy(scratch, scratch + count, items);
	}
}

} // namespace

// Reads the global dc_x, so callers must set it to the column first.
bool R_SpriteColumnBehindPortal(const vissprite_t *vis)
{
	return SpriteColumnBehindPortal(vis);
}

// Nearer records (larger inverse depth) sort first; R_DrawMaskedSingle walks the array from the
// end, so drawing runs back to front.
bool sv_compare(vissprite_t *a, vissprite_t *b)
{
	return a->invDepth > b->invDepth;
}

// Orders by squared distance in the map plane, nearer first, squared in double to avoid integer
// overflow.
bool sv_compare2d(vissprite_t *a, vissprite_t *b)
{
	return double(b->deltaX) * b->deltaX + double(b->deltaY) * b->deltaY >
	       double(a->deltaX) * a->deltaX + double(a->deltaY) * a->deltaY;
}

// Sorts the records from index first up to vissprite_p; a negative count counts as none.
void R_SortVisSprites(bool (*compare)(vissprite_t *, vissprite_t *), size_t first)
{
	const ptrdiff_t count = vissprite_p - (vissprites + first);
	SortedSpriteCount = int(std::max<ptrdiff_t>(count, 0));
	if (SortedSpriteCount == 0)
		return;
	// Grows to MaxVisSprites entries plus as many for scratch.
	if (SortedSpritesSize < MaxVisSprites)
	{
		delete[] SortedSprites;
		// The upper half is the merge's scratch, so a sort allocates nothing.
		SortedSprites = new vissprite_t *[2 * size_t(MaxVisSprites)]; // owned; freed by R_DeinitSprites
		SortedSpritesSize = MaxVisSprites;
	}
	vissprite_t **from = vissprites + first;
	// With the sort stable, reversing the input reverses the order of records at equal depth.
	if (i_compatflags & COMPATF_SPRITESORT)
		std::reverse_copy(from, from + SortedSpriteCount, SortedSprites);
	else
		std::copy(from, from + SortedSpriteCount, SortedSprites);
	SpriteMergeSort(SortedSprites, SortedSprites + SortedSpritesSize, SortedSpriteCount, compare);
}

void R_DrawVisSprite(vissprite_t *vis)
{
	// The negated test also drops a NaN yScale.
	if (vis->xScale == 0 || !(std::fabs(vis->yScale) >= 1 / 32000.f))
		return;
	FTexture *tex = vis->picture;
	R_SetColorMapLight(vis->colormap, 0, 0);
	// Mode 0 draws nothing; mode 1 draws without four-column groups, since stop4 is then x1.
	const int mode = R_SetPatchStyle(vis->renderStyle, vis->style.alpha, int(vis->translation), vis->fillColor);
	if (vis->renderStyle == LegacyRenderStyles[STYLE_Shaded])
		R_SetColorMapLight(dc_colormap, 0, vis->colormapNum << 16);

	if (mode != 0 && tex != nullptr)
	{
		const int stop4 = mode == 1 ? vis->x1 : (vis->x2 & ~3);
		spryscale = vis->yScale;
		// Texel rows per screen row in 16.16; yScale 2 gives 32768.
		dc_iscale = int(65536 / vis->yScale);
		dc_texturemid = vis->textureMid;
		// Example: texturemid 64, height 64, scale 1, CenterY 100. Upright, texel t lands at row
		// 36 + t; flipped, sprtopscreen is 100 and texel t lands at 100 - t.
		if (vis->renderFlags & RF_YFLIP)
		{
			sprflipvert = true;
			spryscale = -spryscale;
			dc_iscale = -dc_iscale;
			dc_texturemid -= tex->Height;
			sprtopscreen = CenterY + dc_texturemid * spryscale;
		}
		else
		{
			sprflipvert = false;
			sprtopscreen = CenterY - dc_texturemid * spryscale;
		}
		// frac is the 16.16 texture column, starting at startFrac and stepped by xStep for every
		// screen column, hidden or not, so later columns keep their place.
		struct
		{
			vissprite_t *vis;
			FTexture *tex;
			uint32_t frac;
			void group() {}
			void operator()(bool useRt)
			{
				if (!SpriteColumnBehindPortal(vis))
					R_DrawMaskedColumn(tex, int(frac), useRt);
				dc_x++;
				frac += uint32_t(vis->xStep);
			}
		} column{vis, tex, uint32_t(vis->startFrac)};
		SpriteColumns(vis->x1, vis->x2, stop4, column);
	}
	// Runs for mode 0 too, after R_SetPatchStyle was called.
	R_FinishSetPatchStyle();
	SpriteNetUpdate();
}

// swall times MaskedScaleY gives s, texel rows per screen row; dc_iscale is s in 16.16 and
// spryscale its inverse. A zero or non-finite s skips the column, but rw_light still steps so
// light stays in line with the columns.
void R_WallSpriteColumn(bool useRt)
{
	const double s = double(swall[dc_x]) * MaskedScaleY;
	if (s != 0 && std::isfinite(s))
	{
		// Clamped so that huge scales still fit the drawer's integer step.
		dc_iscale = int(std::clamp(s * 65536, double(INT32_MIN), double(INT32_MAX)));
		spryscale = 1 / s;
		sprtopscreen = sprflipvert ? CenterY + dc_texturemid * spryscale : CenterY - dc_texturemid * spryscale;
		dc_texturefrac = 0;
		R_DrawMaskedColumn(WallSpriteTile, lwall[dc_x], useRt);
	}
	rw_light += rw_lightstep;
}

// Draws a wall-aligned record through the wall column path: WallT and PrepWall turn its stored
// projection into swall and lwall for the visible columns.
void R_DrawWallSprite(vissprite_t *spr)
{
	FTexture *pic = spr->picture;
	const FWallCoords &wallc = spr->wallCoords;
	const int x1 = std::max<int>(wallc.firstColumn, spr->x1);
	const int x2 = std::min<int>(spr->x2, wallc.endColumn);
	if (x2 <= x1 || pic == nullptr || pic->Width == 0 || pic->Height == 0)
		return;

	WallT.InitFromWallCoords(&wallc);
	PrepWall(swall, lwall, pic->Width, x1, x2);
	// Height of the record's top above the eye, in texel rows.
	dc_texturemid = (spr->topZ - ViewPos.Z) / spr->yScale;
	if (spr->renderFlags & RF_XFLIP)
	{
		// Mirrors each 16.16 column: with width 64, position 0 becomes 0x3FFFFF.
		const int32_t right = int32_t(uint32_t(pic->Width) << 16);
		for (int x = x1; x < x2; x++)
			lwall[x] = right - lwall[x] - 1;
	}

	// The record's own sector gives the base light: the masked pass runs
	// long after the walk set basecolormap for some other sector.
	basecolormap = spr->sector->ColorMap;
	FDynamicColormap *usecolormap = basecolormap;
	bool substituted = false;
	if (spr->renderStyle == LegacyRenderStyles[STYLE_Add] && R_SpriteColormapFades(usecolormap))
	{
		usecolormap = GetSpecialLights(usecolormap->LightColor, PalEntry{0, 0, 0, 0}, usecolormap->Desaturation);
		substituted = true;
	}
	GlobVis = r_WallVisibility;
	// Light varies linearly over the whole projected wall, so the light at x1 counts from
	// firstColumn; at least one column keeps the division defined.
	const int columns = std::max(wallc.endColumn - wallc.firstColumn, 1);
	rw_lightleft = float(GlobVis / wallc.leftDepth);
	rw_lightstep = float((GlobVis / wallc.rightDepth - rw_lightleft) / columns);
	rw_light = rw_lightleft + (x1 - wallc.firstColumn) * rw_lightstep;
	bool perColumn = false;
	if (fixedlightlev >= 0)
		R_SetColorMapLight(usecolormap, 0, (fixedlightlev >> 8) << 16);
	else if (fixedcolormap != nullptr)
		R_SetColorMapLight(fixedcolormap, 0, 0);
	else if (!foggy && (spr->renderFlags & RF_FULLBRIGHT))
		R_SetColorMapLight(r_fullbrightignoresectorcolor ? &FullNormalLight : usecolormap, 0, 0);
	else
		perColumn = true;
	// Same shade formula as the slice light: (244 - light level - extra light) * 16384.
	const int shade = (244 - spr->sector->lightlevel - r_actualextralight) * (1 << 14);

	WallSpriteTile = pic;
	double scale = 1 / double(spr->yScale);
	if (spr->renderFlags & RF_YFLIP)
	{
		sprflipvert = true;
		dc_texturemid -= pic->Height;
		scale = -scale;
	}
	else
	{
		sprflipvert = false;
	}
	MaskedScaleY = float(scale);
	dc_x = x1;

	const int mode = R_SetPatchStyle(spr->renderStyle, spr->style.alpha, int(spr->translation), spr->fillColor);
	if (!substituted)
		usecolormap = basecolormap;
	if (mode == 0)
		return;

	struct
	{
		const vissprite_t *spr;
		FDynamicColormap *map;
		int shade;
		bool perColumn;
		// A group takes the light of its first column once; single columns each set their own.
		void group()
		{
			if (perColumn)
				R_SetColorMapLight(map, rw_light, shade);
		}
		void operator()(bool useRt)
		{
			if (perColumn && !useRt)
				R_SetColorMapLight(map, rw_light, shade);
			if (!SpriteColumnBehindPortal(spr))
				R_WallSpriteColumn(useRt);
			else
				rw_light += rw_lightstep;
			dc_x++;
		}
	} column{spr, usecolormap, shade, perColumn};
	SpriteColumns(x1, x2, mode == 1 ? x1 : (x2 & ~3), column);
	R_FinishSetPatchStyle();
}

// Particles are only tested against the slice bounds. Other records start from the full view
// height, narrowed by the floor clip, the height sector and the 3D slice. Then the draw segments
// either draw their masked parts behind the record or tighten its clips, and the record is drawn.
void R_DrawSprite(vissprite_t *spr)
{
	if (!spr->isVoxel && spr->picture == nullptr)
	{
		// fake3D bit 1 limits a slice from below at sclipBottom, bit 2 from above at sclipTop.
		if (((fake3D & 1) && spr->worldPos[2] <= sclipBottom) || ((fake3D & 2) && spr->worldPos[2] >= sclipTop))
			return;
		R_DrawParticle(spr);
		return;
	}
	if (spr->x1 >= spr->x2 || spr->sector == nullptr || ((fake3D & 1) && spr->topZ <= sclipBottom) ||
	    ((fake3D & 2) && spr->bottomZ >= sclipTop))
		return;
	// Columns outside the view have no clip entries.
	if (spr->x1 < 0 || spr->x2 > viewwidth)
		return;

	// One record may be drawn once per slice, each with its own light.
	struct KeepColormap
	{
		vissprite_t *spr;
		uint8_t *colormap;
		~KeepColormap() { spr->colormap = colormap; }
	} keep{spr, spr->colormap};
	SpriteSliceLight(spr);

	// Screen rows per world unit at the record's depth.
	const double scale = double(spr->invDepth) * InvZtoScale;
	const bool sprite = !spr->isVoxel;
	// Row clips narrow only pictures (the lambdas test sprite); voxels are cut by the world
	// heights topLimit and botLimit instead.
	int topclip = 0, botclip = viewheight;
	double botLimit = -std::numeric_limits<double>::max();
	double topLimit = std::numeric_limits<double>::max();
	// Example: CenterY 100, eye height 41, scale 2 puts height 0 at row 182.
	const auto row = [scale](double z) { return SpriteRoundRow(CenterY + (ViewPos.Z - z) * scale); };
	const auto lowerBottom = [&](int r) {
		if (sprite && r < botclip)
			botclip = std::max(r, 0);
	};
	const auto raiseTop = [&](int r) {
		if (sprite && r > topclip)
			topclip = std::min(r, viewheight);
	};

	if (spr->isVoxel)
	{
		if (spr->floorClip != 0)
			botLimit = spr->bottomZ;
	}
	else if (spr->floorClip != 0)
	{
		// Row where the part of the picture lowered by floorClip begins.
		lowerBottom(SpriteRoundRow(CenterY + (spr->picture->Height - spr->textureMid - spr->floorClip) * spr->yScale));
	}

	const sector_t *hs = spr->heightSector;
	if (hs != nullptr && !(hs->MoreFlags & SpriteIgnoreHeightSec))
	{
		// fakeSide 1 keeps the record below the height sector's floor, 2 above its ceiling, and
		// any other value between the two.
		if (spr->fakeSide != 2)
		{
			const double f = hs->floorplane.ZatPoint(spr->worldPos[0], spr->worldPos[1]);
			if (spr->fakeSide == 1)
			{
				raiseTop(row(f));
				topLimit = std::min(topLimit, f);
			}
			else
			{
				lowerBottom(row(f));
				botLimit = std::max(botLimit, f);
			}
		}
		if (spr->fakeSide != 1 && !(hs->MoreFlags & SpriteFakeFloorOnly))
		{
			const double c = hs->ceilingplane.ZatPoint(spr->worldPos[0], spr->worldPos[1]);
			if (spr->fakeSide == 2)
			{
				lowerBottom(row(c));
				botLimit = std::max(botLimit, c);
			}
			else
			{
				raiseTop(row(c));
				topLimit = std::min(topLimit, c);
			}
		}
	}
	if (fake3D & 1)
	{
		double h = sclipBottom;
		const F3DFloor *ff = spr->fakeFloor;
		// When the slice's bottom is the top of the record's own 3D floor and the eye is above it,
		// the cut moves down to that floor's bottom plane.
		if (ff != nullptr && ff->top.plane != nullptr && ff->bottom.plane != nullptr &&
		    ff->top.plane->ZatPoint(0., 0.) == sclipBottom && ViewPos.Z > sclipBottom)
			h = ff->bottom.plane->ZatPoint(0., 0.);
		lowerBottom(row(h));
		botLimit = std::max(botLimit, sclipBottom);
	}
	if (fake3D & 2)
	{
		double h = sclipTop;
		const F3DFloor *fc = spr->fakeCeiling;
		if (fc != nullptr && fc->top.plane != nullptr && fc->bottom.plane != nullptr &&
		    fc->bottom.plane->ZatPoint(0., 0.) == sclipTop && ViewPos.Z < sclipTop)
			h = fc->top.plane->ZatPoint(0., 0.);
		raiseTop(row(h));
		topLimit = std::min(topLimit, sclipTop);
	}

	if (topclip >= botclip)
		return;
	// Only the record's columns are initialised; the segs below refine them.
	std::fill(clipbot + spr->x1, clipbot + spr->x2, int16_t(botclip));
	std::fill(cliptop + spr->x1, cliptop + spr->x2, int16_t(topclip));

	// Walks draw segments from newest to oldest.
	for (drawseg_t *ds = ds_p; ds != firstdrawseg;)
	{
		--ds; // never steps a null pool below itself
		if (ds->isFake || ds->x1 >= spr->x2 || ds->x2 <= spr->x1)
			continue;
		// Segs that neither clip sprites nor have masked parts or a fog boundary have no effect
		// here.
		if (ds->spriteClip == 0 && ds->maskedColumns == -1 && !ds->fogBoundary)
			continue;
		const int r1 = std::max<int>(ds->x1, spr->x1);
		const int r2 = std::min<int>(ds->x2, spr->x2);
		bool behind;
		// A seg wholly farther than the record is behind it; one whose depth range straddles the
		// record is decided by side; wall sprites are always decided by side.
		if (!spr->isWallSprite)
		{
			const float nearDepth = std::min(ds->depth1, ds->depth2);
			const float farDepth = std::max(ds->depth1, ds->depth2);
			if (nearDepth > spr->depth)
				behind = true;
			else if (farDepth > spr->depth)
				behind = SpriteSegBehind(ds, spr);
			else
				behind = false;
		}
		else
		{
			behind = SpriteSegBehind(ds, spr);
		}
		if (behind)
		{
			// Masked parts of the current pass behind the record are drawn now over the overlap,
			// so the record covers them.
			if (ds->portalUniq == CurrentPortalUniq && (ds->maskedColumns != -1 || ds->fogBoundary))
				R_RenderMaskedSegRange(ds, r1, r2);
			continue;
		}
		// Negative offsets mean the seg stored no clip of that kind.
		if ((ds->spriteClip & 1) && ds->spriteBottomClip >= 0)
		{
			const int16_t *clip = openings + ds->spriteBottomClip - ds->x1;
			for (int x = r1; x < r2; x++)
				clipbot[x] = std::min(clipbot[x], clip[x]);
		}
		if ((ds->spriteClip & 2) && ds->spriteTopClip >= 0)
		{
			const int16_t *clip = openings + ds->spriteTopClip - ds->x1;
			for (int x = r1; x < r2; x++)
				cliptop[x] = std::max(cliptop[x], clip[x]);
		}
	}

	if (!spr->isVoxel)
	{
		mfloorclip = clipbot;
		mceilingclip = cliptop;
		if (spr->isWallSprite)
			R_DrawWallSprite(spr);
		else
			R_DrawVisSprite(spr);
		return;
	}

	// A voxel with every column closed is skipped.
	bool open = false;
	for (int x = spr->x1; x < spr->x2 && !open; x++)
		open = cliptop[x] < clipbot[x];
	if (!open)
		return;
	// The voxel drawer gets whole arrays, so columns outside the record are closed through
	// cliptop.
	std::fill(cliptop, cliptop + spr->x1, int16_t(viewheight));
	std::fill(cliptop + spr->x2, cliptop + std::max<int>(viewwidth, spr->x2), int16_t(viewheight));
	// Texel rows from the top cut off by the limits: topZ 64, topLimit 48, yScale 1 gives minz 16.
	// maxz is unbounded when the voxel's bottom is above botLimit.
	const int minz = spr->topZ <= topLimit ? 0 : SpriteRoundRow((spr->topZ - topLimit) / spr->yScale);
	const int maxz = spr->bottomZ > botLimit ? std::numeric_limits<int>::max()
	                                         : SpriteRoundRow((spr->topZ - botLimit) / spr->yScale);
	R_DrawVisVoxel(spr, minz, maxz, cliptop, clipbot);
}

void R_DrawMaskedSingle(bool refresh)
{
	// Sorted nearest first, so walking from the end draws farthest first; only records of the
	// current portal pass.
	for (int i = SortedSpriteCount; i > 0; i--)
	{
		vissprite_t *spr = SortedSprites[i - 1];
		if (spr->portalUniq == CurrentPortalUniq)
			R_DrawSprite(spr);
	}
	if (refresh)
		fake3D |= 4;
	// Masked parts that are still left for this pass are drawn last, newest segment first.
	for (drawseg_t *ds = ds_p; ds != firstdrawseg;)
	{
		--ds; // never steps a null pool below itself
		if (ds->portalUniq == CurrentPortalUniq && !ds->isFake && (ds->maskedColumns != -1 || ds->fogBoundary))
			R_RenderMaskedSegRange(ds, ds->x1, ds->x2);
	}
}

void R_DrawMasked()
{
	CallTrace.Note("R_DrawMasked");
	PortalClipSegs.Clear();
	for (drawseg_t *ds = ds_p; ds != firstdrawseg;)
	{
		--ds; // never steps a null pool below itself
		const seg_t *seg = ds->curline;
		if (seg == nullptr || seg->linedef == nullptr)
			continue;
		const line_t *line = seg->linedef;
		const bool portal = line->portalindex < linePortals.Size() &&
		                    (linePortals[line->portalindex].mFlags & PortalFlagVisible) != 0;
		// Only the segs on a portal's or mirror's front side clip records.
		if ((portal || line->special == MaskedLineMirror) && seg->sidedef == line->sidedef[0])
			PortalClipSegs.Push(ds);
	}

	// Passes that drew a voxel sort by distance in the map plane.
	R_SortVisSprites(DrewAVoxel ? sv_compare2d : sv_compare, size_t(firstvissprite - vissprites));

	if (height_top == nullptr)
	{
		R_DrawMaskedSingle(false);
	}
	else
	{
		// Levels at or above the eye, walking down through prev: each slice lies between its level
		// and the next one up.
		for (HeightLevel *hl = height_cur; hl != nullptr && hl->height >= ViewPos.Z; hl = hl->prev)
		{
			fake3D = 1;
			if (hl->next != nullptr)
			{
				fake3D = 3;
				sclipTop = hl->next->height;
			}
			sclipBottom = hl->height;
			R_DrawMaskedSingle(true);
			R_DrawHeightPlanes(hl->height);
		}
		// Bit value 8 marks these passes; this one is limited only from above, at height_top.
		fake3D = 10;
		sclipTop = height_top->height;
		R_DrawMaskedSingle(true);
		// Levels below the eye, walking up through next, each slice again bounded by its level and
		// the next.
		for (HeightLevel *hl = height_top; hl != nullptr && hl->height < ViewPos.Z; hl = hl->next)
		{
			R_DrawHeightPlanes(hl->height);
			fake3D = 9;
			if (hl->next != nullptr)
			{
				fake3D = 11;
				sclipTop = hl->next->height;
			}
			sclipBottom = hl->height;
			R_DrawMaskedSingle(true);
		}
		// The height levels end with this render; fake3D returns to 0 for the other drawing code.
		R_3D_DeleteHeights();
		fake3D = 0;
	}
	// The layers go over the main view once: a portal's pass ends here too,
	// and drawing them there would blend translucent layers twice.
	if (CurrentPortal == nullptr && !CurrentPortalInSkybox)
		R_DrawPlayerSprites();
}
