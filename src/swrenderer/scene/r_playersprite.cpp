/*
 * Builds one vissprite record per weapon or overlay layer of the viewing player and either draws
 * it at once with R_DrawVisSprite or keeps it in vispsprites for R_DrawRemainingPlayerSprites,
 * which draws it through the screen's 2D DrawTexture. R_DrawPlayerSprites must run first: it picks
 * the light sector and sets basecolormap, foggy, r_actualextralight, SpriteShadeLevel, the clip
 * arrays and a centred CenterY, which R_DrawPSprite reads. Records come from PSpriteRecords at
 * index vispspindex, which only kept layers advance, so a layer drawn at once leaves its record
 * for the next layer to reuse.
 */
#include "swrenderer/scene/r_playersprite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "actors/sprites.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/calltrace.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"
#include "video/v_video.h"

TArray<vispsprite_t> vispsprites;
// Counts the kept layers this frame and is the index of the next record to fill.
int vispspindex;

namespace
{

// Layers with an ID at or above this take the base light table and normal style, skip the owner's
// style and the aspect offset; R_DrawPlayerSprites skips this exact ID when a crosshair image
// exists.
constexpr int PSpriteCentreTargeter = 0x7FFFFFFD;
constexpr unsigned PSpriteDoubleShadow = 0x10000;
constexpr unsigned PSpriteFadeWalls = 0x8000000;

// The records of the layers, each allocated on its own: the kept layers
// point at them while more records are added in the same frame.
std::vector<std::unique_ptr<vissprite_t>> PSpriteRecords;

// Grows capacity by half from 16 until it passes index, then fills; index 16 at capacity 16
// reserves 24. Records are separate allocations, so pointers kept in vispsprites survive the
// vector reallocating.
vissprite_t *PSpriteRecord(int index)
{
	if (PSpriteRecords.size() <= size_t(index))
	{
		size_t grown = PSpriteRecords.capacity() == 0 ? 16 : PSpriteRecords.capacity();
		while (grown <= size_t(index))
			grown += grown / 2;
		PSpriteRecords.reserve(grown);
		while (PSpriteRecords.size() <= size_t(index))
			PSpriteRecords.push_back(std::make_unique<vissprite_t>());
	}
	return PSpriteRecords[size_t(index)].get();
}

bool PSpritePalSet(PalEntry colour)
{
	// True when any of the four channels is nonzero.
	return (colour.r | colour.g | colour.b | colour.a) != 0;
}

// The special colormap whose table holds the pointer, or null.
FSpecialColormap *PSpriteSpecialColormapOf(const uint8_t *table)
{
	// Each special colormap owns the 256 bytes starting at its Colormap.
	for (FSpecialColormap &special : SpecialColormaps)
		if (table >= special.Colormap && table < special.Colormap + 256)
			return &special;
	return nullptr;
}

// The sector whose light the layers take, and its two light levels: the
// band of the view sector's 3D lights the eye is in, or the sector as seen.
sector_t *PSpriteLightSector(int &floorlight, int &ceilinglight)
{
	// Static, so the sector R_FakeFlat may return still exists after this returns.
	static sector_t tempsec; // the faked copy R_FakeFlat may return
	if (fixedlightlev < 0 && viewsector->e != nullptr && viewsector->e->XFloor.lightlist.Size() != 0)
	{
		const TArray<lightentry_t> &list = viewsector->e->XFloor.lightlist;
		// Walks the light list from last to first, skipping entries whose plane, sampled at the
		// origin, lies below the eye; the first entry at or above the eye decides.
		for (unsigned i = list.Size(); i-- > 0;)
		{
			if (list[i].plane.ZatPoint(0., 0.) < ViewPos.Z)
				continue;
			const F3DFloor *caster = list[i].caster;
			if (caster == nullptr)
				break;
			// Falls back to the view sector when the band has no caster or model, or when a caster
			// with this flag has its bottom plane at or above the eye.
			if ((caster->flags & PSpriteDoubleShadow) && caster->bottom.plane != nullptr &&
			    ViewPos.Z <= caster->bottom.plane->ZatPoint(0., 0.))
				break;
			sector_t *model = caster->model;
			if (model == nullptr)
				break;
			// With the fade-walls bit the model sector's colormap is used, otherwise the light
			// entry's own.
			basecolormap = (caster->flags & PSpriteFadeWalls) ? model->ColorMap : list[i].colormap;
			floorlight = ceilinglight = model->lightlevel;
			return model;
		}
		basecolormap = viewsector->ColorMap;
		floorlight = ceilinglight = viewsector->lightlevel;
		return viewsector;
	}
	// Without fixed light or 3D lights, R_FakeFlat yields the sector as seen and writes both light
	// levels.
	sector_t *sec = R_FakeFlat(viewsector, &tempsec, &floorlight, &ceilinglight, false);
	basecolormap = sec->ColorMap;
	return sec;
}

// The light table of a layer that is no targeter.
uint8_t *PSpriteLightTable(bool fullbright)
{
	// Priority: fixed colormap, fixed light level, fullbright when not foggy, then the shade row.
	// Shade 851968 gives 851968 >> 16 = 13, so row 13 at LightMaps + 3328; negative shades clamp
	// to row 0.
	FDynamicColormap *full = r_fullbrightignoresectorcolor ? &FullNormalLight : basecolormap;
	if (realfixedcolormap != nullptr)
		return realfixedcolormap->Colormap;
	if (fixedlightlev >= 0)
		return full->LightMaps + fixedlightlev;
	if (!foggy && fullbright)
		return full->LightMaps;
	return basecolormap->LightMaps + 256 * std::clamp(SpriteShadeLevel >> 16, 0, 31);
}

double PSpriteYAdjust(DPSprite *pspr)
{
	AActor *caller = pspr->GetCaller();
	// Only a weapon layer of a player camera gets the weapon's YAdjust.
	if (camera->player == nullptr || caller == nullptr || !caller->IsKindOf(RUNTIME_CLASS(AWeapon)))
		return 0;
	const bool onScreen = RenderTarget == screen;
	// When drawing to the screen with a view shorter or taller than it, the adjust applies only if
	// the screen is wider than 320 and the status bar is not scaled.
	if (onScreen && viewheight != RenderTarget->GetHeight() && !(RenderTarget->GetWidth() > 320 && !(ViewImports.PlayerSprite.StatusBarScaled && ViewImports.PlayerSprite.StatusBarScaled())))
		return 0;
	double adjust = static_cast<AWeapon *>(caller)->YAdjust;
	if (adjust != 0 && onScreen && viewheight < RenderTarget->GetHeight() && ViewImports.PlayerSprite.TopDisplacement)
		adjust *= ViewImports.PlayerSprite.TopDisplacement();
	return adjust;
}

} // namespace

