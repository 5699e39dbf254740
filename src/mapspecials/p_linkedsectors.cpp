/*
 * Keeps, for each control sector with extended data, a floor list and a ceiling list of linked
 * sectors, and moves the linked planes when a control plane moves. Each entry's link bits say
 * which of the linked sector's planes follow and whether they move the opposite way.
 * P_AddSectorLinks fills or prunes a list by sector tag, and P_AddSectorLinksByID fills one from
 * Static_Init lines; both go through MergeLink, which updates an existing entry for the sector
 * rather than adding a second one. P_MoveLinkedSectors walks a list, and MoveLinkedEntry turns
 * each entry's bits into one or two plane moves; failures are only reported, and the caller moves
 * everything back with -move. Sectors without extended data have no lists, so moves succeed and
 * link requests fail.
 */
#include "mapspecials/p_linkedsectors.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "playsim/p_changesector.h"
#include "scripting/vm/vm.h"

namespace
{

// Null when the sector has no extended data; every caller below checks for that.
TArray<FLinkedSector> *LinkList(sector_t *sector, bool ceiling)
{
	if (sector->e == nullptr)
		return nullptr;
	return ceiling ? &sector->e->Linked.Ceiling.Sectors : &sector->e->Linked.Floor.Sectors;
}

// Moves one plane of a linked sector; false when an actor is in the way
// (the plane stays moved) or when the planes crossed.
bool MoveLinkedPlane(sector_t *sector, int crush, double move, bool ceiling, bool instant)
{
	const int pos = ceiling ? sector_t::ceiling : sector_t::floor;
	secplane_t &plane = ceiling ? sector->ceilingplane : sector->floorplane;
	// The plane and its texture z change before P_ChangeSector checks actors, so both are already
	// moved when it reports a block, and the caller's -move restores both.
	plane.ChangeHeight(move);
	sector->SetPlaneTexZ(pos, sector->GetPlaneTexZ(pos) + move);
	if (P_ChangeSector(sector, crush, move, pos, true, instant))
		return false;
	// Across a linked portal the other plane may lie anywhere, and sloped
	// planes have no single height to compare.
	if (!sector->floorplane.isSlope() && !sector->ceilingplane.isSlope() &&
	    !sector->PortalIsLinked(ceiling ? sector_t::floor : sector_t::ceiling))
	{
		// Texture z serves as the flat height here: a floor at 64 under a ceiling moved down to 56
		// reports a crossing, but equal heights do not.
		if (sector->GetPlaneTexZ(sector_t::floor) > sector->GetPlaneTexZ(sector_t::ceiling))
			return false;
	}
	return true;
}

// Both planes move, whatever the first one did, so that the caller's undo
// with -move puts back exactly what moved.
bool MoveBoth(sector_t *sector, int crush, bool instant, bool floorFirst, double floorMove, double ceilingMove)
{
	bool ok = true;
	if (floorFirst)
	{
		// &= rather than && keeps the second plane moving even when the first one failed.
		ok &= MoveLinkedPlane(sector, crush, floorMove, false, instant);
		ok &= MoveLinkedPlane(sector, crush, ceilingMove, true, instant);
	}
	else
	{
		ok &= MoveLinkedPlane(sector, crush, ceilingMove, true, instant);
		ok &= MoveLinkedPlane(sector, crush, floorMove, false, instant);
	}
	return ok;
}

bool MoveLinkedEntry(const FLinkedSector &entry, int crush, double move, bool instant)
{
	sector_t *sector = entry.Sector;
	switch (entry.Type)
	{
	case LINK_FLOOR:
		return MoveLinkedPlane(sector, crush, move, false, instant);
	case LINK_CEILING:
		return MoveLinkedPlane(sector, crush, move, true, instant);
	case LINK_FLOOR | LINK_CEILING:
		// Lowering moves the floor first and raising moves the ceiling first, so the leading plane
		// makes room. Floor 0 and ceiling 8 moved by -16 go to -16 and then -8; with the ceiling
		// first, it would sit at -8 over a floor still at 0 and fail the crossing check.
		return MoveBoth(sector, crush, instant, move < 0, move, move);
	case LINK_FLOOR | LINK_FLOORMIRROR:
		return MoveLinkedPlane(sector, crush, -move, false, instant);
	case LINK_FLOOR | LINK_FLOORMIRROR | LINK_CEILING:
		return MoveBoth(sector, crush, instant, true, -move, move);
	case LINK_CEILING | LINK_CEILINGMIRROR:
		return MoveLinkedPlane(sector, crush, -move, true, instant);
	case LINK_FLOOR | LINK_CEILING | LINK_CEILINGMIRROR:
		return MoveBoth(sector, crush, instant, true, move, -move);
	case LINK_FLOOR | LINK_FLOORMIRROR | LINK_CEILING | LINK_CEILINGMIRROR:
		// Both planes go by -move, so the order is the reverse of the plain pair: a positive move
		// lowers both, floor first.
		return MoveBoth(sector, crush, instant, move > 0, -move, -move);
	// Any other combination, including 0 or a mirror bit without its plane, moves nothing and
	// counts as success.
	default:
		return true;
	}
}

// A new type replaces the old entry's bits of the planes it names and
// keeps those of the other plane.
void MergeLink(TArray<FLinkedSector> &list, sector_t *sector, int type)
{
	for (FLinkedSector &entry : list)
	{
		if (entry.Sector != sector)
			continue;
		int old = entry.Type;
		// Example: an entry of 11 (floor, ceiling, ceiling mirror) merged with 5 (floor, floor
		// mirror) loses only its floor bits, keeps 10 and becomes 15.
		if (type & (LINK_FLOOR | LINK_FLOORMIRROR))
			old &= ~(LINK_FLOOR | LINK_FLOORMIRROR);
		if (type & (LINK_CEILING | LINK_CEILINGMIRROR))
			old &= ~(LINK_CEILING | LINK_CEILINGMIRROR);
		entry.Type = old | type;
		return;
	}
	list.Push(FLinkedSector{sector, type});
}

} // namespace

