// The line portal records: made from Line_SetPortal lines at level start,
// settled once every portal exists, re-targeted by Line_SetPortalTarget.

#include <cmath>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"

// Each line refers to its record by position through portalindex. Records are appended while
// portals spawn and are cleared as a whole by P_ClearPortals.
TArray<FLinePortal> linePortals;
// Holds pointers into linePortals, to its linked records only. Appending may move the records, so
// P_CollectLinkedPortals rebuilds this list after spawning and after demotions.
TArray<FLinePortal *> linkedPortals;

namespace
{

// What each kind gives a portal that has somewhere to lead.
constexpr uint8_t DefaultFlags[] = {
    PortalFlagVisible,
    PortalFlagVisible | PortalFlagPassable | PortalFlagSound,
    PortalFlagVisible | PortalFlagPassable | PortalFlagSound | PortalFlagInteractive,
    PortalFlagVisible | PortalFlagPassable | PortalFlagSound | PortalFlagInteractive,
};

FLinePortal *PortalOf(const line_t *line)
{
	return line != nullptr && line->portalindex < linePortals.Size() ? &linePortals[line->portalindex] : nullptr;
}

// The first other line carrying the ID; none for ID 0.
line_t *FindDestination(const line_t *src, int id)
{
	if (id == 0)
		return nullptr;
	FLineIdIterator it(id);
	for (int index; (index = it.Next()) >= 0;)
	{
		// The source line is skipped, so a line carrying its own ID does not lead to itself.
		if (&level.lines[unsigned(index)] != src)
			return &level.lines[unsigned(index)];
	}
	return nullptr;
}

// Appends a zeroed record owned by the line. The reference is valid until
// the next append.
FLinePortal &AppendPortal(line_t *line, line_t *dest, uint8_t type)
{
	// Reserve may move the table, which is why the returned reference goes stale on the next
	// append.
	line->portalindex = linePortals.Reserve(1);
	FLinePortal &port = linePortals[line->portalindex];
	// The slot is reset so that no field keeps an old value; mKindFlags stays 0 unless the caller
	// sets it.
	port = FLinePortal();
	port.mOrigin = line;
	port.mDestination = dest;
	port.mType = type;
	return port;
}

bool IsPolyobjSide(const line_t *line)
{
	return line->sidedef[0] != nullptr && (line->sidedef[0]->Flags & WALLF_POLYOBJ);
}

// The turn from the origin's direction to the destination's, reversed: the
// destination is entered from its back.
void SetRotation(FLinePortal *port)
{
	const line_t *orig = port->mOrigin, *dest = port->mDestination;
	const double radtodeg = 57.29577951308232;
	// Angles are in degrees. An origin along +x (0) and a destination along -x (180) give 180 - 0
	// + 180 = 360, which has sin 0 and cos 1. A destination along +y gives 270.
	port->mRotation = std::atan2(dest->dy, dest->dx) * radtodeg - std::atan2(orig->dy, orig->dx) * radtodeg + 180.;
	port->mRotationSin = std::sin(port->mRotation * 0.017453292519943295);
	port->mRotationCos = std::cos(port->mRotation * 0.017453292519943295);
	// Recomputed on each call, so a portal re-targeted away from a polyobject loses the flag. Only
	// the front side's flag is read.
	if (IsPolyobjSide(orig) || IsPolyobjSide(dest))
		port->mFlags |= PortalFlagPolyobj;
	else
		port->mFlags &= ~PortalFlagPolyobj;
}

// Points one line's portal at the line with destid.
bool ChangePortalLine(line_t *line, int destid)
{
	FLinePortal *port = PortalOf(line);
	// Linked portals and lines without a record are never re-targeted and report no change.
	if (port == nullptr || port->mType == LinePortalLinked)
		return false;
	line_t *dest = destid == 0 ? nullptr : FindDestination(line, destid);
	port->mDestination = dest;
	if (dest == nullptr)
		port->mFlags = 0;
	else if (port->mType == LinePortalInteractive)
	{
		FLinePortal *partner = PortalOf(dest);
		// A portal is interactive only when both lines point at each other as interactive portals.
		// The partner's rotation is refreshed in both branches, and RefreshPortalRotation accepts
		// a null partner.
		if (partner != nullptr && partner->mType == LinePortalInteractive && partner->mDestination == line)
		{
			port->mFlags = port->mKindFlags | PortalFlagInteractive;
			partner->mFlags = partner->mKindFlags | PortalFlagInteractive;
			RefreshPortalRotation(partner);
		}
		else
		{
			port->mFlags = port->mKindFlags & ~PortalFlagInteractive;
			RefreshPortalRotation(partner);
		}
	}
	RefreshPortalRotation(port);
	return true;
}

} // namespace

