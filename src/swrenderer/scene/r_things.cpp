#include "swrenderer/scene/r_things.h"

#include <algorithm>
#include <cmath>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "core/calltrace.h"
#include "core/fasttrig.h"
#include "mapspecials/p_3dfloors.h"
#include "maploader/r_defs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_particle.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_sprites.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

using swrenderer::colfunc;
using swrenderer::hcolfunc_pre;
using swrenderer::ylookup;
using namespace swrenderer::drawerargs;

double sprtopscreen;
double spryscale;
bool sprflipvert;
const int16_t *mfloorclip;
const int16_t *mceilingclip;
CVAR(Bool, r_fullbrightignoresectorcolor, true, CVF_ARCHIVE | CVF_GLOBAL)

vissprite_t **vissprites;
vissprite_t **firstvissprite;
vissprite_t **vissprite_p;
vissprite_t **lastvissprite;
int MaxVisSprites;
bool DrewAVoxel;
int SpriteShadeLevel;
double sprite_distance_cull = 1e16;

vissprite_t **SortedSprites;
int SortedSpritesSize;
FCoverageBuffer *OffscreenCoverageBuffer;
uint8_t *OffscreenColorBuffer;
int OffscreenBufferWidth;
int OffscreenBufferHeight;

// The voxel drawer's span lists; it brings their contents.
class FCoverageBuffer
{
};

CUSTOM_CVAR(Float, r_spritedistancecull, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self > 0)
		sprite_distance_cull = double(self) * double(self);
	else
		sprite_distance_cull = 1e16;
}

namespace
{

// Positions far beyond any screen still convert without overflow.
constexpr double FarRow = 1e9;

int ClampRow(double row)
{
	return int(std::clamp(row, -FarRow, FarRow));
}

} // namespace

void R_DrawMaskedColumn(FTexture *tex, uint32_t col, bool useRt, bool unmasked)
{
	const FTexture::Span *spans;
	const uint8_t *pixels = tex->GetColumn(col >> 16, &spans);
	const FTexture::Span whole[2] = {{0, tex->Height}, {0, 0}};
	if (unmasked)
		spans = whole;
	if (pixels == nullptr || spans == nullptr || tex->Height == 0)
		return;

	const int top = mceilingclip[dc_x];
	const int bottom = mfloorclip[dc_x];
	for (; spans->Length != 0; spans++)
	{
		const double topscreen = sprtopscreen + spryscale * spans->Top;
		const double bottomscreen = topscreen + spryscale * spans->Length;
		dc_yl = std::max(ClampRow(std::ceil(topscreen)), top);
		dc_yh = std::min(ClampRow(std::ceil(bottomscreen)) - 1, bottom - 1);
		if (dc_yl > dc_yh)
			continue;
		dc_count = dc_yh - dc_yl + 1;
		// 16.16 arithmetic wraps like the fixed-point hardware it models.
		const uint32_t texturemid = uint32_t(int64_t(std::clamp(dc_texturemid * 65536, -0x1p62, 0x1p62)));
		dc_texturefrac = int(texturemid + uint32_t(int64_t(dc_yl + 1 - CenterY)) * uint32_t(dc_iscale));
		dc_source = pixels;
		dc_dest = ylookup[dc_yl] + dc_x + dc_destorg;
		if (useRt)
			hcolfunc_pre();
		else
			colfunc();
	}
}

// Until particles are projected there is no particle record to draw: the
// drawer only flushes the queue, as it must before touching pixels itself.
void R_DrawParticle_C(vissprite_t *)
{
	DrawerCommandQueue::WaitForWorkers();
}

void R_ClearSprites()
{
	CallTrace.Note("R_ClearSprites");
	DrewAVoxel = false;
	vissprite_p = firstvissprite;
}