void R_DrawPSprite(DPSprite *pspr, AActor *owner, float bobx, float boby, double wx, double wy, double ticfrac)
{
	// Taken before any checks; an early return leaves it unused and vispspindex unchanged.
	vissprite_t *vis = PSpriteRecord(vispspindex);

	if (unsigned(pspr->Sprite) >= sprites.Size())
	{
		DPrintf(1, "R_DrawPSprite: invalid sprite number %i\n", pspr->Sprite);
		return;
	}
	const spritedef_t &sprdef = sprites[unsigned(pspr->Sprite)];
	if (pspr->Frame < 0 || pspr->Frame >= sprdef.numFrames)
	{
		DPrintf(1, "R_DrawPSprite: invalid sprite frame %i : %i\n", pspr->Sprite, pspr->Frame);
		return;
	}
	const spriteframe_t &frame = SpriteFrames[sprdef.firstFrame + unsigned(pspr->Frame)];
	// Only the first rotation is used; frame flip bit 0 mirrors it.
	FTexture *tex = TexMan(frame.rotations[0]);
	const bool flip = (frame.flipBits & 1) != 0;
	if (tex == nullptr || tex->UseType == TEXUSE_Null)
		return;

	if (pspr->firstTic)
	{
		pspr->firstTic = false;
		pspr->oldx = pspr->x;
		pspr->oldy = pspr->y;
	}
	double sx = pspr->oldx + (pspr->x - pspr->oldx) * ticfrac;
	double sy = pspr->oldy + (pspr->y - pspr->oldy) * ticfrac + 0.375;
	if (pspr->Flags & PSPF_ADDBOB)
	{
		sx += bobx;
		sy += boby;
	}
	if ((pspr->Flags & PSPF_ADDWEAPON) && pspr->ID != LAYER_WEAPON)
	{
		sx += wx;
		sy += wy;
	}

	// An sx of 160 with no left offset gives tx 0, so the layer's left edge lands on CenterX.
	double tx = sx - 160 - tex->GetScaledLeftOffset();
	const int x1 = int(std::lround(CenterX + tx * pspritexscale));
	// Layers wholly right or left of the view are dropped before the record is touched.
	if (x1 > viewwidth)
		return;
	tx += tex->GetScaledWidth();
	const int x2 = int(std::lround(CenterX + tx * pspritexscale));
	if (x2 <= 0)
		return;

	*vis = vissprite_t{};
	vis->renderFlags = int16_t(owner->renderflags);
	vis->floorClip = 0;
	vis->sector = nullptr;
	vis->textureMid = (100 - sy) * tex->ScaleY + tex->GetScaledTopOffset();
	vis->textureMid -= PSpriteYAdjust(pspr);
	if (pspr->ID < PSpriteCentreTargeter)
		vis->textureMid -= AspectPspriteOffset(WidescreenRatio);

	vis->x1 = int16_t(std::max(x1, 0));
	vis->x2 = int16_t(std::min(x2, viewwidth));
	// Stored in 16.16 fixed point; yScale stays a float.
	vis->xScale = int32_t(pspritexscale / tex->ScaleX * 65536);
	vis->yScale = float(pspriteyscale / tex->ScaleY);
	vis->translation = 0;
	vis->picture = tex;
	vis->colormapNum = 0;
	const int32_t step = int32_t(tex->ScaleX * pspritexiscale * 65536);
	// The layer's flip flag and the frame's flip bit cancel when both are set; a flipped layer
	// starts at its last texel, (Width << 16) - 1, and steps backwards.
	if (((pspr->Flags & PSPF_FLIP) != 0) != flip)
	{
		vis->xStep = -step;
		vis->startFrac = int32_t((uint32_t(tex->Width) << 16) - 1);
	}
	else
	{
		vis->xStep = step;
		vis->startFrac = 0;
	}
	// A layer starting at x1 = -3 is clipped to column 0, and startFrac moves on by 3 * xStep so
	// the visible part keeps its texels.
	if (vis->x1 > x1)
		vis->startFrac += (vis->x1 - x1) * vis->xStep;

	// Saved with a kept layer so its 2D pass can recover the light row from vis->colormap.
	FDynamicColormap *keptcolormap = basecolormap;
	bool drawnow = false;
	if (pspr->ID >= PSpriteCentreTargeter)
	{
		vis->colormap = basecolormap->LightMaps;
		vis->renderStyle = LegacyRenderStyles[STYLE_Normal];
	}
	else
	{
		const bool fullbright = pspr->CurState != nullptr && (pspr->CurState->FlagBits & FState::bFullbright);
		vis->style.alpha = float(owner->Alpha);
		vis->renderStyle = owner->RenderStyle;
		vis->colormap = PSpriteLightTable(fullbright);

		if (camera->Inv != nullptr)
		{
			// 14 marks the style as untouched by AlterWeaponSprite; a changed number outside 0 ..
			// 13 falls back to style 0.
			vis->style.styleNumber = 14;
			vis->style.invert = false;
			camera->AlterWeaponSprite(&vis->style);
			if (vis->style.invert && SpecialColormaps.Size() != 0)
			{
				// Inverting uses the first special colormap and forces drawing now.
				vis->colormap = SpecialColormaps[0].Colormap;
				drawnow = true;
			}
			if (vis->style.styleNumber != 14)
			{
				const int number = vis->style.styleNumber;
				vis->renderStyle = LegacyRenderStyles[number < 0 || number > 13 ? 0 : number];
			}
		}
		// Special colormaps without shaders, a replaced default light table and fixed-light cases
		// with base-palette textures are drawn now, as the 2D path shows only an overlay colour.
		if (!r_shadercolormaps && PSpriteSpecialColormapOf(vis->colormap) != nullptr)
			drawnow = true;
		else if (basecolormap == &NormalLight && NormalLight.LightMaps != realcolormaps.Data())
			drawnow = true;
		else if (realfixedcolormap == nullptr && NormalLightHasFixedLights && basecolormap == &NormalLight &&
		         tex->UseBasePalette())
			drawnow = true;
		if (r_fullbrightignoresectorcolor && (fixedlightlev >= 0 || (!foggy && fullbright)))
			keptcolormap = &FullNormalLight;
	}

	FRenderStyle style = vis->renderStyle;
	style.CheckFuzz();
	// Kept only for the screen with Hardware2D, and never for fuzz, which needs the software
	// drawer.
	if (!drawnow && RenderTarget == screen && screen != nullptr && screen->Hardware2D &&
	    style.BlendOp != FRenderStyle::BLEND_Fuzz)
	{
		// Keeps the unclipped first column; DrawTexture clips to the view itself.
		vispsprites.Push({vis, keptcolormap, x1});
		vispspindex++;
		return;
	}
	// vispspindex stays, so the next layer overwrites this record.
	R_DrawVisSprite(vis);
}

