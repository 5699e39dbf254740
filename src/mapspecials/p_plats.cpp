// Platforms: the ends of each type from the sector's neighbourhood, the
// status machine that moves, waits and turns, and suspending and waking.

#include "mapspecials/p_plats.h"

#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "sound/world/s_sndseq.h"

IMPLEMENT_CLASS(DPlat, false, false)

FRandom pr_doplat("DoPlat");

namespace
{

// The floor D through a height at the vertex a search found; (0, 0) when
// the sector has no lines.
double PlatDistAt(const secplane_t &plane, const vertex_t *spot, double z)
{
	return spot != nullptr ? plane.PointToDist(spot->x, spot->y, z) : plane.PointToDist(0., 0., z);
}

// A larger D is a lower floor: the low end never lies above the floor, the
// high end never below it.
void PlatClampLow(DPlat *plat, const sector_t *sec)
{
	if (plat->low < sec->floorplane.D)
		plat->low = sec->floorplane.D;
}

void PlatClampHigh(DPlat *plat, const sector_t *sec)
{
	if (plat->high > sec->floorplane.D)
		plat->high = sec->floorplane.D;
}

// The ends, first status and start sound of a new platform by its type.
void PlatSetup(DPlat *plat, sector_t *sec, double height, int lip)
{
	const secplane_t &plane = sec->floorplane;
	const double centre = plane.ZatPoint(sec->centerspot.X, sec->centerspot.Y);
	vertex_t *spot = sec->linecount > 0 ? sec->Lines[0]->v1 : nullptr;
	auto at = [&](double z) { return PlatDistAt(plane, spot, z); };
	auto atCentre = [&](double z) { return plane.PointToDist(sec->centerspot.X, sec->centerspot.Y, z); };
	plat->high = plane.D;

	switch (plat->type)
	{
	case DPlat::platPerpetualRaise:
		plat->low = at(sec->FindLowestFloorSurrounding(&spot) + lip);
		PlatClampLow(plat, sec);
		plat->high = at(sec->FindHighestFloorSurrounding(&spot));
		PlatClampHigh(plat, sec);
		plat->status = (pr_doplat.GenRand32() & 1) != 0 ? DPlat::up : DPlat::down;
		plat->PlayPlatSound("Platform");
		break;
	case DPlat::platDownWaitUpStay:
	case DPlat::platDownWaitUpStayLip:
		plat->low = at(sec->FindLowestFloorSurrounding(&spot) + lip);
		PlatClampLow(plat, sec);
		plat->status = DPlat::down;
		plat->PlayPlatSound(plat->GetSoundByType());
		break;
	case DPlat::platUpWaitDownStay:
	case DPlat::platUpNearestWaitDownStay:
		plat->high = at(plat->type == DPlat::platUpWaitDownStay ? sec->FindHighestFloorSurrounding(&spot)
		                                                        : sec->FindNextHighestFloor(&spot));
		PlatClampHigh(plat, sec);
		plat->status = DPlat::up;
		plat->PlayPlatSound("Platform");
		break;
	case DPlat::platDownByValue:
		plat->low = atCentre(centre - height);
		plat->status = DPlat::down;
		plat->PlayPlatSound("Floor");
		break;
	case DPlat::platUpByValue:
	case DPlat::platUpByValueStay:
		plat->high = atCentre(centre + height);
		plat->status = DPlat::up;
		plat->PlayPlatSound("Floor");
		break;
	case DPlat::platRaiseAndStay:
	case DPlat::platRaiseAndStayLockout:
		plat->high = at(sec->FindNextHighestFloor(&spot));
		plat->status = DPlat::up;
		plat->PlayPlatSound("Floor");
		sec->ClearSpecial();
		break;
	case DPlat::platToggle:
		// Going "down" to a height above the floor counts as arrived at
		// once: the toggle jumps in one move and jumps back the same way.
		plat->crush = 10;
		plat->low = at(sec->FindLowestCeilingPoint(&spot));
		plat->status = DPlat::down;
		SN_StartSequence(sec, CHAN_FLOOR, "Silence", 0);
		break;
	case DPlat::platDownToNearestFloor:
		plat->low = at(sec->FindNextLowestFloor(&spot) + lip);
		plat->status = DPlat::down;
		plat->PlayPlatSound("Platform");
		break;
	case DPlat::platDownToLowestCeiling:
		plat->low = at(sec->FindLowestCeilingSurrounding(&spot));
		PlatClampLow(plat, sec);
		plat->status = DPlat::down;
		plat->PlayPlatSound("Platform");
		break;
	default:
		break;
	}
}

// The line's front floor, and with change 1 no special.
void PlatChangeSector(sector_t *sec, line_t *line, int change)
{
	if (change != 0 && line != nullptr && line->frontsector != nullptr)
	{
		const FTextureID pic = line->frontsector->GetTexture(sector_t::floor);
		if (!(sec->GetTexture(sector_t::floor) == pic))
		{
			sec->SetTexture(sector_t::floor, pic);
			sec->AdjustFloorClip();
		}
	}
	if (change == 1)
		sec->ClearSpecial();
}

} // namespace