void R_DeinitSprites()
{
	CallTrace.Note("R_DeinitSprites");
	for (vissprite_t **p = vissprites; p < lastvissprite; ++p)
		delete *p;
	delete[] vissprites;
	vissprites = firstvissprite = vissprite_p = lastvissprite = nullptr;
	MaxVisSprites = 0;
	delete[] SortedSprites;
	SortedSprites = nullptr;
	SortedSpritesSize = 0;
	delete OffscreenCoverageBuffer;
	OffscreenCoverageBuffer = nullptr;
	delete[] OffscreenColorBuffer;
	OffscreenColorBuffer = nullptr;
	OffscreenBufferWidth = OffscreenBufferHeight = 0;
}

vissprite_t *R_NewVisSprite()
{
	if (vissprite_p == lastvissprite)
	{
		const ptrdiff_t first = firstvissprite - vissprites;
		const ptrdiff_t next = vissprite_p - vissprites;
		const int grown = MaxVisSprites == 0 ? 128 : MaxVisSprites * 2;
		auto **slots = new vissprite_t *[size_t(grown)]; // owned through vissprites
		std::copy(vissprites, lastvissprite, slots);
		delete[] vissprites;
		vissprites = slots;
		MaxVisSprites = grown;
		lastvissprite = vissprites + grown;
		firstvissprite = vissprites + first;
		vissprite_p = vissprites + next;
		DPrintf(3, "MaxVisSprites increased to %d\n", MaxVisSprites);
		for (vissprite_t **p = vissprite_p; p < lastvissprite; ++p)
			*p = new vissprite_t(); // owned through vissprites
	}
	return *vissprite_p++;
}

void R_DrawMasked()
{
	CallTrace.Note("R_DrawMasked");
}

void R_DrawRemainingPlayerSprites()
{
	CallTrace.Note("R_DrawRemainingPlayerSprites");
}

