// The tables of linked portal groups as play asks them, many times a tic:
// the offsets between groups, the portal blockmap, the groups a box
// reaches and where an offset position ends up.

#include "mapspecials/portal.h"

#include <cmath>

#include "console/c_dispatch.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/m_bbox.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lineportaltraverse.h"
#include "playsim/p_blockiterators.h"

// Read by nothing in the engine; servers publish it for mods.
CVAR(Int, sv_portal_recursions, 4, CVF_ARCHIVE | CVF_SERVERINFO)

FDisplacementTable Displacements;
FPortalBlockmap PortalBlockmap;

void FDisplacementTable::Reset(int n)
{
	dimension = n;
	data.Resize(unsigned(n * n));
	for (FGroupOffset &entry : data)
		entry = FGroupOffset();
}

void FDisplacementTable::ShiftGroup(int g, const DVector2 &delta)
{
	for (int i = 1; i < dimension; i++)
	{
		(*this)(g, i).offset -= delta;
		(*this)(i, g).offset += delta;
	}
}

void FPortalBlockmap::Clear()
{
	data.Clear();
	dx = dy = 0;
	anyPortalLines = anyLinkedSectorPortals = anyLinkedPolyPortals = false;
}

namespace
{

// Follows the linked portals of one plane from the sector at the position
// while each next plane lies beyond the limit, adding each group entered
// once.
bool CollectThroughPlanes(int startgroup, const DVector3 &position, int plane, double limit, FPortalBits &visited,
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
		if (group <= 0 || group >= Displacements.dimension || visited.getBit(group))
			break;
		visited.setBit(group);
		out.Add(uint16_t(group | (plane == sector_t::ceiling ? PortalGroupUpper : PortalGroupLower)));
		added = true;
		const DVector2 offset = Displacements.OffsetBetween(startgroup, group);
		sector = P_PointInSubsector(position.X + offset.X, position.Y + offset.Y)->sector;
	}
	return added;
}

// The group of the sector in front of a line.
int FrontGroup(const line_t *line)
{
	return line->frontsector != nullptr ? line->frontsector->PortalGroup : 0;
}

} // namespace

bool P_CollectConnectedGroups(int startgroup, const DVector3 &position, double upperz, double checkradius,
    FPortalGroupArray &out)
{
	// Kept between calls so that a movement check allocates nothing.
	static FPortalBits processMask;
	static TArray<FLinePortal *> foundPortals;

	out.filled = true;
	processMask.setSize(Displacements.dimension);
	if (Displacements.dimension == 1)
	{
		processMask.setBit(startgroup);
		return false;
	}
	bool added = false;
	if (linkedPortals.Size() != 0)
	{
		processMask.clear();
		processMask.setBit(startgroup);
		foundPortals.Clear();
		const bool startknown = unsigned(startgroup) < unsigned(Displacements.dimension);
		for (FLinePortal *port : linkedPortals)
		{
			const int group = FrontGroup(port->mOrigin);
			if (!startknown || unsigned(group) >= unsigned(Displacements.dimension) ||
			    !Displacements(startgroup, group).resolved)
				continue;
			const DVector2 offset = Displacements(startgroup, group).offset;
			const FBoundingBox box(position.X + offset.X, position.Y + offset.Y, checkradius);
			const line_t *ld = port->mOrigin;
			if (box.Right() <= ld->bbox[BOXLEFT] || box.Left() >= ld->bbox[BOXRIGHT] ||
			    box.Top() <= ld->bbox[BOXBOTTOM] || box.Bottom() >= ld->bbox[BOXTOP])
				continue;
			if (box.BoxOnLineSide(ld) == -1)
				foundPortals.Push(port);
		}
		for (bool progress = true; progress;)
		{
			progress = false;
			for (unsigned i = foundPortals.Size(); i-- > 0;)
			{
				const int from = FrontGroup(foundPortals[i]->mOrigin);
				const int to = FrontGroup(foundPortals[i]->mDestination);
				if (processMask.getBit(from) && !processMask.getBit(to))
				{
					processMask.setBit(to);
					out.Add(uint16_t(to));
					foundPortals.Delete(i);
					added = progress = true;
				}
			}
		}
	}
	if (out.collectMethod == FPortalGroupArray::CollectLinesOnly)
		return added;
	// The full-3D method follows the same planes: what it would add beyond
	// them no caller needs.
	added |= CollectThroughPlanes(startgroup, position, sector_t::ceiling, upperz, processMask, out);
	added |= CollectThroughPlanes(startgroup, position, sector_t::floor, position.Z, processMask, out);
	return added;
}

DVector2 P_GetOffsetPosition(double x, double y, double dx, double dy)
{
	DVector2 dest(x + dx, y + dy);
	if (!PortalBlockmap.anyPortalLines)
		return dest;
	// Short moves from cells that no portal line touches cannot cross one.
	// A move is short by its length on each axis, whatever its direction:
	// a long move down or left reaches a portal as surely as one up or right.
	if (std::fabs(dx) < 128 && std::fabs(dy) < 128)
	{
		const FPortalCell *cell = PortalBlockmap.Cell(BlockmapColumn(x), BlockmapRow(y));
		if (cell == nullptr || !cell->touchesPortalLines)
			return dest;
	}
	DVector2 from(x, y);
	// Portal lines set face to face could hand a path back and forth for
	// ever; no real path crosses this many.
	for (int crossings = 0; crossings < 64; crossings++)
	{
		const DVector2 delta = dest - from;
		FLinePortalTraverse it(from.X, from.Y, delta.X, delta.Y, TRAVERSE_LINES | TRAVERSE_DELTA);
		intercept_t *in = it.Next();
		if (in == nullptr)
			break;
		const line_t *line = in->d.line;
		const FLinePortal &port = linePortals[line->portalindex];
		if (!(port.mFlags & PortalFlagInteractive))
			break;
		DVector2 hit = from + delta * in->fraction;
		if (port.mType == LinePortalLinked)
		{
			dest += port.mDisplacement;
			hit += port.mDisplacement;
		}
		else
		{
			P_TranslatePortalXY(line, dest.X, dest.Y);
			P_TranslatePortalXY(line, hit.X, hit.Y);
		}
		from = hit;
	}
	return dest;
}

CCMD(dumplinktable)
{
	for (int x = 1; x < Displacements.dimension; x++)
	{
		for (int y = 1; y < Displacements.dimension; y++)
		{
			const FGroupOffset &entry = Displacements(x, y);
			Printf("%c%c(%6d, %6d)", 0x1C, 'C' + entry.chainPass, TruncToInt32(entry.offset.X),
		    TruncToInt32(entry.offset.Y));
		}
		Printf("\n");
	}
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
