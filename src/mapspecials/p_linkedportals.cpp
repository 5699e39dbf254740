// Building the linked portal groups of a level: which area each sector
// belongs to, the offsets between the areas, and the repairs of portals
// that do not fit together. Every problem is printed and repaired by
// demoting the portal; the level always loads.

#include <climits>
#include <utility>
#include <vector>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/portal.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"

namespace
{

bool IsLinked(const sector_t *sector, int plane)
{
	return sector->PortalIsLinked(plane);
}

// Callers check IsLinked first, because the plane's Portals entry indexes level.sectorPortals
// without a bound check.
FSectorPortal &PortalOf(sector_t *sector, int plane)
{
	return level.sectorPortals[unsigned(sector->Portals[plane])];
}

bool IsSloped(const secplane_t &plane)
{
	return plane.normal.X != 0 || plane.normal.Y != 0;
}

// A line without a front sector counts as group 0, which ValidGroup rejects.
int FrontGroup(const line_t *line)
{
	return line->frontsector != nullptr ? line->frontsector->PortalGroup : 0;
}

bool ValidGroup(int group)
{
	// Group 0 means no group. Displacements.Reset(id) sizes the table so that groups run from 1 to
	// dimension - 1.
	return group >= 1 && group < Displacements.dimension;
}

// Flood fill from start over two-sided lines, breadth first. A sector that
// already has a group is not a new start.
bool CollectSectors(int group, sector_t *start)
{
	// False tells the caller that the sector was already grouped, so no group number is used up.
	if (start->PortalGroup != 0)
		return false;
	start->PortalGroup = group;
	TArray<sector_t *> list;
	list.Push(start);
	for (unsigned i = 0; i < list.Size(); i++)
	{
		sector_t *sec = list[i];
		for (int j = 0; j < sec->linecount; j++)
		{
			const line_t *line = sec->Lines[j];
			sector_t *other = line->frontsector == sec ? line->backsector : line->frontsector;
			// Spreads only across lines that have sectors on both sides. Any neighbour not already
			// in this group joins it, whatever group it held before.
			if (other != nullptr && other != sec && other->PortalGroup != group)
			{
				other->PortalGroup = group;
				list.Push(other);
			}
		}
	}
	return true;
}

// Whether group to leads back to group from through the kept plane portals
// of one plane: following such a ring, an actor would go round for ever.
bool ClosesLoop(const std::vector<std::pair<int, int>> &kept, int from, int to)
{
	// The walk goes from to along kept (source, target) pairs; reaching from means the new portal
	// from -> to would close a ring. Example: with kept (1,2) and (2,3) and a new portal 3 -> 1,
	// the walk from 1 reaches 2 and 3, so it returns true.
	FPortalBits reached;
	reached.setSize(Displacements.dimension);
	TArray<int> pending;
	pending.Push(to);
	// A group is marked when it is queued, so each group is pushed at most once.
	reached.setBit(to);
	while (pending.Size() != 0)
	{
		int group;
		pending.Pop(group);
		if (group == from)
			return true;
		for (const auto &[s, t] : kept)
		{
			if (s == group && !reached.getBit(t))
			{
				reached.setBit(t);
				pending.Push(t);
			}
		}
	}
	return false;
}

void DisableSlopedPortals()
{
	for (sector_t &sec : level.sectors)
	{
		for (int plane : {sector_t::floor, sector_t::ceiling})
		{
			const secplane_t &surface = plane == sector_t::floor ? sec.floorplane : sec.ceilingplane;
			// Only linked planes with a tilted normal lose their portal; unlinked sloped portals
			// stay.
			if (IsLinked(&sec, plane) && IsSloped(surface))
			{
				sec.Portals[plane] = 0;
				Printf("Portal on %s of sector %d is sloped and will be disabled\n",
				    plane == sector_t::floor ? "floor" : "ceiling", sec.sectornum);
			}
		}
	}
}

void SetSectorPortalOffsets(const TArray<FSectorPortal *> &orgs)
{
	// Per plane, the portals kept so far as (source group, target group).
	std::vector<std::pair<int, int>> kept[2];
	for (FSectorPortal *port : orgs)
	{
		const int s = port->mOrigin->PortalGroup, t = port->mDestination->PortalGroup;
		const int origin = port->mOrigin->sectornum, dest = port->mDestination->sectornum;
		// mPlane 1 uses the ceiling list, and every other value uses the floor list, as the
		// message below reports.
		const int plane = port->mPlane == 1 ? 1 : 0;
		// Each rejection demotes the portal and keeps it out of kept. A rejected portal therefore
		// neither fixes an offset nor makes a later portal look like a loop.
		if (s == t)
		{
			Printf("Portal between sectors %d and %d has both sides in same group and will be disabled\n", origin,
			    dest);
			port->mType = SectorPortalPortal;
			continue;
		}
		if (!ValidGroup(s) || !ValidGroup(t))
		{
			Printf("Portal between sectors %d and %d has invalid group and will be disabled\n", origin, dest);
			port->mType = SectorPortalPortal;
			continue;
		}
		if (ClosesLoop(kept[plane], s, t))
		{
			Printf("Portal between sectors %d and %d closes a loop of %s portals and will be disabled\n", origin,
			    dest, plane == 1 ? "ceiling" : "floor");
			port->mType = SectorPortalPortal;
			continue;
		}
		// The first portal from s to t fixes the offset. Later ones must match it exactly, with no
		// tolerance.
		FGroupOffset &entry = Displacements(s, t);
		if (!entry.resolved)
		{
			entry.offset = port->mDisplacement;
			entry.resolved = true;
		}
		else if (entry.offset.X != port->mDisplacement.X || entry.offset.Y != port->mDisplacement.Y)
		{
			Printf("Portal between sectors %d and %d has displacement mismatch and will be disabled\n", origin, dest);
			port->mType = SectorPortalPortal;
			continue;
		}
		kept[plane].push_back({s, t});
	}
}

void DemoteLinePair(FLinePortal &port)
{
	port.mType = LinePortalTeleport;
	// The destination's record, when it has one, is demoted too, so neither side of the pair stays
	// linked.
	if (port.mDestination->portalindex < linePortals.Size())
		linePortals[port.mDestination->portalindex].mType = LinePortalTeleport;
}

void SetLinePortalOffsets()
{
	for (FLinePortal &port : linePortals)
	{
		if (port.mType != LinePortalLinked || port.mDestination == nullptr)
			continue;
		// Line portals share the Displacements table with sector portals. A line pair must
		// therefore agree with any offset a sector portal already fixed between its groups, and a
		// partner demoted earlier in this loop is skipped when its turn comes.
		const int s = FrontGroup(port.mOrigin), t = FrontGroup(port.mDestination);
		const int origin = LineIndex(port.mOrigin), dest = LineIndex(port.mDestination);
		if (s == t)
		{
			Printf("Portal between lines %d and %d has both sides in same group\n", origin, dest);
			DemoteLinePair(port);
			continue;
		}
		if (!ValidGroup(s) || !ValidGroup(t))
		{
			Printf("Portal between lines %d and %d has invalid group\n", origin, dest);
			DemoteLinePair(port);
			continue;
		}
		FGroupOffset &entry = Displacements(s, t);
		if (!entry.resolved)
		{
			entry.offset = port.mDisplacement;
			entry.resolved = true;
		}
		else if (entry.offset.X != port.mDisplacement.X || entry.offset.Y != port.mDisplacement.Y)
		{
			Printf("Portal between lines %d and %d has displacement mismatch\n", origin, dest);
			DemoteLinePair(port);
		}
	}
}

// Used only for messages; returns -1 when no sector has the group.
int FirstSectorOfGroup(int group)
{
	for (const sector_t &sec : level.sectors)
	{
		if (sec.PortalGroup == group)
			return sec.sectornum;
	}
	return -1;
}

void CheckSymmetry()
{
	bool anypair = false;
	for (int x = 1; x < Displacements.dimension; x++)
	{
		for (int y = x + 1; y < Displacements.dimension; y++)
		{
			anypair = true;
			const FGroupOffset &xy = Displacements(x, y), &yx = Displacements(y, x);
			// Mismatches are only reported, never repaired. (1,2) = (64,0) with (2,1) = (-64,0)
			// passes, while (2,1) = (64,0) is reported.
			if (xy.resolved && yx.resolved && (xy.offset.X != -yx.offset.X || xy.offset.Y != -yx.offset.Y))
				Printf("Link offset mismatch between sectors %d and %d\n", FirstSectorOfGroup(x),
				    FirstSectorOfGroup(y));
		}
	}
	// With fewer than two groups no pair exists, and the orphan check is skipped.
	if (!anypair)
		return;
	// Groupless areas that reach the map's outer walls are the ordinary
	// rest of the map; a groupless sector cut off from them is suspect.
	for (line_t &line : level.lines)
	{
		// Flooding with -1 marks every groupless sector reachable from a one-sided line, so only
		// enclosed groupless sectors stay at 0.
		if (line.backsector == nullptr && line.frontsector != nullptr && line.frontsector->PortalGroup == 0)
			CollectSectors(-1, line.frontsector);
	}
	for (sector_t &sec : level.sectors)
	{
		if (sec.PortalGroup == 0)
			Printf("Unable to assign sector %d to any group. Possibly self-referencing\n", sec.sectornum);
		else if (sec.PortalGroup == -1)
			sec.PortalGroup = 0;
	}
}

// Closes the table under sums: x->y and y->z give x->z. Example: (1,2) = (64,0) and (2,3) =
// (0,128) give (1,3) = (64,128) in pass 1, and (1,2) with (2,1) gives (1,1). Each pass that goes
// on must resolve at least one of finitely many entries, so the loop ends.
void ChainOffsets()
{
	const int dim = Displacements.dimension;
	for (int pass = 1;; pass++)
	{
		bool changed = false;
		for (int x = 1; x < dim; x++)
		{
			for (int y = 1; y < dim; y++)
			{
				if (!Displacements(x, y).resolved)
					continue;
				for (int z = 1; z < dim; z++)
				{
					if (!Displacements(y, z).resolved || Displacements(x, z).resolved)
						continue;
					FGroupOffset &entry = Displacements(x, z);
					entry.offset = Displacements(x, y).offset + Displacements(y, z).offset;
					entry.resolved = true;
					// chainPass records the pass that found the entry, capped at 255 to fit in a
					// byte.
					entry.chainPass = uint8_t(pass < 255 ? pass : 255);
					changed = true;
				}
			}
		}
		if (!changed)
			break;
	}
}

void SettlePlanes()
{
	for (sector_t &sec : level.sectors)
	{
		// Checked before IsLinked is read, so the marks below see the planes as CheckPortalPlane
		// leaves them.
		sec.CheckPortalPlane(sector_t::floor);
		sec.CheckPortalPlane(sector_t::ceiling);
		const bool floorlinked = IsLinked(&sec, sector_t::floor), ceilinglinked = IsLinked(&sec, sector_t::ceiling);
		if (floorlinked || ceilinglinked)
		{
			for (int i = 0; i < sec.linecount; i++)
				sec.Lines[i]->flags |= ML_PORTALCONNECT;
		}
		if (floorlinked && ceilinglinked)
		{
			const double floorz = PortalOf(&sec, sector_t::floor).mPlaneZ;
			const double ceilingz = PortalOf(&sec, sector_t::ceiling).mPlaneZ;
			// A floor portal above the ceiling portal makes one of the two go. The ceiling's goes
			// when cp < fp or the floor portal lies exactly at fp; otherwise the floor's goes.
			if (floorz > ceilingz)
			{
				Printf("Error in sector %d: Ceiling portal at z=%f is below floor portal at z=%f\n", sec.sectornum,
				    ceilingz, floorz);
				const double cp = -sec.ceilingplane.D, fp = sec.floorplane.D;
				if (cp < fp || floorz == fp)
					sec.Portals[sector_t::ceiling] = 0;
				else
					sec.Portals[sector_t::floor] = 0;
			}
		}
		for (int plane : {sector_t::floor, sector_t::ceiling})
		{
			// IsLinked is asked again here, after the repair above, instead of reusing the values
			// read before it.
			if (IsLinked(&sec, plane))
				sec.planes[plane].Flags |= PLANEF_LINKED;
		}
	}
}

// Enters every actor that reaches into another group into that group's
// blocks as well.
void RelinkActors()
{
	// One collector serves every actor and is cleared before each one.
	FPortalGroupArray check(FPortalGroupArray::CollectLinesOnly);
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		AActor *actor = static_cast<AActor *>(thinker);
		if (actor->flags & MF_NOBLOCKMAP)
			continue;
		check.Clear();
		// Only actors for which P_CollectConnectedGroups returns true are unlinked and linked
		// again; the others keep their current links.
		if (P_CollectConnectedGroups(actor->Sector->PortalGroup, actor->pos, actor->pos.Z + actor->Height,
		        actor->radius, check))
		{
			actor->UnlinkFromWorld();
			actor->LinkToWorld();
		}
	}
}