namespace
{

// The screen column x86 arithmetic gives for centerx plus an offset.
int32_t SpriteColumn(int32_t offset)
{
	return int32_t(uint32_t(centerx) + uint32_t(offset));
}

// The light level of diminished light at depth tz.
int SpriteColormapNum(double tz)
{
	const int64_t shade = int64_t(SpriteShadeLevel) - R_FixedRound(std::min(r_SpriteVisibility / std::max(tz, 1 / 128.), 24.) * 65536);
	return int(std::clamp<int64_t>(shade >> 16, 0, 31));
}

bool SpriteHasFade(const FDynamicColormap *map)
{
	return (map->FadeColor.r | map->FadeColor.g | map->FadeColor.b) != 0;
}

// The light table of a projected sprite or voxel.
void SpriteSetLight(vissprite_t *vis, const AActor *thing, double tz)
{
	FDynamicColormap *map = basecolormap;
	const uint8_t styleflags = vis->renderStyle.Flags;
	const PalEntry black = {0, 0, 0, 0};
	// Added things fade to black, or they would brighten the fog.
	if (vis->renderStyle == LegacyRenderStyles[STYLE_Add] && SpriteHasFade(map))
		map = GetSpecialLights(map->LightColor, black, map->Desaturation);
	bool invert = (styleflags & STYLEF_InvertOverlay) != 0;
	if (styleflags & STYLEF_InvertFill)
		invert = !invert;
	if (styleflags & STYLEF_FadeToBlack)
	{
		const PalEntry white = {255, 255, 255, 0};
		map = GetSpecialLights(map->LightColor, invert ? white : black, map->Desaturation);
		invert = false;
	}
	if (fixedcolormap != nullptr)
	{
		vis->colormap = fixedcolormap;
		return;
	}
	if (invert)
	{
		PalEntry fade = map->FadeColor;
		fade.r = uint8_t(255 - fade.r);
		fade.g = uint8_t(255 - fade.g);
		fade.b = uint8_t(255 - fade.b);
		map = GetSpecialLights(map->LightColor, fade, map->Desaturation);
	}
	const bool fullbright = (vis->renderFlags & RF_FULLBRIGHT) != 0 || (thing->flags5 & MF5_BRIGHT) != 0;
	if (fixedlightlev >= 0)
		vis->colormap = map->LightMaps + fixedlightlev;
	else if (!foggy && fullbright)
		vis->colormap = r_fullbrightignoresectorcolor ? FullNormalLight.LightMaps : map->LightMaps;
	else
	{
		vis->colormapNum = uint8_t(SpriteColormapNum(tz));
		vis->colormap = map->LightMaps + 256 * vis->colormapNum;
	}
}

bool SpriteLevelPlane(const secplane_t *plane)
{
	return plane != nullptr && plane->normal.X == 0 && plane->normal.Y == 0;
}

// A wall sprite stands as a short wall through the thing's position along
// its facing turned a quarter left: projected like a wall, with the
// diminished light of its depth only. The masked pass applies the fixed
// colormap, full brightness and the style when it draws it.
void SpriteProjectWall(AActor *thing, const DVector3 &pos, FTextureID picid, const DVector2 &scale, uint32_t renderflags)
{
	FTexture *pic = TexMan(TexMan.PalCheck(picid));
	if (pic == nullptr)
		return;
	const double along = pic->GetScaledWidth() * scale.X;
	const double back = pic->GetScaledLeftOffset() * scale.X;
	const uint32_t ang = uint32_t(R_FixedRound((thing->angle.Degrees + 90) * (4294967296.0 / 360)));
	const DVector2 dir(fasttrig.cos(ang), fasttrig.sin(ang));
	const DVector2 left = DVector2(pos.X - ViewPos.X, pos.Y - ViewPos.Y) - dir * back;
	const DVector2 right = left + dir * along;

	FWallCoords wallc;
	if (wallc.Init(left, right, 0.75) || wallc.firstColumn >= WindowRight || wallc.endColumn <= WindowLeft)
		return;

	const double tz = (pos.X - ViewPos.X) * ViewTanCos + (pos.Y - ViewPos.Y) * ViewTanSin;
	const double gzt = pos.Z + scale.Y * pic->GetScaledTopOffset();
	const double gzb = pos.Z + scale.Y * (pic->GetScaledTopOffset() - pic->GetScaledHeight());

	vissprite_t *vis = R_NewVisSprite();
	vis->portalUniq = CurrentPortalUniq;
	vis->x1 = int16_t(std::max<int>(wallc.firstColumn, WindowLeft));
	vis->x2 = int16_t(std::min<int>(wallc.endColumn, WindowRight));
	vis->yScale = float(scale.Y);
	vis->invDepth = float(1 / tz);
	vis->depth = float(tz);
	vis->sector = thing->Sector;
	vis->heightSector = nullptr;
	vis->worldPos[0] = float(pos.X);
	vis->worldPos[1] = float(pos.Y);
	vis->worldPos[2] = float(pos.Z);
	vis->bottomZ = float(gzb);
	vis->topZ = float(gzt);
	vis->deltaX = float(pos.X - ViewPos.X);
	vis->deltaY = float(pos.Y - ViewPos.Y);
	vis->renderFlags = int16_t(renderflags | ((thing->flags5 & MF5_BRIGHT) ? uint32_t(RF_FULLBRIGHT) : 0u));
	vis->renderStyle = thing->RenderStyle;
	vis->fillColor = thing->fillcolor;
	vis->translation = thing->Translation;
	vis->fakeSide = 0;
	vis->style.alpha = float(thing->Alpha);
	vis->fakeFloor = nullptr;
	vis->fakeCeiling = nullptr;
	vis->inMirror = (MirrorFlags & RF_XFLIP) != 0;
	vis->picture = pic;
	vis->isVoxel = false;
	vis->isWallSprite = true;
	vis->colormapNum = uint8_t(SpriteColormapNum(tz));
	vis->colormap = basecolormap->LightMaps + 256 * vis->colormapNum;
	vis->wallCoords = wallc;
}

} // namespace