void R_DrawPlayerSprites()
{
	// Nothing is drawn with layers off, no player camera, chase cam, or a dead camera under
	// r_deathcamera.
	if (!r_drawplayersprites || camera == nullptr || camera->player == nullptr ||
	    (players[consoleplayer].cheats & CHEAT_CHASECAM) || (r_deathcamera && camera->health < 1))
		return;

	int floorlight = 0, ceilinglight = 0;
	PSpriteLightSector(floorlight, ceilinglight);
	// A band or sector without a colormap of its own is in the level's
	// default light.
	if (basecolormap == nullptr)
		basecolormap = &NormalLight;

	// Any fade colour, from level or sector, or a level fade table makes the view foggy, which
	// cancels extra light.
	foggy = PSpritePalSet(level.FadeColor) || PSpritePalSet(basecolormap->FadeColor) ||
	    (level.flags & LEVEL_HASFADETABLE);
	r_actualextralight = foggy ? 0 : extralight << 4;

	mfloorclip = screenheightarray;
	mceilingclip = zeroarray;
	// With both light levels 96 and no extra light: (148 - 96) * 16384 = 851968, row 13 in
	// PSpriteLightTable.
	SpriteShadeLevel = (148 - r_actualextralight - ((floorlight + ceilinglight) >> 1)) * (1 << 14);

	const double savedCenterY = CenterY;
	// Layers are placed about the view's middle row; the original CenterY returns at the end.
	CenterY = viewheight / 2;

	player_t *player = camera->player;
	float bobx = 0, boby = 0;
	P_BobWeapon(player, &bobx, &boby, r_TicFracF);

	double wx = 0, wy = 0;
	if (DPSprite *weapon = player->FindPSprite(LAYER_WEAPON))
	{
		// On the weapon's first tic its current offset is used, matching R_DrawPSprite's reset of
		// old positions.
		if (weapon->firstTic)
		{
			wx = weapon->x;
			wy = weapon->y;
		}
		else
		{
			wx = weapon->oldx + r_TicFracF * (weapon->x - weapon->oldx);
			wy = weapon->oldy + r_TicFracF * (weapon->y - weapon->oldy);
		}
	}

	FTexture *crosshair = ViewImports.PlayerSprite.CrosshairImage ? ViewImports.PlayerSprite.CrosshairImage() : nullptr;
	// Stops at the first destroyed layer in the list.
	for (DPSprite *layer = player->psprites; layer != nullptr && !(layer->ObjFlags & ObjDestroyed);
	     layer = layer->GetNext())
	{
		// Layers with no caller are skipped.
		if (layer->GetCaller() != nullptr && (layer->ID != PSpriteCentreTargeter || crosshair == nullptr))
			R_DrawPSprite(layer, camera, bobx, boby, wx, wy, r_TicFracF);
	}

	CenterY = savedCenterY;
}

