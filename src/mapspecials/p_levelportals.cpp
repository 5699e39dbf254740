/*
 * Builds the level's sector portals at load time from Sector_SetPortal lines, sky viewpoint things
 * and stack points, all stored in the global level's sector and portal arrays. Line portals are
 * created through P_GetPortal and then spread by CopyPortal to the tagged sectors and to the
 * sectors that copy lines name, with SetPortal deciding for each plane whether a sector takes the
 * portal. P_SetupPortals first pairs look-only stack points across their sectors. It then links
 * each stacked portal entry to its partner's entry, sets the displacement between them and clears
 * the point each entry held, in that order.
 */
#include "mapspecials/p_levelportals.h"

#include <algorithm>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "textures/r_sky.h"

namespace
{

// Types of Sector_SetPortal (argument 1).
enum
{
	// Type 1 lines are read only by CopyPortal and type 2 only by P_SpawnSkybox. The switch in
	// P_SpawnSectorPortalLine builds portals only from types 0, 3, 4 and 6.
	PortalLinePlain = 0,
	PortalLineCopy = 1,
	PortalLineSkybox = 2,
	PortalLinePlane = 3,
	PortalLineHorizon = 4,
	PortalLineLinked = 6,
};

// Planes of Sector_SetPortal (argument 2).
enum
{
	// Any other value is rejected by SetPortal and P_SpawnPortal, but CopyPortal still accepts a
	// copy line whose plane argument is 3.
	PortalOnFloor = 0,
	PortalOnCeiling = 1,
	PortalOnBoth = 2,
};

FSectorPortal *PortalEntry(unsigned index)
{
	// A negative portal number cast to unsigned is out of range, so it gives null. For example, a
	// Portals entry of -1 becomes 4294967295.
	return index < level.sectorPortals.Size() ? &level.sectorPortals[index] : nullptr;
}

bool ShowsSkyViewpoint(const sector_t *sector, int pos)
{
	const FSectorPortal *entry = PortalEntry(unsigned(sector->Portals[pos]));
	return entry != nullptr && entry->mType == SectorPortalSkyViewpoint;
}

// A portal takes a plane only from the default sky or another sky view: a
// plane that already looks elsewhere keeps its view.
void SetPortal(sector_t *sector, int plane, unsigned pnum, double alpha)
{
	const FSectorPortal *entry = PortalEntry(pnum);
	if (entry == nullptr || plane < PortalOnFloor || plane > PortalOnBoth)
		return;
	const bool skyFlat = (entry->mFlags & PORTSF_SKYFLATONLY) != 0;
	// Plane 1 or 2 sets the ceiling, and plane 0 or 2 sets the floor.
	if (plane != PortalOnFloor)
	{
		if (ShowsSkyViewpoint(sector, sector_t::ceiling))
		{
			sector->Portals[sector_t::ceiling] = int(pnum);
			// Only an alpha still at full opacity takes the portal's alpha, so an alpha the map
			// set earlier is kept.
			if (sector->planes[sector_t::ceiling].alpha == 1.)
				sector->planes[sector_t::ceiling].alpha = alpha;
			if (skyFlat)
				sector->SetTexture(sector_t::ceiling, skyflatnum);
		}
	}
	if (plane != PortalOnCeiling)
	{
		if (ShowsSkyViewpoint(sector, sector_t::floor))
			sector->Portals[sector_t::floor] = int(pnum);
		if (sector->planes[sector_t::floor].alpha == 1.)
			sector->planes[sector_t::floor].alpha = alpha;
		// The floor clip is recomputed only when the floor texture actually changes to the sky
		// flat.
		if (skyFlat && sector->GetTexture(sector_t::floor) != skyflatnum)
		{
			sector->SetTexture(sector_t::floor, skyflatnum);
			sector->AdjustFloorClip();
		}
	}
}

// The portal for the tagged sectors, then for what the copy lines of the
// tag name: the sectors of their own tag, or their front sector.
void CopyPortal(int sectortag, int plane, unsigned pnum, double alpha)
{
	FSectorTagIterator it(sectortag);
	// The tagged sectors come first; then every copy line in the level is scanned.
	for (int s; (s = it.Next()) >= 0;)
		SetPortal(&level.sectors[unsigned(s)], plane, pnum, alpha);

	for (line_t &line : level.lines)
	{
		// A copy line matches when its plane argument is this plane or 3 and its args[3] names
		// sectortag. Its args[0] then picks the targets: 0 means the line's own front sector,
		// anything else means the sectors with that tag.
		if (line.special != Sector_SetPortal || line.args[1] != PortalLineCopy ||
		    (line.args[2] != plane && line.args[2] != 3) || line.args[3] != sectortag)
			continue;
		if (line.args[0] == 0)
		{
			if (line.frontsector != nullptr)
				SetPortal(line.frontsector, plane, pnum, alpha);
			continue;
		}
		FSectorTagIterator copies(line.args[0]);
		for (int s; (s = copies.Next()) >= 0;)
			SetPortal(&level.sectors[unsigned(s)], plane, pnum, alpha);
	}
}

DVector2 LineMidpoint(const line_t *line)
{
	return DVector2(line->v1->x + line->dx / 2, line->v1->y + line->dy / 2);
}

// The first thing with the ID whose class is cls or derives from it.
AActor *FirstThingOfID(int tid, const PClass *cls)
{
	if (tid == 0 || cls == nullptr)
		return nullptr;
	// The bucket is the low seven bits of the TID, so tid 130 is looked up in bucket 2. A bucket
	// can hold other TIDs, so each thing's TID is compared.
	for (AActor *thing = AActor::TIDHash[uint32_t(tid) & 127]; thing != nullptr; thing = thing->tidnext)
	{
		if (thing->tid == tid && thing->IsKindOf(cls))
			return thing;
	}
	return nullptr;
}

// A stack point's alpha argument, for a plane whose alpha was left opaque.
double StackAlpha(int arg)
{
	// The argument is clamped, then scaled: 128 gives about 0.502, -5 gives 0 and 300 gives 1.
	return std::clamp(arg, 0, 255) / 255.;
}

// The look-only stack point takes its partner of the other kind: the
// partner's sector shows through this point's plane.
void PairLookOnly(AActor *point, const PClass *partnerClass, int pos)
{
	AActor *partner = FirstThingOfID(point->tid, partnerClass);
	if (partner == nullptr || point->Sector == nullptr || partner->Sector == nullptr)
		return;
	// P_SetupPortals follows this target back to find the entry of the opposite stack point.
	partner->target = point;
	double &alpha = point->Sector->planes[pos].alpha;
	if (alpha == 1.)
		alpha = StackAlpha(point->args[0]);
	point->Sector->Portals[pos] = int(P_GetStackPortal(partner, pos));
}

} // namespace