void R_AddSprites(sector_t *sec, int lightlevel, int fakeside)
{
	// The walk's hand-over, as the wall code notes its own.
	CallTrace.Note("R_AddSprites sector %d light %d side %d", sec->sectornum, lightlevel, fakeside);
	if (sec->touching_renderthings == nullptr || sec->validcount == validcount)
		return;
	sec->validcount = validcount;
	SpriteShadeLevel = (244 - lightlevel - r_actualextralight) * (1 << 14);

	for (msecnode_t *node = sec->touching_renderthings; node != nullptr; node = node->ownernext)
	{
		AActor *thing = node->thing;
		if (thing->validcount == validcount)
			continue;
		thing->validcount = validcount;

		const FIntCVar *cvar = static_cast<PClassActor *>(thing->GetClass())->DistanceCheck;
		if (cvar != nullptr && *cvar >= 0)
		{
			const double limit = double(*cvar);
			if ((thing->pos - ViewPos).LengthSquared() >= limit * limit)
				continue;
		}

		// The solid 3D floors right below and above the thing.
		F3DFloor *fakefloor = nullptr;
		F3DFloor *fakeceiling = nullptr;
		if (thing->Sector != nullptr && thing->Sector->e != nullptr)
		{
			for (F3DFloor *rover : thing->Sector->e->XFloor.ffloors)
			{
				const unsigned need = F3D_EXISTS | F3D_DRAWPLANES | F3D_SOLID;
				if ((rover->flags & need) != need || rover->alpha != 255)
					continue;
				if (fakefloor == nullptr && SpriteLevelPlane(rover->top.plane)
					&& rover->top.plane->ZatPoint(0, 0) <= thing->pos.Z)
					fakefloor = rover;
				if (SpriteLevelPlane(rover->bottom.plane)
					&& rover->bottom.plane->ZatPoint(0, 0) >= thing->pos.Z + thing->Height)
					fakeceiling = rover;
			}
		}
		R_ProjectSprite(thing, fakeside, fakefloor, fakeceiling, sec);
	}
}

