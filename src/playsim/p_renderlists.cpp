// The lists of sectors beyond linked sector portals and of line portals near
// an actor, through which its sprite must also be drawn.

#include <algorithm>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_secnodes.h"

namespace
{

// How far above its top and below its bottom a sprite may reach through a
// sector portal.
constexpr double SPRITE_SPACE = 64.;
constexpr double PLANE_LIMIT = 3.4028234663852886e38;

void AddLinePortals(AActor *actor)
{
	const double r = std::min(actor->radius * 1.5, 128.);
	const FBoundingBox box(actor->pos.X, actor->pos.Y, r);
	FPortalCell *cell = PortalBlockmap.Cell(BlockmapColumn(actor->pos.X), BlockmapRow(actor->pos.Y));
	if (cell == nullptr || !cell->touchesPortalLines)
		return;
	for (line_t *ld : cell->portalLines)
	{
		if (ld->portalindex >= linePortals.Size())
			continue;
		FLinePortal *portal = &linePortals[ld->portalindex];
		if (portal->mType == LinePortalVisual)
			continue;
		if (box.Right() <= ld->bbox[BOXLEFT] || box.Left() >= ld->bbox[BOXRIGHT] || box.Top() <= ld->bbox[BOXBOTTOM] ||
		    box.Bottom() >= ld->bbox[BOXTOP])
			continue;
		if (box.BoxOnLineSide(ld) == 0)
			continue;
		actor->renderLinePortals = P_AddPortalnode(portal, actor, actor->renderLinePortals);
	}
}

// Each next plane must lie strictly beyond the one before: a chain that
// turns back would never end.
void AddSectorsThrough(AActor *actor, int plane)
{
	const bool up = plane == sector_t::ceiling;
	double lasth = up ? -PLANE_LIMIT : PLANE_LIMIT;
	sector_t *sec = actor->Sector;
	while (!sec->PortalBlocksMovement(plane))
	{
		const double planeh = sec->GetPortalPlaneZ(plane);
		if (up ? planeh <= lasth : planeh >= lasth)
			break;
		if (up ? planeh > actor->pos.Z + actor->Height + SPRITE_SPACE : planeh < actor->pos.Z - SPRITE_SPACE)
			break;
		lasth = planeh;
		const DVector2 beyond = sec->GetPortalDisplacement(plane);
		sec = P_PointInSubsector(actor->pos.X + beyond.X, actor->pos.Y + beyond.Y)->sector;
		actor->renderSectors = P_AddSecnode(sec, actor, actor->renderSectors, sec->sectorportal_thinglist);
	}
}

} // namespace

void AActor::UpdateRenderSectorList()
{
	// RenderListPos is never written here: the lists are rebuilt whenever
	// this is called away from it, at a cost but never out of date.
	if (pos == RenderListPos || (flags & MF_NOSECTOR) || Sector == nullptr)
		return;
	ClearRenderLineList();
	if (PortalBlockmap.anyPortalLines && (pos.X != RenderListPos.X || pos.Y != RenderListPos.Y))
		AddLinePortals(this);
	ClearRenderSectorList();
	AddSectorsThrough(this, sector_t::ceiling);
	AddSectorsThrough(this, sector_t::floor);
}

void AActor::ClearRenderSectorList()
{
	P_DelSeclist(renderSectors, &sector_t::sectorportal_thinglist);
	renderSectors = nullptr;
}

void AActor::ClearRenderLineList()
{
	P_DelSeclist(renderLinePortals, &FLinePortal::mActorLinks);
	renderLinePortals = nullptr;
}