int P_NormalizeLinkType(int movetype)
{
	// Example: 4 alone gives 0, 6 gives 2, and 15 stays 15.
	if (!(movetype & LINK_FLOOR))
		movetype &= ~LINK_FLOORMIRROR;
	if (!(movetype & LINK_CEILING))
		movetype &= ~LINK_CEILINGMIRROR;
	return movetype;
}

bool P_MoveLinkedSectors(sector_t *sector, int crush, double move, bool ceiling, bool instant)
{
	const TArray<FLinkedSector> *list = LinkList(sector, ceiling);
	if (list == nullptr)
		return true;
	// The result is the AND over all entries, and an empty list gives true.
	bool ok = true;
	for (const FLinkedSector &entry : *list)
		ok &= MoveLinkedEntry(entry, crush, move, instant);
	return ok;
}

bool P_AddSectorLinks(sector_t *control, int tag, int ceiling, int movetype)
{
	if (control->PlaneMoving(ceiling ? sector_t::ceiling : sector_t::floor))
		return false;
	const int type = P_NormalizeLinkType(movetype);
	// A non-zero movetype that normalises to 0, such as a lone mirror bit, fails instead of being
	// read as an unlink.
	if (movetype != 0 && type == 0)
		return false;
	TArray<FLinkedSector> *list = LinkList(control, ceiling != 0);
	if (list == nullptr)
		return false;
	if (movetype == 0)
	{
		// Walking backwards means Delete shifts only entries that were already visited.
		for (unsigned i = list->Size(); i-- > 0;)
		{
			if (tagManager.SectorHasTag((*list)[i].Sector, tag))
				list->Delete(i);
		}
		return true;
	}
	FSectorTagIterator it(tag);
	for (int secnum = it.Next(); secnum >= 0; secnum = it.Next())
	{
		sector_t *sector = &level.sectors[secnum];
		// Control is skipped only when it would follow the very plane being linked: in the floor
		// list (ceiling 0) with a floor bit, or in the ceiling list (ceiling 1) with a ceiling
		// bit. A floor list given type 2 still links control's own ceiling.
		if (sector == control && ((ceiling == 0 && (type & LINK_FLOOR)) || (ceiling == 1 && (type & LINK_CEILING))))
			continue;
		MergeLink(*list, sector, type);
	}
	return true;
}

void P_AddSectorLinksByID(sector_t *control, int id, int ceiling)
{
	TArray<FLinkedSector> *list = LinkList(control, ceiling != 0);
	if (list == nullptr)
		return;
	FLineIdIterator it(id);
	for (int linenum = it.Next(); linenum >= 0; linenum = it.Next())
	{
		const line_t &line = level.lines[linenum];
		if (line.special != Static_Init || line.args[1] != Init_SectorLink || line.frontsector == nullptr)
			continue;
		sector_t *sector = line.frontsector;
		int type = line.args[3];
		// A sector cannot follow its own plane.
		if (sector == control)
			type &= ceiling ? ~LINK_CEILING : ~LINK_FLOOR;
		// Example: in control's own floor list, type 7 loses its floor bit to become 6, then
		// normalises to 2, its ceiling alone.
		type = P_NormalizeLinkType(type);
		if (type != 0)
			MergeLink(*list, sector, type);
	}
}

bool sector_t::IsLinked(const sector_t *other, bool ceiling) const
{
	if (e == nullptr)
		return false;
	const TArray<FLinkedSector> &list = ceiling ? e->Linked.Ceiling.Sectors : e->Linked.Floor.Sectors;
	const int bit = ceiling ? LINK_CEILING : LINK_FLOOR;
	for (const FLinkedSector &entry : list)
	{
		// Only the bit of the queried plane counts: an entry in the floor list with type 2 does
		// not make IsLinked(other, false) true.
		if (entry.Sector == other && (entry.Type & bit))
			return true;
	}
	return false;
}

void P_StartLinkedSectorInterpolations(TArray<DInterpolation *> &list, sector_t *sector, bool ceiling)
{
	const TArray<FLinkedSector> *links = LinkList(sector, ceiling);
	if (links == nullptr)
		return;
	for (const FLinkedSector &entry : *links)
	{
		// Mirror bits play no part here, and an entry with both plane bits adds two
		// interpolations.
		if (entry.Type & LINK_FLOOR)
			list.Push(entry.Sector->SetInterpolation(SLOT_FloorHeight, false));
		if (entry.Type & LINK_CEILING)
			list.Push(entry.Sector->SetInterpolation(SLOT_CeilingHeight, false));
	}
}

namespace
{

// Cells: 0 the sector, 1 the other sector, 2 ceiling.
int Sector_isLinked(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 0));
	auto *other = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 1));
	const bool ceiling = VMReadInt(params, defaults, numparams, 2) != 0;
	if (self == nullptr)
		NullParam("self");
	if (numrets < 1)
		return 0;
	rets[0].SetInt(self->IsLinked(other, ceiling));
	return 1;
}

VMNativeFunction *Sector_isLinked_VMPtr;
const AFuncDesc Sector_isLinked_Desc = {"_Sector", "isLinked", Sector_isLinked, &Sector_isLinked_VMPtr};

} // namespace

AREG_RECORD(Sector_isLinked_Desc);
