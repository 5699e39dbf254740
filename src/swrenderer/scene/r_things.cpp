// The projection of things: the pool of projected records, the things of
// each sector the walk visits, and each thing turned into a record of its
// screen columns, scale and light. The masked pass draws the records
// (r_drawmasked.cpp).

#include "swrenderer/scene/r_things.h"

#include <algorithm>
#include <cmath>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "core/calltrace.h"
#include "core/fasttrig.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "maploader/r_defs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/r_voxeldraw.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

CVAR(Bool, r_fullbrightignoresectorcolor, true, CVF_ARCHIVE | CVF_GLOBAL)

vissprite_t **vissprites;
vissprite_t **firstvissprite;
vissprite_t **vissprite_p;
vissprite_t **lastvissprite;
int MaxVisSprites;
bool DrewAVoxel;
int SpriteShadeLevel;
double sprite_distance_cull = 1e16;

CUSTOM_CVAR(Float, r_spritedistancecull, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self > 0)
		sprite_distance_cull = double(self) * double(self);
	else
		sprite_distance_cull = 1e16;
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

// Light.

namespace
{

// The light level of diminished light at depth tz.
int SpriteColormapNum(double tz)
{
	const int64_t shade = int64_t(SpriteShadeLevel) - R_FixedRound(std::min(r_SpriteVisibility / std::max(tz, 1 / 128.), 24.) * 65536);
	return int(std::clamp<int64_t>(shade >> 16, 0, 31));
}

// The light table of a projected sprite or voxel.
void SpriteSetLight(vissprite_t *vis, const AActor *thing, double tz)
{
	const bool fullbright = (vis->renderFlags & RF_FULLBRIGHT) != 0 || (thing->flags5 & MF5_BRIGHT) != 0;
	vis->colormap = R_SpriteLightTable(vis, basecolormap, fullbright, tz, SpriteShadeLevel, &vis->colormapNum);
}

} // namespace

bool R_SpriteColormapFades(const FDynamicColormap *map)
{
	return (map->FadeColor.r | map->FadeColor.g | map->FadeColor.b) != 0;
}

uint8_t *R_SpriteLightTable(vissprite_t *vis, FDynamicColormap *map, bool fullbright, double tz, int shadeLevel,
                            uint8_t *colormapNum)
{
	const uint8_t styleflags = vis->renderStyle.Flags;
	const PalEntry black = {0, 0, 0, 0};
	// Added things fade to black, or they would brighten the fog.
	if (vis->renderStyle == LegacyRenderStyles[STYLE_Add] && R_SpriteColormapFades(map))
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
		return fixedcolormap;
	if (invert)
	{
		PalEntry fade = map->FadeColor;
		fade.r = uint8_t(255 - fade.r);
		fade.g = uint8_t(255 - fade.g);
		fade.b = uint8_t(255 - fade.b);
		map = GetSpecialLights(map->LightColor, fade, map->Desaturation);
	}
	if (fixedlightlev >= 0)
		return map->LightMaps + fixedlightlev;
	if (!foggy && fullbright)
		return r_fullbrightignoresectorcolor ? FullNormalLight.LightMaps : map->LightMaps;
	const int saved = SpriteShadeLevel;
	SpriteShadeLevel = shadeLevel;
	const int num = SpriteColormapNum(tz);
	SpriteShadeLevel = saved;
	if (colormapNum != nullptr)
		*colormapNum = uint8_t(num);
	return map->LightMaps + 256 * num;
}

// Projection.