void R_DrawRemainingPlayerSprites()
{
	CallTrace.Note("R_DrawRemainingPlayerSprites");
	// Bounded by both counts, so an index past the stored entries is never read.
	for (int i = 0; i < vispspindex && unsigned(i) < vispsprites.Size(); i++)
	{
		const vispsprite_t &entry = vispsprites[unsigned(i)];
		vissprite_t *vis = entry.vis;
		FDynamicColormap *colormap = entry.basecolormap;
		const bool flip = vis->xStep < 0;
		// The light row from the table's offset: LightMaps + 3328 gives level 13, an overlay alpha
		// of 13 * 255 / 32 = 103 over the fade colour.
		const int level = int((vis->colormap - colormap->LightMaps) >> 8);
		uint32_t overlay = 0;
		// A special colormap or a coloured light: the 2D drawing of this
		// frame buffer has neither, and draws such layers in plain light.
		if (PSpriteSpecialColormapOf(vis->colormap) == nullptr &&
		    PalEntryValue(colormap->LightColor) == 0x00FFFFFF && colormap->Desaturation == 0)
			overlay = (PalEntryValue(colormap->FadeColor) & 0xFFFFFF) | (uint32_t(level * 255 / 32) << 24);
		FTexture *tex = vis->picture;
		// Top edge: textureMid rows above the view's middle, scaled by yScale.
		screen->DrawTexture(tex, viewwindowx + entry.x1,
		                    viewwindowy + viewheight / 2 - vis->yScale * vis->textureMid - 0.5,
		                    {{DTA_DestWidthF, tex->Width * double(vis->xScale) / 65536},
		                     {DTA_DestHeightF, tex->Height * double(vis->yScale)},
		                     {DTA_Translation, int(vis->translation)},
		                     {DTA_FlipX, flip},
		                     {DTA_OffsetTop, 0},
		                     {DTA_OffsetLeft, 0},
		                     {DTA_ClipLeft, viewwindowx},
		                     {DTA_ClipTop, viewwindowy},
		                     {DTA_ClipRight, viewwindowx + viewwidth},
		                     {DTA_ClipBottom, viewwindowy + viewheight},
		                     {DTA_Alpha, double(vis->style.alpha)},
		                     {DTA_RenderStyle, vis->renderStyle.PackedValue},
		                     {DTA_FillColor, vis->fillColor},
		                     {DTA_ColorOverlay, overlay}});
	}
	// Empties the list for the next frame; the records stay in PSpriteRecords for reuse.
	vispspindex = 0;
	vispsprites.Clear();
}
