// The automap's textured floors: each subsector the player has seen, filled
// with the flat the player would see there, lit as in the level.

#include <algorithm>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "screens/am_map.h"
#include "swrenderer/view/r_renderer.h"
#include "swrenderer/view/r_viewpoint.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

namespace
{

// The sector more-flag of sectors left out of the textured view.
constexpr uint16_t SectorHiddenFromMap = 0x100;
// The subsector flags: drawn in 3D, and left out of the textured view.
constexpr int SubsectorSeen = 0x2;
constexpr int SubsectorNotTextured = 0x4;

// The polygon of the subsector being drawn, reused across subsectors and
// frames: grown to 16 points, then by half, never shrunk.
std::vector<TVector2<float>> PolyPoints;
// The renderer's room for a sector with transferred heights.
sector_t FloorScratch;

void ReservePoints(size_t count)
{
	size_t capacity = PolyPoints.capacity();
	if (count <= capacity)
		return;
	if (capacity < 16)
		capacity = 16;
	while (capacity < count)
		capacity += capacity / 2;
	PolyPoints.reserve(capacity);
}

double ViewYawForFloors()
{
	const AActor *camera = players[consoleplayer].camera;
	return camera != nullptr ? camera->angle.Degrees : 90;
}

// The plane placement a floor is drawn with.
struct FloorPlacement
{
	FTextureID texture;
	double originx, originy;
	double xscale, yscale;
	double rotation;
	uint32_t flatcolor;
};

FloorPlacement PlacementOf(const sector_t::splane &plane, FTextureID texture, uint32_t flatcolor)
{
	return {texture, -plane.xOffset, plane.yOffset + plane.baseYOffset, plane.xScale, plane.yScale,
	    -(plane.Angle + plane.baseAngle), flatcolor};
}

PalEntry FlatColor(uint32_t argb)
{
	return {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}

} // namespace

#ifdef THYRREL_TEST_HOOKS
size_t AM_PolyPointCapacity()
{
	return PolyPoints.capacity();
}
#endif

void AM_drawSubsectors()
{
	const bool rotating = AM_Rotating();
	AActor *camera = players[consoleplayer].camera;
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t *sub = &subsectors[i];
		if (sub->flags & SubsectorNotTextured)
			continue;
		sector_t *sector = sub->sector;
		if (sector == nullptr)
			continue;
		const bool seen = (sub->flags & SubsectorSeen) && !(sector->MoreFlags & SectorHiddenFromMap);
		if (!seen && am_cheat == 0)
			continue;
		if (am_portaloverlay && sector->PortalGroup != map_portal_group && sector->PortalGroup != 0)
			continue;

		ReservePoints(sub->numsegs);
		PolyPoints.resize(sub->numsegs);
		for (uint32_t j = 0; j < sub->numsegs; j++)
		{
			double x = sub->firstseg[j].v1->x, y = sub->firstseg[j].v1->y;
			if (rotating)
				AM_rotatePoint(&x, &y);
			PolyPoints[j] = TVector2<float>(float(win_x + scale_mtof * (x - view_x)),
			    float(win_y + win_h - scale_mtof * (y - view_y)));
		}

		// Before the video layer has made the renderer, the sector is drawn
		// as it is, in its own light.
		int floorlight = sector->lightlevel, ceilinglight = sector->lightlevel;
		sector_t *sec = Renderer != nullptr ? Renderer->FakeFlat(sector, &FloorScratch, &floorlight, &ceilinglight, false)
		                                    : sector;
		FloorPlacement place = PlacementOf(sec->planes[0], sec->planes[0].Texture, sec->SpecialColors[0]);
		FDynamicColormap *colormap = sec->ColorMap;
		int light = floorlight;

		const secplane_t *plane = &sec->floorplane;
		if (sec->e != nullptr && sec->e->XFloor.ffloors.Size() != 0)
		{
			const bool here = camera != nullptr && camera->Sector == sector;
			const double px = here ? ViewPos.X : sec->centerspot.X;
			const double py = here ? ViewPos.Y : sec->centerspot.Y;
			const double floorz = sec->floorplane.ZatPoint(px, py);
			const double ceilingz = sec->ceilingplane.ZatPoint(px, py);
			for (F3DFloor *rover : sec->e->XFloor.ffloors)
			{
				if (!(rover->flags & F3D_EXISTS) || !(rover->flags & F3D_DRAWPLANES) ||
				    (rover->flags & F3D_FOGVOLUME) || rover->alpha == 0)
					continue;
				const double top = rover->top.plane->ZatPoint(px, py);
				if (top > ceilingz)
					continue;
				if (top < floorz)
					break;
				if (top < ViewPos.Z)
				{
					const sector_t::splane &record = rover->model->planes[(rover->flags & F3D_FLIPPLANES) ? 0 : 1];
					place = PlacementOf(record, *rover->top.texture, rover->top.color != nullptr ? *rover->top.color : 0);
					plane = rover->top.plane;
					break;
				}
			}
			if (lightentry_t *entry = P_GetPlaneLight(sec, plane, false))
			{
				if (entry->lightLevel != nullptr)
					light = *entry->lightLevel;
				colormap = entry->colormap;
			}
		}

		if (place.texture == skyflatnum)
			continue;

		double originx = place.originx, originy = place.originy;
		double rotation = place.rotation;
		if (rotation != 0)
			AM_rotate(&originx, &originy, DAngle(rotation));
		if (rotating)
		{
			rotation += 90 - ViewYawForFloors();
			AM_rotatePoint(&originx, &originy);
		}

		if (!seen && colormap != nullptr)
		{
			// Shown only by the cheat: a paler, warmer light, so the player
			// tells it from what was seen.
			const PalEntry lc = colormap->LightColor;
			const PalEntry paler = {uint8_t((lc.b + 160) / 2), uint8_t((lc.g + 200) / 2), uint8_t((lc.r + 255) / 2), 0};
			colormap = GetSpecialLights(paler, colormap->FadeColor, 255 - (255 - colormap->Desaturation) / 4);
			light = (light + 3000) / 16;
		}

		if (!place.texture.isValid() || place.texture.GetIndex() >= TexMan.NumTextures())
			continue;
		FTexture *tex = TexMan(place.texture);
		if (tex == nullptr || tex->UseType == TEXUSE_Null)
			continue;

		screen->FillSimplePoly(tex, PolyPoints.data(), int(PolyPoints.size()),
		    win_x + scale_mtof * (originx - view_x), win_y + win_h - scale_mtof * (originy - view_y),
		    scale_mtof / place.xscale, scale_mtof / place.yscale, DAngle(rotation), colormap,
		    FlatColor(place.flatcolor), light, win_y + win_h);
	}
}