void P_SpawnPortal(line_t *line, int sectortag, int plane, int bytealpha, int type)
{
	const bool linked = type == PortalLineLinked;
	// A linked portal cannot cover both planes, and a line without a front sector makes no portal.
	if (plane < PortalOnFloor || plane > PortalOnBoth || (linked && plane == PortalOnBoth) || line->frontsector == nullptr)
		return;
	// The anchor is the first other line with the same tag, type and plane whose args[3] is 1.
	// Without an anchor no portal is made.
	for (line_t &anchor : level.lines)
	{
		if (&anchor == line || anchor.special != Sector_SetPortal || anchor.args[0] != sectortag ||
		    anchor.args[1] != type || anchor.args[2] != plane || anchor.args[3] != 1 || anchor.frontsector == nullptr)
			continue;
		// For example, an anchor midpoint of (1000, 0) and a line midpoint of (200, 0) give a
		// displacement of (800, 0).
		const DVector2 displacement = LineMidpoint(&anchor) - LineMidpoint(line);
		const unsigned pnum = P_GetPortal(linked ? SectorPortalLinked : SectorPortalPortal, plane, line->frontsector,
		    anchor.frontsector, displacement);
		// bytealpha is not clamped here: 255 gives 1.0 and 128 gives about 0.502.
		CopyPortal(sectortag, plane, pnum, bytealpha / 255.);
		return;
	}
}