void DPlat::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "type", type);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "low", low);
	SerializeField(arc, "high", high);
	SerializeField(arc, "wait", wait);
	SerializeField(arc, "count", count);
	SerializeField(arc, "status", status);
	SerializeField(arc, "oldstatus", oldstatus);
	SerializeField(arc, "crush", crush);
	SerializeField(arc, "tag", tag);
}

void DPlat::PlayPlatSound(const char *sound)
{
	if (sector->Flags & SECF_SILENTMOVE)
		return;
	if (sector->seqType >= 0)
		SN_StartSequence(sector, CHAN_FLOOR, sector->seqType, SEQ_PLATFORM, 0);
	else if (sector->SeqName != NAME_None)
		SN_StartSequence(sector, CHAN_FLOOR, sector->SeqName, 0);
	else
		SN_StartSequence(sector, CHAN_FLOOR, sound, 0);
}

const char *DPlat::GetSoundByType() const
{
	return type == platDownWaitUpStayLip ? "Floor" : "Platform";
}

void DPlat::PlayMoveSound()
{
	if (type == platToggle)
		SN_StartSequence(sector, CHAN_FLOOR, "Silence", 0);
	else
		PlayPlatSound(GetSoundByType());
}

void DPlat::Stop()
{
	oldstatus = status;
	status = in_stasis;
}

void DPlat::Reactivate()
{
	if (type == platToggle)
		status = oldstatus == up ? down : up;
	else
		status = oldstatus;
}

void DPlat::Arrived(bool wentUp)
{
	SN_StopSequence(sector, CHAN_FLOOR);
	if (type == platToggle)
	{
		Stop();
		return;
	}
	status = waiting;
	count = wait;
	if (wentUp)
	{
		switch (type)
		{
		case platRaiseAndStayLockout:
			// No floor mover may ever start here again.
			sector->planes[sector_t::floor].Flags |= PLANEF_BLOCKED;
			[[fallthrough]];
		case platDownWaitUpStay:
		case platDownWaitUpStayLip:
		case platDownByValue:
		case platUpByValueStay:
		case platRaiseAndStay:
		case platDownToNearestFloor:
		case platDownToLowestCeiling:
			Destroy();
			break;
		default:
			break;
		}
	}
	else if (type == platUpWaitDownStay || type == platUpNearestWaitDownStay || type == platUpByValue)
	{
		Destroy();
	}
}

void DPlat::Tick()
{
	switch (status)
	{
	case up:
	{
		const PlaneMoveResult res = sector->MoveFloor(speed, high, crush, 1, false);
		if (res == PlaneMoveResult::Crushed && crush == -1)
		{
			// A platform that does not crush turns back.
			count = wait;
			status = down;
			PlayMoveSound();
		}
		else if (res == PlaneMoveResult::Arrived)
		{
			Arrived(true);
		}
		break;
	}
	case down:
	{
		const PlaneMoveResult res = sector->MoveFloor(speed, low, -1, -1, false);
		if (res == PlaneMoveResult::Arrived)
		{
			Arrived(false);
		}
		else if (res == PlaneMoveResult::Crushed && crush < 0 && type != platToggle)
		{
			status = up;
			count = wait;
			PlayMoveSound();
		}
		// A raise-only platform sent down by a bounce gives up.
		if (!(ObjFlags & ObjDestroyed) &&
		    (type == platUpByValueStay || type == platRaiseAndStay || type == platRaiseAndStayLockout))
			Destroy();
		break;
	}
	case waiting:
		if (count > 0 && --count == 0)
		{
			status = sector->floorplane.D == low ? up : down;
			PlayMoveSound();
		}
		break;
	default:
		break;
	}
}

bool EV_DoPlat(int tag, line_t *line, int type, double height, double speed, int delay, int lip, int change)
{
	bool rtn = false;
	if (tag != 0 && (type == DPlat::platPerpetualRaise || type == DPlat::platToggle))
	{
		P_ActivateInStasis(tag);
		if (type == DPlat::platToggle)
			rtn = true;
	}

	FSectorTagIterator it(tag, line);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (sec->PlaneMoving(sector_t::floor))
			continue;
		PlatChangeSector(sec, line, change);
		rtn = true;
		// No special makes a platform of another type, and one without ends
		// would hold the floor busy for ever.
		if (type < DPlat::platPerpetualRaise || type > DPlat::platRaiseAndStayLockout)
			continue;

		DPlat *plat = new DPlat(sec);
		plat->crush = -1;
		plat->speed = speed;
		plat->type = type;
		plat->tag = tag;
		plat->low = sec->floorplane.D;
		plat->wait = delay;
		PlatSetup(plat, sec, height, lip);
	}
	return rtn;
}

void EV_StopPlat(int tag, bool remove)
{
	FThinkerIterator it(RUNTIME_CLASS(DPlat));
	while (auto *plat = static_cast<DPlat *>(it.Next()))
	{
		if (plat->tag != tag || plat->status == DPlat::in_stasis)
			continue;
		if (remove)
			plat->Destroy();
		else
			plat->Stop();
	}
}

void P_ActivateInStasis(int tag)
{
	FThinkerIterator it(RUNTIME_CLASS(DPlat));
	while (auto *plat = static_cast<DPlat *>(it.Next()))
	{
		if (plat->tag == tag && plat->status == DPlat::in_stasis)
			plat->Reactivate();
	}
}
