// The blockmap walks repeated in every linked portal group a box reaches.

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"

namespace
{

// The check point shifted by the displacement from basegroup to group; only X and Y.
DVector2 OffsetInGroup(const DVector3 &checkpoint, int basegroup, int group)
{
	const DVector2 offset = Displacements.OffsetBetween(basegroup, group);
	return DVector2(checkpoint.X + offset.X, checkpoint.Y + offset.Y);
}

int FlagsOfEntry(uint16_t entry)
{
	// An entry with both the upper and the lower bit, or with neither, gives 0.
	switch (entry & (PortalGroupUpper | PortalGroupLower))
	{
	case PortalGroupUpper:
		return FLOORCEIL_FROMABOVE;
	case PortalGroupLower:
		return FLOORCEIL_FROMBELOW;
	default:
		return 0;
	}
}

} // namespace

//===========================================================================
// Lines
//===========================================================================

FMultiBlockLinesIterator::FMultiBlockLinesIterator(FPortalGroupArray &check, AActor *origin, double checkradius)
    : checklist(check)
{
	// A checkradius of -1 stands for the origin's own radius.
	const double radius = checkradius == -1 ? origin->radius : checkradius;
	checkpoint = origin->pos;
	startsector = origin->Sector;
	basegroup = int16_t(startsector->PortalGroup);
	// Groups are collected only when the caller's array is not filled yet, so one array can serve
	// several walks.
	if (!check.filled)
		P_CollectConnectedGroups(basegroup, checkpoint, origin->pos.Z + origin->Height, radius, checklist);
	// From here on checkpoint.Z holds the radius, not a height: it is the third argument of every
	// box built per group.
	checkpoint.Z = radius;
	Reset();
}

FMultiBlockLinesIterator::FMultiBlockLinesIterator(FPortalGroupArray &check, double checkx, double checky,
    double checkz, double checkh, double checkradius, sector_t *newsec)
    : checklist(check)
{
	checkpoint = DVector3(checkx, checky, checkz);
	startsector = newsec != nullptr ? newsec : P_PointInSubsector(checkx, checky)->sector;
	basegroup = int16_t(startsector->PortalGroup);
	if (!check.filled)
		P_CollectConnectedGroups(basegroup, checkpoint, checkz + checkh, checkradius, checklist);
	checkpoint.Z = checkradius;
	Reset();
}

void FMultiBlockLinesIterator::Reset()
{
	// A reset starts again at the base group, before the first list entry, with both portal
	// directions open.
	continueup = continuedown = true;
	index = -1;
	portalflags = 0;
	startIteratorForGroup(basegroup);
}

void FMultiBlockLinesIterator::startIteratorForGroup(int group)
{
	offset = OffsetInGroup(checkpoint, basegroup, group);
	// Outside its own group the sector is looked up at the shifted point; GoThrough asks this
	// sector for the next portal.
	cursector = group == startsector->PortalGroup ? startsector : P_PointInSubsector(offset.X, offset.Y)->sector;
	bbox = FBoundingBox(offset.X, offset.Y, checkpoint.Z);
	// A new validcount per group: a line met in two groups comes in each.
	blockIterator.init(bbox);
}

bool FMultiBlockLinesIterator::GoUp(double, double)
{
	return GoThrough(sector_t::ceiling, continueup, FLOORCEIL_FROMABOVE);
}

bool FMultiBlockLinesIterator::GoDown(double, double)
{
	return GoThrough(sector_t::floor, continuedown, FLOORCEIL_FROMBELOW);
}

// Once a portal in one direction blocks, goon stays false until Reset, so no later call tries it.
// Otherwise the walk restarts in the group beyond that plane and tags what it finds with flags.
bool FMultiBlockLinesIterator::GoThrough(int plane, bool &goon, int flags)
{
	if (!goon)
		return false;
	if (cursector->PortalBlocksMovement(plane))
	{
		goon = false;
		return false;
	}
	startIteratorForGroup(cursector->GetOppositePortalGroup(plane));
	portalflags = int16_t(flags);
	return true;
}