void P_SpawnSectorPortalLine(line_t *line)
{
	const int type = line->args[1];
	const int plane = line->args[2];
	switch (type)
	{
	case PortalLinePlain:
	case PortalLineLinked:
		// Anchor lines (misc 1) only mark where the portal leads.
		if (line->args[3] == 0)
			P_SpawnPortal(line, line->args[0], plane, line->args[4], type);
		break;
	case PortalLinePlane:
	case PortalLineHorizon:
		if (plane >= PortalOnFloor && plane <= PortalOnBoth && line->frontsector != nullptr)
		{
			const unsigned pnum = P_GetPortal(type == PortalLinePlane ? SectorPortalPlane : SectorPortalHorizon, plane,
			    line->frontsector, nullptr, DVector2(0., 0.));
			// Plane and horizon portals pass an alpha of 0, so every target plane still at full
			// opacity becomes alpha 0.
			CopyPortal(line->args[0], plane, pnum, 0);
		}
		break;
	default:
		break;
	}
}

void P_SpawnSkybox(AActor *origin)
{
	sector_t *sector = origin->Sector;
	if (sector == nullptr)
	{
		Printf("Sector not initialized for SkyCamCompat\n");
		// The sector is looked up from the thing's position and kept on the thing. The message is
		// printed even when the lookup succeeds.
		sector = SectorAt(origin->pos);
		origin->Sector = sector;
		if (sector == nullptr)
			return;
	}
	// Only the first type-2 line among the sector's lines is used. Its args[0] tag and args[2]
	// plane choose the targets.
	for (int i = 0; i < sector->linecount; i++)
	{
		const line_t *refline = sector->Lines[i];
		if (refline->special == Sector_SetPortal && refline->args[1] == PortalLineSkybox)
		{
			CopyPortal(refline->args[0], refline->args[2], P_GetSkyboxPortal(origin), 0);
			return;
		}
	}
}

void P_SetupPortals()
{
	PClass *stackPoint = PClass::FindClass("StackPoint");
	if (stackPoint != nullptr)
	{
		PClass *upper = PClass::FindClass("UpperStackLookOnly");
		PClass *lower = PClass::FindClass("LowerStackLookOnly");
		FThinkerIterator it(stackPoint);
		for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
		{
			auto *point = static_cast<AActor *>(thinker);
			// An upper point pairs with a lower partner and sets its sector's floor; a lower point
			// pairs with an upper partner and sets its ceiling. special1 is reset on every stack
			// point, whether it is paired or not.
			if (upper != nullptr && point->GetClass() == upper)
				PairLookOnly(point, lower, sector_t::floor);
			else if (lower != nullptr && point->GetClass() == lower)
				PairLookOnly(point, upper, sector_t::ceiling);
			point->special1 = 0;
		}
	}

	// Pair each stacked portal with the one its stack point's partner made,
	// then settle the offsets from the points and let go of the points.
	TArray<FSectorPortal> &portals = level.sectorPortals;
	for (FSectorPortal &entry : portals)
	{
		AActor *point = entry.mType == SectorPortalStacked ? entry.mSkybox.Get() : nullptr;
		AActor *partner = point != nullptr ? point->target.Get() : nullptr;
		if (partner == nullptr)
			continue;
		// When several entries hold the partner, the last one found becomes mPartner.
		for (unsigned j = 0; j < portals.Size(); j++)
		{
			if (portals[j].mType == SectorPortalStacked && portals[j].mSkybox.Get() == partner)
				entry.mPartner = int(j);
		}
	}
	for (FSectorPortal &entry : portals)
	{
		if (entry.mType != SectorPortalStacked)
			continue;
		AActor *point = entry.mSkybox.Get();
		AActor *partner = point != nullptr ? point->target.Get() : nullptr;
		if (partner != nullptr)
			entry.mDisplacement = point->pos.XY() - partner->pos.XY();
		// The point is cleared on every stacked entry. This is why pairing, which reads mSkybox,
		// must run in the loop before this one.
		entry.mSkybox = nullptr;
	}
}
