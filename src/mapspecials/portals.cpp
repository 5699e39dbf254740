// The displacement table between linked portal groups, the portal blockmap,
// and the search for the groups a box reaches.

#include "mapspecials/portal.h"

#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"

FDisplacementTable Displacements;
FPortalBlockmap PortalBlockmap;
TArray<FLinePortal> linePortals;

void FDisplacementTable::Create(int count)
{
	size = count;
	data.Resize(unsigned(count * count));
	for (DVector2 &offset : data)
		offset = DVector2(0., 0.);
}

DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy)
{
	return DVector2(x + dx, y + dy);
}

void FPortalBlockmap::Clear()
{
	data.Clear();
	dx = dy = 0;
	anyPortalLines = anyLinkedSectorPortals = anyLinkedPolyPortals = false;
}

namespace
{

// Follows the chain of linked portals of one plane kind from the sector at
// the position while each next plane lies beyond the limit, adding every
// group it enters once.
bool CollectThroughPlanes(int startgroup, const DVector3 &position, int plane, double limit, TArray<bool> &visited,
    FPortalGroupArray &out)
{
	bool added = false;
	sector_t *sector = P_PointInSubsector(position.X, position.Y)->sector;
	while (sector != nullptr && !sector->PortalBlocksMovement(plane))
	{
		const double planez = sector->GetPortalPlaneZ(plane);
		if (plane == sector_t::ceiling ? planez >= limit : planez <= limit)
			break;
		const int group = sector->GetOppositePortalGroup(plane);
		if (group < 0 || unsigned(group) >= visited.Size() || visited[unsigned(group)])
			break;
		visited[unsigned(group)] = true;
		out.Add(uint16_t(group | (plane == sector_t::ceiling ? PortalGroupUpper : PortalGroupLower)));
		added = true;
		DVector2 offset = Displacements.getOffset(startgroup, group);
		sector = P_PointInSubsector(position.X + offset.X, position.Y + offset.Y)->sector;
	}
	return added;
}

} // namespace

// The sector portals at the position. Linked line portals come with the
// portal set-up of a level; until then no level has any.
bool P_CollectConnectedGroups(int startgroup, const DVector3 &position, double upperz, double,
    FPortalGroupArray &out)
{
	out.filled = true;
	if (Displacements.size <= 1)
		return false;
	static TArray<bool> visited;
	visited.Resize(unsigned(Displacements.size));
	for (bool &seen : visited)
		seen = false;
	if (startgroup >= 0 && startgroup < Displacements.size)
		visited[unsigned(startgroup)] = true;
	if (out.collectMethod == FPortalGroupArray::CollectLinesOnly)
		return false;
	bool added = CollectThroughPlanes(startgroup, position, sector_t::ceiling, upperz, visited, out);
	added |= CollectThroughPlanes(startgroup, position, sector_t::floor, position.Z, visited, out);
	return added;
}

//===========================================================================
// Sector portals as movement sees them
//===========================================================================

namespace
{

const FSectorPortal *PortalOf(const sector_t *sector, int plane)
{
	const unsigned index = unsigned(sector->Portals[plane]);
	return index < level.sectorPortals.Size() ? &level.sectorPortals[index] : nullptr;
}

} // namespace

bool sector_t::PortalBlocksMovement(int plane) const
{
	return (planes[plane].Flags & PLANEF_PORTALMASK) != PLANEF_LINKED;
}

bool sector_t::PortalIsLinked(int plane) const
{
	const FSectorPortal *portal = PortalOf(this, plane);
	return portal != nullptr && portal->mType == SectorPortalLinked;
}

int sector_t::GetOppositePortalGroup(int plane) const
{
	const FSectorPortal *portal = PortalOf(this, plane);
	return portal != nullptr && portal->mDestination != nullptr ? portal->mDestination->PortalGroup : 0;
}

double sector_t::GetPortalPlaneZ(int plane) const
{
	const FSectorPortal *portal = PortalOf(this, plane);
	return portal != nullptr ? portal->mPlaneZ : 0.;
}

DVector2 sector_t::GetPortalDisplacement(int plane) const
{
	const FSectorPortal *portal = PortalOf(this, plane);
	return portal != nullptr ? portal->mDisplacement : DVector2(0., 0.);
}