void BuildPortalBlockmap()
{
	PortalBlockmap.Clear();
	// Without a blockmap, the portal blockmap stays cleared with no cells.
	if (blockmaplump == nullptr || bmapwidth <= 0 || bmapheight <= 0)
		return;
	PortalBlockmap.dx = bmapwidth;
	PortalBlockmap.dy = bmapheight;
	PortalBlockmap.data.Resize(unsigned(bmapwidth) * unsigned(bmapheight));
	for (int y = 0; y < bmapheight; y++)
	{
		for (int x = 0; x < bmapwidth; x++)
		{
			FPortalCell &cell = *PortalBlockmap.Cell(x, y);
			// Each cell's list is read from one entry past its blockmap offset up to the -1 end
			// mark.
			for (const int32_t *list = blockmaplump + blockmap[y * bmapwidth + x] + 1; *list != -1; list++)
			{
				if (unsigned(*list) >= level.lines.Size())
					continue;
				line_t *line = &level.lines[unsigned(*list)];
				// Every non-visual line portal is added to the cell and marks this cell and its
				// four neighbours as touching. Neighbours for which Cell gives null are skipped.
				if (line->portalindex < linePortals.Size() && linePortals[line->portalindex].mType != LinePortalVisual)
				{
					PortalBlockmap.anyPortalLines = true;
					cell.portalLines.Push(line);
					cell.touchesPortalLines = true;
					for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x, y - 1}, std::pair{x + 1, y}, std::pair{x, y + 1}})
					{
						if (FPortalCell *next = PortalBlockmap.Cell(nx, ny))
							next->touchesPortalLines = true;
					}
					if (linePortals[line->portalindex].mType == LinePortalLinked)
						cell.hasLinkedPortals = true;
				}
				else
				{
					// Other lines mark the cell only through a side sector with a linked floor or
					// ceiling.
					for (const sector_t *sec : {line->frontsector, line->backsector})
					{
						if (sec != nullptr && (IsLinked(sec, sector_t::floor) || IsLinked(sec, sector_t::ceiling)))
						{
							cell.hasLinkedPortals = true;
							PortalBlockmap.anyLinkedSectorPortals = true;
						}
					}
				}
			}
		}
	}
}

} // namespace