namespace
{

// What a thing shows this frame and where: its interpolated position, its
// scale made positive (the signs flip the picture instead), its render
// flags with the flips of the scale and the rotation, and its picture or
// voxel.
struct FSpriteView
{
	DVector3 pos;
	DVector2 scale;
	uint32_t renderflags = 0;
	FTexture *tex = nullptr;
	FTextureID picid;
	FVoxelDef *voxel = nullptr;
};

// Where the thing lies against the view: depth along the view and offset
// to the side (mirrored in a mirror), and the world heights of its top and
// bottom.
struct FSpriteDepth
{
	double tz = 0;
	double tx = 0;
	double gzt = 0;
	double gzb = 0;
};

// The screen column x86 arithmetic gives for centerx plus an offset.
int32_t SpriteColumn(int32_t offset)
{
	return int32_t(uint32_t(centerx) + uint32_t(offset));
}

bool SpriteLevelPlane(const secplane_t *plane)
{
	return plane != nullptr && plane->normal.X == 0 && plane->normal.Y == 0;
}

// Things that are not drawn whatever their pictures: hidden ones, those
// behind the destination line of the portal being drawn, and those beyond
// the distance cull.
bool SpriteCulled(AActor *thing)
{
	if (thing == nullptr || (thing->renderflags & RF_INVISIBLE) || !thing->RenderStyle.IsVisible(thing->Alpha)
		|| !thing->IsVisibleToPlayer() || !thing->IsInsideVisibleAngles())
		return true;
	if (!CurrentPortalInSkybox && CurrentPortal != nullptr && CurrentPortal->destLine != nullptr)
	{
		const line_t *line = CurrentPortal->destLine;
		if ((line->v1->x - thing->pos.X) * line->dy + (thing->pos.Y - line->v1->y) * line->dx > 1 / 65536.)
			return true;
	}
	return (thing->pos - ViewPos).LengthSquared() > sprite_distance_cull;
}

// The thing's picture, or the frame of its sprite with the voxel the frame
// binds; the frame is null for a picture that does not turn with one.
// False when the thing shows nothing.
bool SpriteFindFrame(AActor *thing, int spritenum, FSpriteView &view, const spriteframe_t *&sprframe)
{
	sprframe = nullptr;
	if (thing->picnum.isValid())
	{
		view.tex = TexMan(thing->picnum);
		if (view.tex == nullptr || view.tex->UseType == TEXUSE_Null)
			return false;
		if (view.tex->Rotations != FTexture::NoRotations && view.tex->Rotations < SpriteFrames.Size())
			sprframe = &SpriteFrames[view.tex->Rotations];
		return true;
	}
	if (unsigned(spritenum) >= sprites.Size())
	{
		DPrintf(1, "R_ProjectSprite: invalid sprite number %u\n", unsigned(spritenum));
		return false;
	}
	const spritedef_t &sprdef = sprites[unsigned(spritenum)];
	if (thing->frame >= sprdef.numFrames)
		return false;
	sprframe = &SpriteFrames[sprdef.firstFrame + unsigned(thing->frame)];
	if (r_drawvoxels)
		view.voxel = sprframe->voxelDef;
	return true;
}

// The picture of the rotation the view sees, and its flip.
void SpriteChooseRotation(AActor *thing, const spriteframe_t &sprframe, FSpriteView &view)
{
	// Eight-rotation and one-picture frames hold the same picture in
	// rotations 0 and 1; sixteen-rotation frames split the turn finer.
	const double base = sprframe.rotations[0] == sprframe.rotations[1] ? 202.5 : 191.25;
	const double ang = std::atan2(view.pos.Y - ViewPos.Y, view.pos.X - ViewPos.X) * (180 / M_PI);
	const double rot = (thing->flags7 & MF7_SPRITEANGLE)
		? thing->SpriteAngle.Degrees + base
		: ang - (thing->angle.Degrees + thing->SpriteRotation.Degrees) + base;
	const unsigned rotation = uint32_t(R_FixedRound(rot * (4294967296.0 / 360))) >> 28;
	view.picid = sprframe.rotations[rotation];
	view.tex = TexMan[view.picid];
	if (sprframe.flipBits & (1 << rotation))
		view.renderflags ^= RF_XFLIP;
}

// Frame choice: the thing's position between tics, its scale and its
// picture or voxel; false when it has nothing to show.
bool SpriteChooseFrame(AActor *thing, FSpriteView &view)
{
	view.pos = thing->pos;
	if (!(thing->renderflags & RF_DONTINTERPOLATE))
		view.pos = thing->Prev + (thing->pos - thing->Prev) * r_TicFracF;

	view.scale = thing->Scale;
	view.renderflags = thing->renderflags;
	if (view.scale.Y < 0)
	{
		view.scale.Y = -view.scale.Y;
		view.renderflags ^= RF_YFLIP;
	}
	int spritenum = thing->sprite;
	if (thing->player != nullptr)
		P_CheckPlayerSprite(thing, spritenum, view.scale);

	view.picid = thing->picnum;
	const spriteframe_t *sprframe;
	if (!SpriteFindFrame(thing, spritenum, view, sprframe))
		return false;
	if (sprframe != nullptr)
		SpriteChooseRotation(thing, *sprframe, view);
	if (view.scale.X < 0)
	{
		view.scale.X = -view.scale.X;
		view.renderflags ^= RF_XFLIP;
	}
	return view.voxel != nullptr || (view.tex != nullptr && view.tex->UseType != TEXUSE_Null);
}

// Culling by depth and by the sides of the view: false when the thing is
// behind the eye or outside the view's angle. Here and below the tests are
// written as the refusals they are, so a NaN refuses nothing.
bool SpriteInFront(const FSpriteView &view, FSpriteDepth &depth)
{
	const double tr_x = view.pos.X - ViewPos.X;
	const double tr_y = view.pos.Y - ViewPos.Y;
	depth.tz = tr_x * ViewTanCos + tr_y * ViewTanSin;
	if (view.voxel == nullptr && depth.tz < 1 / 128.)
		return false;
	depth.tx = tr_x * ViewSin - tr_y * ViewCos;
	if (MirrorFlags & RF_XFLIP)
		depth.tx = -depth.tx;
	return !(std::fabs(depth.tx / (view.voxel == nullptr ? 64 : 128)) > std::fabs(depth.tz));
}

// The world heights of the top and bottom of the picture or the model;
// false for a model of no height.
bool SpriteHeights(const AActor *thing, const FSpriteView &view, FSpriteDepth &depth)
{
	if (view.voxel != nullptr)
	{
		const FVoxelMipLevel &mip = view.voxel->Voxel->Mips[0];
		const double zscale = view.scale.Y * view.voxel->Scale;
		depth.gzt = view.pos.Z + zscale * mip.Pivot.Z - thing->Floorclip;
		depth.gzb = view.pos.Z + zscale * (mip.Pivot.Z - mip.SizeZ);
		return !(depth.gzb >= depth.gzt);
	}
	depth.gzt = view.pos.Z + view.scale.Y * view.tex->GetScaledTopOffset();
	depth.gzb = view.pos.Z + view.scale.Y * (view.tex->GetScaledTopOffset() - view.tex->GetScaledHeight());
	return true;
}

// Whether the thing lies wholly on the other side of the height sector's
// planes from the eye.
bool SpriteHiddenByHeightSector(const AActor *thing, const sector_t *heightsec, int fakeside, const FSpriteDepth &depth)
{
	if (heightsec == nullptr)
		return false;
	const double floorz = heightsec->floorplane.ZatPoint(thing->pos.X, thing->pos.Y);
	const double ceilz = heightsec->ceilingplane.ZatPoint(thing->pos.X, thing->pos.Y);
	if (fakeside == 2)
		return ceilz > depth.gzt;
	if (fakeside == 1)
		return floorz <= depth.gzb;
	return floorz > depth.gzt || (!(heightsec->MoreFlags & SECMF_FAKEFLOORONLY) && ceilz <= depth.gzb);
}

// Scale and clip of a picture: its screen columns, the texture step across
// them and its rows' scale; null when it lies above, below or beside the
// window of the pass.
vissprite_t *SpriteProjectPicture(const AActor *thing, FSpriteView &view, FSpriteDepth &depth)
{
	const double tz = depth.tz;
	FTexture *tex = view.tex;
	if (tz * globaluclip > ViewPos.Z - depth.gzb || ViewPos.Z - depth.gzt > tz * globaldclip)
		return nullptr;
	const bool flip = ((view.renderflags & RF_XFLIP) != 0) != ((MirrorFlags & RF_XFLIP) != 0);
	const int leftoffset = flip ? tex->Width - tex->OffsetX - 1 : tex->OffsetX;
	const double xscale = CenterX / tz;
	const double texscalex = view.scale.X / tex->ScaleX;
	depth.tx -= texscalex * leftoffset;
	const double tx = depth.tx;
	const int32_t x1 = SpriteColumn(R_FixedRound(xscale * tx));
	if (x1 >= WindowRight)
		return nullptr;
	const int32_t x2 = SpriteColumn(R_FixedRound(xscale * (tx + texscalex * tex->Width)));
	if (x2 < WindowLeft || x2 <= x1)
		return nullptr;
	const double colscale = view.scale.X * xscale / tex->ScaleX;
	const int32_t step = R_FixedTrunc(65536 / colscale);
	const double rowscale = view.scale.Y / tex->ScaleY;

	vissprite_t *vis = R_NewVisSprite();
	vis->xScale = R_FixedRound(colscale * 65536);
	vis->x1 = int16_t(std::max(x1, int32_t(WindowLeft)));
	vis->x2 = int16_t(std::min(x2, int32_t(WindowRight)));
	vis->yScale = float(rowscale * InvZtoScale / tz);
	vis->invDepth = float(1 / tz);
	vis->floorClip = thing->Floorclip / rowscale;
	vis->textureMid = (view.pos.Z - ViewPos.Z - thing->Floorclip) / rowscale + tex->OffsetY;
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
	view.renderflags ^= MirrorFlags & RF_XFLIP;
	vis->picture = tex;
	vis->isVoxel = false;
	return vis;
}

// A model spans the whole window; the voxel drawing clips it. Its angle
// turns with its spin.
vissprite_t *SpriteProjectVoxel(const AActor *thing, FSpriteView &view)
{
	const FVoxelDef *voxel = view.voxel;
	vissprite_t *vis = R_NewVisSprite();
	vis->invDepth = 128;
	vis->xScale = R_FixedRound(view.scale.X * voxel->Scale * 65536);
	vis->yScale = float(view.scale.Y * voxel->Scale);
	vis->x1 = int16_t(WindowLeft);
	vis->x2 = int16_t(WindowRight);
	vis->floorClip = thing->Floorclip;
	view.pos.Z -= thing->Floorclip;
	vis->angle = thing->angle.Degrees + voxel->AngleOffset;
	const int spin = (thing->flags & MF_DROPPED) ? voxel->DroppedSpin : voxel->PlacedSpin;
	if (spin != 0)
		vis->angle -= spin * double(I_FPSTime()) * 0.001;
	vis->viewPos[0] = float(ViewPos.X);
	vis->viewPos[1] = float(ViewPos.Y);
	vis->viewPos[2] = float(ViewPos.Z);
	vis->viewAngle = float(ViewAngle.Degrees);
	vis->voxel = voxel->Voxel;
	vis->isVoxel = true;
	DrewAVoxel = true;
	return vis;
}

// The fields every projected record takes from its thing and the pass.
void SpriteFillRecord(vissprite_t *vis, const AActor *thing, const FSpriteView &view, const FSpriteDepth &depth,
                      sector_t *heightsec, int fakeside, F3DFloor *fakefloor, F3DFloor *fakeceiling)
{
	vis->portalUniq = CurrentPortalUniq;
	vis->heightSector = heightsec;
	vis->depth = float(depth.tz);
	vis->renderFlags = int16_t(view.renderflags | ((thing->flags5 & MF5_BRIGHT) ? uint32_t(RF_FULLBRIGHT) : 0u));
	vis->sector = thing->Sector;
	vis->worldPos[0] = float(view.pos.X);
	vis->worldPos[1] = float(view.pos.Y);
	vis->worldPos[2] = float(view.pos.Z);
	vis->bottomZ = float(depth.gzb);
	vis->topZ = float(depth.gzt);
	vis->deltaX = float(view.pos.X - ViewPos.X);
	vis->deltaY = float(view.pos.Y - ViewPos.Y);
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
	// Records are reused from frame to frame, and a wall sprite is never
	// sunk: a floor clip left by an earlier record would clip it by a
	// texture row read from its wall coordinates.
	vis->floorClip = 0;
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
	if (SpriteCulled(thing))
		return;
	FSpriteView view;
	if (!SpriteChooseFrame(thing, view))
		return;

	view.pos.Z += thing->GetBobOffset(r_TicFracF);
	if ((view.renderflags & 0x7000) == RF_WALLSPRITE)
	{
		SpriteProjectWall(thing, view.pos, view.picid, view.scale, view.renderflags);
		return;
	}

	FSpriteDepth depth;
	if (!SpriteInFront(view, depth) || !SpriteHeights(thing, view, depth))
		return;
	sector_t *heightsec = thing->Sector != nullptr ? thing->Sector->GetHeightSec() : nullptr;
	if (SpriteHiddenByHeightSector(thing, heightsec, fakeside, depth))
		return;

	vissprite_t *vis = view.voxel == nullptr ? SpriteProjectPicture(thing, view, depth) : SpriteProjectVoxel(thing, view);
	if (vis == nullptr)
		return;
	SpriteFillRecord(vis, thing, view, depth, heightsec, fakeside, fakefloor, fakeceiling);
	SpriteSetLight(vis, thing, depth.tz);
}