void P_SpawnLinePortal(line_t *line)
{
	// Read as unsigned, a negative type wraps high and matches neither branch, so the line gets no
	// record.
	const unsigned type = unsigned(line->args[2]);
	if (type <= LinePortalLinked)
	{
		line_t *dest = FindDestination(line, line->args[0]);
		FLinePortal &port = AppendPortal(line, dest, uint8_t(type));
		if (type == LinePortalLinked)
		{
			port.mHeightAlign = 0;
			if (dest != nullptr)
				port.mKindFlags = DefaultFlags[LinePortalLinked];
			return;
		}
		const unsigned align = unsigned(line->args[3]);
		// Alignments above 2 become 0. Linked portals return above without reading args[3].
		port.mHeightAlign = align <= 2 ? uint8_t(align) : 0;
		// Example: an interactive portal with args[3] 1 becomes a teleport portal with the
		// teleport default flags.
		if (type == LinePortalInteractive && port.mHeightAlign != 0)
		{
			Printf("\034GWarning: z-offsetting not allowed for interactive portals. Changing line %d to "
			       "teleport-portal!\n",
			    LineIndex(line));
			port.mType = LinePortalTeleport;
			if (dest != nullptr)
				port.mKindFlags = DefaultFlags[LinePortalTeleport];
			return;
		}
		if (dest != nullptr)
			port.mKindFlags = DefaultFlags[type];
	}
	else if (type == 4 && line->args[0] == 0)
	{
		// Pairs by line ID: every Line_SetPortal line sharing this line's
		// first ID and marked as a partner (args[0] 1) gets a linked pair.
		const int id = tagManager.GetFirstLineID(line);
		for (line_t &other : level.lines)
		{
			if (tagManager.GetFirstLineID(&other) != id || other.args[0] != 1 || other.special != Line_SetPortal)
				continue;
			// Each partner gets one record per direction. Every append overwrites from's
			// portalindex, so a line with several partners points at its last record.
			for (auto [from, to] : {std::pair{line, &other}, std::pair{&other, line}})
			{
				FLinePortal &port = AppendPortal(from, to, LinePortalLinked);
				port.mKindFlags = DefaultFlags[LinePortalLinked];
			}
		}
	}
}

void P_UpdatePortal(FLinePortal *port)
{
	if (port->mDestination == nullptr)
	{
		port->mFlags = 0;
		return;
	}
	const FLinePortal *partner = PortalOf(port->mDestination);
	// When the pair is not mutual, interactive is dropped. A linked portal also becomes a teleport
	// with reduced kind flags, so later updates cannot bring interactive back.
	if (partner == nullptr || partner->mDestination != port->mOrigin)
	{
		port->mFlags = port->mKindFlags & ~PortalFlagInteractive;
		if (port->mType == LinePortalLinked)
		{
			port->mType = LinePortalTeleport;
			port->mKindFlags = port->mFlags;
		}
	}
	else
	{
		port->mFlags = port->mKindFlags;
		if (port->mType == LinePortalLinked)
		{
			// Two mutual linked portals move by translation only. Example: origin v1 (0,0) and
			// destination v2 (1024,64) give displacement (1024,64) and no rotation. A linked
			// portal whose partner has another type becomes interactive instead.
			if (partner->mType == LinePortalLinked)
			{
				port->mDisplacement = DVector2(port->mDestination->v2->x - port->mOrigin->v1->x,
				    port->mDestination->v2->y - port->mOrigin->v1->y);
				port->mRotation = 0;
				port->mRotationSin = 0;
				port->mRotationCos = 1;
				return;
			}
			port->mType = LinePortalInteractive;
		}
	}
	SetRotation(port);
}

void RefreshPortalRotation(FLinePortal *port)
{
	if (port == nullptr || port->mDestination == nullptr)
		return;
	if (port->mType == LinePortalLinked)
	{
		port->mRotation = 0;
		port->mRotationSin = 0;
		port->mRotationCos = 1;
		return;
	}
	SetRotation(port);
}

bool P_ChangePortal(line_t *line, int thisid, int destid)
{
	// ID 0 re-targets only the activating line. Any other ID re-targets every line carrying
	// thisid, and the result is true if any of them changed.
	if (thisid == 0)
		return ChangePortalLine(line, destid);
	bool changed = false;
	FLineIdIterator it(thisid);
	for (int index; (index = it.Next()) >= 0;)
		changed |= ChangePortalLine(&level.lines[unsigned(index)], destid);
	return changed;
}

void P_CollectLinkedPortals()
{
	// Rebuilt from scratch, so records demoted since the last call drop out.
	linkedPortals.Clear();
	for (FLinePortal &port : linePortals)
	{
		if (port.mType == LinePortalLinked)
			linkedPortals.Push(&port);
	}
}