void R_ProjectSprite(AActor *thing, int fakeside, F3DFloor *fakefloor, F3DFloor *fakeceiling, sector_t *)
{
	if (thing == nullptr || (thing->renderflags & RF_INVISIBLE) || !thing->RenderStyle.IsVisible(thing->Alpha)
		|| !thing->IsVisibleToPlayer() || !thing->IsInsideVisibleAngles())
		return;

	// Things behind the destination line of the portal being drawn.
	if (!CurrentPortalInSkybox && CurrentPortal != nullptr && CurrentPortal->destLine != nullptr)
	{
		const line_t *line = CurrentPortal->destLine;
		if ((line->v1->x - thing->pos.X) * line->dy + (thing->pos.Y - line->v1->y) * line->dx > 1 / 65536.)
			return;
	}

	if ((thing->pos - ViewPos).LengthSquared() > sprite_distance_cull)
		return;

	DVector3 pos = thing->pos;
	if (!(thing->renderflags & RF_DONTINTERPOLATE))
		pos = thing->Prev + (thing->pos - thing->Prev) * r_TicFracF;

	DVector2 scale = thing->Scale;
	uint32_t renderflags = thing->renderflags;
	if (scale.Y < 0)
	{
		scale.Y = -scale.Y;
		renderflags ^= RF_YFLIP;
	}
	int spritenum = thing->sprite;
	if (thing->player != nullptr)
		P_CheckPlayerSprite(thing, spritenum, scale);

	FTexture *tex = nullptr;
	FTextureID picid = thing->picnum;
	FVoxelDef *voxel = nullptr;
	const spriteframe_t *sprframe = nullptr;
	if (thing->picnum.isValid())
	{
		tex = TexMan(thing->picnum);
		if (tex == nullptr || tex->UseType == TEXUSE_Null)
			return;
		if (tex->Rotations != 0xFFFF && tex->Rotations < SpriteFrames.Size())
			sprframe = &SpriteFrames[tex->Rotations];
	}
	else
	{
		if (unsigned(spritenum) >= sprites.Size())
		{
			DPrintf(1, "R_ProjectSprite: invalid sprite number %u\n", unsigned(spritenum));
			return;
		}
		const spritedef_t &sprdef = sprites[unsigned(spritenum)];
		if (thing->frame >= sprdef.numFrames)
			return;
		sprframe = &SpriteFrames[sprdef.firstFrame + unsigned(thing->frame)];
		if (r_drawvoxels)
			voxel = sprframe->voxelDef;
	}
	if (sprframe != nullptr)
	{
		// Eight-rotation and one-picture frames hold the same picture in
		// rotations 0 and 1; sixteen-rotation frames split the turn finer.
		const double base = sprframe->rotations[0] == sprframe->rotations[1] ? 202.5 : 191.25;
		const double ang = std::atan2(pos.Y - ViewPos.Y, pos.X - ViewPos.X) * (180 / M_PI);
		const double rot = (thing->flags7 & MF7_SPRITEANGLE)
			? thing->SpriteAngle.Degrees + base
			: ang - (thing->angle.Degrees + thing->SpriteRotation.Degrees) + base;
		const unsigned rotation = uint32_t(R_FixedRound(rot * (4294967296.0 / 360))) >> 28;
		picid = sprframe->rotations[rotation];
		tex = TexMan[picid];
		if (sprframe->flipBits & (1 << rotation))
			renderflags ^= RF_XFLIP;
	}
	if (scale.X < 0)
	{
		scale.X = -scale.X;
		renderflags ^= RF_XFLIP;
	}
	if (voxel == nullptr && (tex == nullptr || tex->UseType == TEXUSE_Null))
		return;

	pos.Z += thing->GetBobOffset(r_TicFracF);
	if ((renderflags & 0x7000) == RF_WALLSPRITE)
	{
		SpriteProjectWall(thing, pos, picid, scale, renderflags);
		return;
	}

	const double tr_x = pos.X - ViewPos.X;
	const double tr_y = pos.Y - ViewPos.Y;
	const double tz = tr_x * ViewTanCos + tr_y * ViewTanSin;
	if (voxel == nullptr && tz < 1 / 128.)
		return;
	double tx = tr_x * ViewSin - tr_y * ViewCos;
	if (MirrorFlags & RF_XFLIP)
		tx = -tx;
	if (std::fabs(tx / (voxel == nullptr ? 64 : 128)) > std::fabs(tz))
		return;

	double gzt, gzb, xyscale = 0, zscale = 0;
	if (voxel != nullptr)
	{
		const FVoxelMipLevel &mip = voxel->Voxel->Mips[0];
		xyscale = scale.X * voxel->Scale;
		zscale = scale.Y * voxel->Scale;
		gzt = pos.Z + zscale * mip.Pivot.Z - thing->Floorclip;
		gzb = pos.Z + zscale * (mip.Pivot.Z - mip.SizeZ);
		if (gzb >= gzt)
			return;
	}
	else
	{
		gzt = pos.Z + scale.Y * tex->GetScaledTopOffset();
		gzb = pos.Z + scale.Y * (tex->GetScaledTopOffset() - tex->GetScaledHeight());
	}

	sector_t *heightsec = thing->Sector != nullptr ? thing->Sector->GetHeightSec() : nullptr;
	if (heightsec != nullptr)
	{
		const double floorz = heightsec->floorplane.ZatPoint(thing->pos.X, thing->pos.Y);
		const double ceilz = heightsec->ceilingplane.ZatPoint(thing->pos.X, thing->pos.Y);
		if (fakeside == 2)
		{
			if (ceilz > gzt)
				return;
		}
		else if (fakeside == 1)
		{
			if (floorz <= gzb)
				return;
		}
		else
		{
			if (floorz > gzt)
				return;
			if (!(heightsec->MoreFlags & SECMF_FAKEFLOORONLY) && ceilz <= gzb)
				return;
		}
	}

	vissprite_t *vis;
	if (voxel == nullptr)
	{
		if (tz * globaluclip > ViewPos.Z - gzb || ViewPos.Z - gzt > tz * globaldclip)
			return;
		const bool flip = ((renderflags & RF_XFLIP) != 0) != ((MirrorFlags & RF_XFLIP) != 0);
		const int leftoffset = flip ? tex->Width - tex->OffsetX - 1 : tex->OffsetX;
		const double xscale = CenterX / tz;
		const double texscalex = scale.X / tex->ScaleX;
		tx -= texscalex * leftoffset;
		const int32_t x1 = SpriteColumn(R_FixedRound(xscale * tx));
		if (x1 >= WindowRight)
			return;
		const int32_t x2 = SpriteColumn(R_FixedRound(xscale * (tx + texscalex * tex->Width)));
		if (x2 < WindowLeft || x2 <= x1)
			return;
		const double colscale = scale.X * xscale / tex->ScaleX;
		const int32_t step = R_FixedTrunc(65536 / colscale);
		const double rowscale = scale.Y / tex->ScaleY;

		vis = R_NewVisSprite();
		vis->xScale = R_FixedRound(colscale * 65536);
		vis->x1 = int16_t(std::max(x1, int32_t(WindowLeft)));
		vis->x2 = int16_t(std::min(x2, int32_t(WindowRight)));
		vis->yScale = float(rowscale * InvZtoScale / tz);
		vis->invDepth = float(1 / tz);
		vis->floorClip = thing->Floorclip / rowscale;
		vis->textureMid = (pos.Z - ViewPos.Z - thing->Floorclip) / rowscale + tex->OffsetY;
		vis->angle = thing->angle.Degrees;
		if (flip)
		{
			vis->startFrac = int32_t((uint32_t(tex->Width) << 16) - 1);
			vis->xStep = int32_t(0u - uint32_t(step));
		}
		else
		{
			vis->startFrac = 0;
			vis->xStep = step;
		}
		vis->startFrac = int32_t(uint32_t(vis->startFrac)
			+ uint32_t(R_FixedTrunc((vis->x1 - centerx + 0.5 - xscale * tx) * vis->xStep)));
		renderflags ^= MirrorFlags & RF_XFLIP;
	}
	else
	{
		vis = R_NewVisSprite();
		vis->invDepth = 128;
		vis->xScale = R_FixedRound(xyscale * 65536);
		vis->yScale = float(zscale);
		vis->x1 = int16_t(WindowLeft);
		vis->x2 = int16_t(WindowRight);
		vis->floorClip = thing->Floorclip;
		pos.Z -= thing->Floorclip;
		vis->angle = thing->angle.Degrees + voxel->AngleOffset;
		const int spin = (thing->flags & MF_DROPPED) ? voxel->DroppedSpin : voxel->PlacedSpin;
		if (spin != 0)
			vis->angle -= spin * double(I_FPSTime()) * 0.001;
		vis->viewPos[0] = float(ViewPos.X);
		vis->viewPos[1] = float(ViewPos.Y);
		vis->viewPos[2] = float(ViewPos.Z);
		vis->viewAngle = float(ViewAngle.Degrees);
	}

	vis->portalUniq = CurrentPortalUniq;
	vis->heightSector = heightsec;
	vis->depth = float(tz);
	vis->renderFlags = int16_t(renderflags | ((thing->flags5 & MF5_BRIGHT) ? uint32_t(RF_FULLBRIGHT) : 0u));
	vis->sector = thing->Sector;
	vis->worldPos[0] = float(pos.X);
	vis->worldPos[1] = float(pos.Y);
	vis->worldPos[2] = float(pos.Z);
	vis->bottomZ = float(gzb);
	vis->topZ = float(gzt);
	vis->deltaX = float(pos.X - ViewPos.X);
	vis->deltaY = float(pos.Y - ViewPos.Y);
	vis->renderStyle = thing->RenderStyle;
	vis->fillColor = thing->fillcolor;
	vis->translation = thing->Translation;
	vis->fakeSide = uint8_t(fakeside);
	vis->fakeFloor = fakefloor;
	vis->fakeCeiling = fakeceiling;
	vis->colormapNum = 0;
	vis->style.alpha = float(thing->Alpha);
	vis->inMirror = (MirrorFlags & RF_XFLIP) != 0;
	vis->isWallSprite = false;
	if (voxel != nullptr)
	{
		vis->voxel = voxel->Voxel;
		vis->isVoxel = true;
		DrewAVoxel = true;
	}
	else
	{
		vis->picture = tex;
		vis->isVoxel = false;
	}
	SpriteSetLight(vis, thing, tz);
}