bool FMultiBlockLinesIterator::Next(CheckResult *item)
{
	for (;;)
	{
		if (line_t *line = blockIterator.Next())
		{
			// Each line comes with the check point shifted into the current group and the current
			// portal flags.
			item->line = line;
			item->Position.X = offset.X;
			item->Position.Y = offset.Y;
			item->portalflags = portalflags;
			return true;
		}

		// The next entry's upper and lower bits, or 0 at the end of the list.
		const bool onlast = unsigned(index + 1) >= checklist.Size();
		const int nextflags = onlast ? 0 : checklist[unsigned(index + 1)] & (PortalGroupUpper | PortalGroupLower);
		// A chain of portals is followed to its end before the list moves on.
		if (portalflags == FLOORCEIL_FROMABOVE && nextflags != PortalGroupUpper)
		{
			if (GoUp(offset.X, offset.Y))
				continue;
		}
		else if (portalflags == FLOORCEIL_FROMBELOW && nextflags != PortalGroupLower)
		{
			if (GoDown(offset.X, offset.Y))
				continue;
		}
		if (onlast)
		{
			// After the whole list, one more try up and then down from the start sector; when both
			// fail the walk ends.
			cursector = startsector;
			if (GoUp(checkpoint.X, checkpoint.Y) || GoDown(checkpoint.X, checkpoint.Y))
				continue;
			return false;
		}
		// Moves to the next collected group, with flags taken from its entry.
		index++;
		startIteratorForGroup(checklist[unsigned(index)] & PortalGroupMask);
		portalflags = int16_t(FlagsOfEntry(uint16_t(nextflags)));
	}
}

//===========================================================================
// Actors
//===========================================================================

FMultiBlockThingsIterator::FMultiBlockThingsIterator(FPortalGroupArray &check, AActor *origin, double checkradius,
    bool)
    : checklist(check)
{
	const double radius = checkradius == -1 ? origin->radius : checkradius;
	checkpoint = origin->pos;
	basegroup = int16_t(origin->Sector->PortalGroup);
	if (!check.filled)
		P_CollectConnectedGroups(basegroup, checkpoint, origin->pos.Z + origin->Height, radius, checklist);
	checkpoint.Z = radius;
	Reset();
}

FMultiBlockThingsIterator::FMultiBlockThingsIterator(FPortalGroupArray &check, double checkx, double checky,
    double checkz, double checkh, double checkradius, bool, sector_t *newsec)
    : checklist(check)
{
	checkpoint = DVector3(checkx, checky, checkz);
	sector_t *start = newsec != nullptr ? newsec : P_PointInSubsector(checkx, checky)->sector;
	basegroup = int16_t(start->PortalGroup);
	if (!check.filled)
		P_CollectConnectedGroups(basegroup, checkpoint, checkz + checkh, checkradius, checklist);
	checkpoint.Z = checkradius;
	Reset();
}

void FMultiBlockThingsIterator::Reset()
{
	// Clearing the hash on reset lets a restarted walk return the same actors again.
	index = -1;
	portalflags = 0;
	startIteratorForGroup(basegroup);
	blockIterator.ClearHash();
}

void FMultiBlockThingsIterator::startIteratorForGroup(int group)
{
	const DVector2 offset = OffsetInGroup(checkpoint, basegroup, group);
	bbox = FBoundingBox(offset.X, offset.Y, checkpoint.Z);
	// The hash stays: an actor found in two groups comes once.
	blockIterator.init(bbox, false);
}

bool FMultiBlockThingsIterator::Next(CheckResult *item)
{
	for (;;)
	{
		if (AActor *thing = blockIterator.Next())
		{
			// Without linked portals every offset is zero. Reading the
			// actor's sector costs two cache misses a neighbour in a crowd.
			const DVector2 inGroup = Displacements.dimension > 1
			    ? OffsetInGroup(checkpoint, basegroup, thing->Sector->PortalGroup)
			    : checkpoint.XY();
			item->thing = thing;
			// Z holds the radius here as well; the position is the check point shifted into the
			// found actor's group.
			item->Position = DVector3(inGroup.X, inGroup.Y, checkpoint.Z);
			item->portalflags = portalflags;
			return true;
		}
		// Actors are searched only in the collected groups, without following portals from sector
		// to sector.
		if (unsigned(index + 1) >= checklist.Size())
			return false;
		index++;
		startIteratorForGroup(checklist[unsigned(index)] & PortalGroupMask);
		portalflags = int16_t(FlagsOfEntry(checklist[unsigned(index)]));
	}
}