// Groups are numbered first, then the table is sized, then offsets are filled and checked, and
// then planes and actors are settled; each step needs the one before it.
void P_CreateLinkedPortals()
{
	TArray<FSectorPortal *> orgs;
	for (FSectorPortal &port : level.sectorPortals)
	{
		if (port.mType == SectorPortalLinked && port.mOrigin != nullptr && port.mDestination != nullptr)
			orgs.Push(&port);
	}
	// Numbering starts at 1 because 0 means no group.
	int id = 1;
	if (orgs.Size() != 0)
	{
		// Sloped linked planes lose their portals before flooding, although orgs still holds their
		// records.
		DisableSlopedPortals();
		for (FSectorPortal *port : orgs)
		{
			// Example: the first portal's origin floods to group 1 and its destination to group 2.
			// A second portal whose origin that flood reached gets false, and id stays 3.
			if (CollectSectors(id, port->mOrigin))
				id++;
			if (CollectSectors(id, port->mDestination))
				id++;
		}
	}
	for (FLinePortal &port : linePortals)
	{
		if (port.mType != LinePortalLinked)
			continue;
		if (port.mDestination == nullptr)
		{
			Printf("Linked portal on line %d is unconnected and will be disabled\n", LineIndex(port.mOrigin));
			// UINT_MAX takes the line off its record, so the bound checks in the lookups return
			// null for it.
			port.mOrigin->portalindex = UINT_MAX;
			port.mType = LinePortalVisual;
			continue;
		}
		for (sector_t *sec : {port.mOrigin->frontsector, port.mDestination->frontsector})
		{
			// The front sectors of both lines can start groups, numbered after the sector portals'
			// groups.
			if (sec != nullptr && CollectSectors(id, sec))
				id++;
		}
	}
	// Sized from the last id: two groups leave id at 3, which gives dimension 3 and groups 1 and
	// 2.
	Displacements.Reset(id);

	for (sector_t &sec : level.sectors)
	{
		for (int plane : {sector_t::floor, sector_t::ceiling})
		{
			// A groupless sector with a linked plane joins the group of that portal's origin
			// sector.
			if (sec.PortalGroup == 0 && IsLinked(&sec, plane) && PortalOf(&sec, plane).mOrigin != nullptr)
				CollectSectors(PortalOf(&sec, plane).mOrigin->PortalGroup, &sec);
		}
	}
	// Sector portals fix offsets first, so line portals are checked against them. The symmetry
	// check then sees only direct entries, before chaining fills the rest.
	SetSectorPortalOffsets(orgs);
	SetLinePortalOffsets();
	CheckSymmetry();
	// A dimension above 1 means at least one group exists.
	if (Displacements.dimension > 1)
	{
		ChainOffsets();
		// Reject data cannot describe sight through portals.
		P_FreeReject();
	}
	SettlePlanes();
	// Demoted records no longer join groups.
	P_CollectLinkedPortals();
	// Actors are relinked only when linked line portals remain; sector portals alone do not start
	// it.
	if (linkedPortals.Size() != 0)
		RelinkActors();
}

void P_FinalizePortals()
{
	P_ObserveSetupStep("P_FinalizePortals");
	// P_UpdatePortal runs before collecting, because it demotes linked records whose partner does
	// not point back.
	for (FLinePortal &port : linePortals)
		P_UpdatePortal(&port);
	P_CollectLinkedPortals();
	BuildPortalBlockmap();
	P_CreateLinkedPortals();
}

void P_ClearPortals()
{
	P_ObserveSetupStep("P_ClearPortals");
	// Reset(1) leaves no valid group, since ValidGroup needs 1 <= group < dimension.
	Displacements.Reset(1);
	linePortals.Clear();
	linkedPortals.Clear();
	// The cells point at lines of the level being freed; the next level's
	// things are spawned before its portals are finished.
	PortalBlockmap.Clear();
	P_ResetSectorPortals();
}
