/*
 * Wind, current and point pushers run as thinkers. P_SpawnPushers creates them at level start from
 * the lines carrying those specials, and AdjustPusher creates or retunes them at run time. On each
 * tick a pusher works only while the cvar is on and its sector has the pusher flag. A point pusher
 * then changes the velocity of things around its source, and a wind or current pusher changes the
 * velocity of things touching its sector. The source is a collected pointer, and a point pusher
 * destroys itself once that source is gone.
 */
#include "mapspecials/p_pusher.h"

#include <cmath>

#include "combat/p_sight.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_secnodes.h"

// When this is off, Tick returns at once, so pushers stay in place but push nothing.
CVAR(Bool, var_pushers, true, CVF_SERVERINFO)

IMPLEMENT_CLASS(DPusher, false, true)
IMPLEMENT_POINTERS_START(DPusher)
IMPLEMENT_POINTER(m_Source)
IMPLEMENT_POINTERS_END

namespace
{

// The sector flag that lets wind, current and point pushers work there.
constexpr uint32_t PusherSectorFlag = 0x20;

// Only these two exact class names count; a class derived from either has its own name and does
// not match.
bool IsPushThing(const AActor *thing)
{
	const FName name = thing->GetClass()->TypeIdent;
	return name == FName("PointPusher") || name == FName("PointPuller");
}

sector_t *PusherSectorAt(int index)
{
	// The unsigned cast turns a negative index into a huge one, so -1 fails the bound check and
	// gives null.
	return unsigned(index) < level.sectors.Size() ? &level.sectors[unsigned(index)] : nullptr;
}

// A push vector of that size from an angle in 256ths of a turn.
DVector2 PushFromAngle(int magnitude, int angle)
{
	// Angle 64 is 90 degrees, so magnitude 10 gives (0, 10).
	const DAngle direction(angle * (360.0 / 256));
	return DVector2(direction.Cos(), direction.Sin()) * double(magnitude);
}

} // namespace

DPusher::DPusher(EPusher type, const line_t *l, int magnitude, int angle, AActor *source, int affectee)
    : m_Type(type), m_Source(source), m_Affectee(affectee)
{
	// With a line, the magnitude and angle arguments are ignored. Deltas (3, 4) give a vector of
	// (3, 4) and a magnitude of 5.
	if (l != nullptr)
	{
		m_PushVec = DVector2(l->dx, l->dy);
		m_Magnitude = m_PushVec.Length();
	}
	else
	{
		m_PushVec = PushFromAngle(magnitude, angle);
		m_Magnitude = magnitude;
	}
	// Without a source the radius stays 0; only point pushers search around it.
	if (source != nullptr)
		m_Radius = m_Magnitude * 2;
}

void DPusher::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	// The enum goes through an int and is written back only when loading.
	int type = m_Type;
	::Serialize(arc, "type", type, static_cast<int *>(nullptr));
	::Serialize(arc, "source", m_Source, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "pushvec", m_PushVec, static_cast<DVector2 *>(nullptr));
	::Serialize(arc, "magnitude", m_Magnitude, static_cast<double *>(nullptr));
	::Serialize(arc, "radius", m_Radius, static_cast<double *>(nullptr));
	::Serialize(arc, "affectee", m_Affectee, static_cast<int *>(nullptr));
	if (arc.isReading())
		m_Type = EPusher(type);
}

int DPusher::CheckForSectorMatch(EPusher type, int tag) const
{
	if (m_Type == type && PusherSectorAt(m_Affectee) != nullptr && tagManager.SectorHasTag(m_Affectee, tag))
		return m_Affectee;
	return -1;
}

void DPusher::ChangeValues(int magnitude, int angle)
{
	// A vector taken from a line is replaced by one built from the angle.
	m_PushVec = PushFromAngle(magnitude, angle);
	m_Magnitude = magnitude;
}

void DPusher::Tick()
{
	if (!var_pushers)
		return;
	sector_t *sector = PusherSectorAt(m_Affectee);
	// This gate also applies to point pushers, through the sector they were given when spawned.
	if (sector == nullptr || !(sector->Flags & PusherSectorFlag))
		return;
	if (m_Type == p_push)
	{
		AActor *source = m_Source.Get();
		if (source == nullptr)
		{
			Destroy();
			return;
		}
		PushAroundSource(source);
		return;
	}
	PushSectorActors(sector);
}

void DPusher::PushAroundSource(AActor *source)
{
	// With this compatibility flag, sentient and shootable things are pushed too, but a player
	// without gravity never is.
	const bool mbfMonsters = (int(compatflags) & COMPATF_MBFMONSTERMOVE) != 0;
	const bool pull = source->GetClass()->TypeIdent == FName("PointPuller");
	FPortalGroupArray check(FPortalGroupArray::CollectFull3D);
	FMultiBlockThingsIterator it(check, source, m_Radius, false);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		AActor *thing = cres.thing;
		bool affected = (thing->flags2 & MF2_WINDTHRUST) && !(thing->flags & MF_NOCLIP);
		if (mbfMonsters)
		{
			affected = affected || thing->IsSentient() || (thing->flags & MF_SHOOTABLE);
			if (thing->player != nullptr && (thing->flags & MF_NOGRAVITY))
				affected = false;
		}
		if (!affected)
			continue;

		const DVector2 d = thing->PosRelative(source).XY() - source->pos.XY();
		// The force falls off linearly. Magnitude 100 at distance 64 gives (100 - 32) / 256 =
		// 0.265625, and it reaches zero at twice the magnitude, which is the search radius.
		const double speed = (m_Magnitude - d.Length() / 2) / 256;
		if (speed <= 0)
			continue;
		if (!P_CheckSight(thing, source, SIGHT_IGNOREINVISIBLE))
			continue;
		// This is the direction from the source to the thing; a puller turns it around.
		double degrees = std::atan2(d.Y, d.X) * (180.0 / PI);
		if (pull)
			degrees += 180;
		const DAngle angle(degrees);
		thing->Vel.X += angle.Cos() * speed;
		thing->Vel.Y += angle.Sin() * speed;
	}
}

void DPusher::PushSectorActors(sector_t *sector)
{
	sector_t *heightsec = sector->GetHeightSec();
	for (msecnode_t *node = sector->touching_thinglist; node != nullptr; node = node->ownernext)
	{
		AActor *thing = node->thing;
		if (!(thing->flags2 & MF2_WINDTHRUST) || (thing->flags & MF_NOCLIP))
			continue;
		const DVector2 pos = thing->PosRelative(sector).XY();
		double share; // of the full push: 1, a half, or none
		if (m_Type == p_wind)
		{
			if (heightsec != nullptr)
			{
				// Wind blows over the water surface; under it only a body
				// whose eyes are still above feels it, and half.
				const double surface = heightsec->floorplane.ZatPoint(pos.X, pos.Y);
				if (thing->pos.Z > surface)
					share = 1;
				else if (thing->player != nullptr && thing->player->viewz < surface)
					share = 0;
				else
					share = 0.5;
			}
			else
			{
				// Without a height sector, a thing in the air gets the full push and a thing on
				// its floor gets half.
				share = thing->pos.Z > thing->floorz ? 1 : 0.5;
			}
		}
		else
		{
			// A current carries only what is in it, down at the floor.
			const sector_t *floorSector = heightsec != nullptr ? heightsec : sector;
			// With a height sector this height is the surface, so only things at or below it are
			// carried.
			share = thing->pos.Z > floorSector->floorplane.ZatPoint(pos.X, pos.Y) ? 0 : 1;
		}
		if (share == 0)
			continue;
		// A vector of (256, 0) adds 2 per tick, or 1 at half share.
		const DVector2 push = share == 1 ? m_PushVec / 128 : m_PushVec * 0.5 / 128;
		thing->Vel.X += push.X;
		thing->Vel.Y += push.Y;
	}
}

AActor *P_GetPushThing(int s)
{
	sector_t *sector = PusherSectorAt(s);
	if (sector == nullptr)
		return nullptr;
	// This is the first match in thing-list order, not the one with any particular ID.
	for (AActor *thing = sector->thinglist; thing != nullptr; thing = thing->snext)
	{
		if (IsPushThing(thing))
			return thing;
	}
	return nullptr;
}

void P_SpawnPushers()
{
	for (line_t &line : level.lines)
	{
		// A nonzero fourth argument makes the pusher take its vector from this line's deltas.
		const line_t *pushLine = line.args[3] != 0 ? &line : nullptr;
		switch (line.special)
		{
		case Sector_SetWind:
		case Sector_SetCurrent: {
			const DPusher::EPusher type = line.special == Sector_SetWind ? DPusher::p_wind : DPusher::p_current;
			FSectorTagIterator it(line.args[0]);
			for (int s; (s = it.Next()) >= 0;)
				new DPusher(type, pushLine, line.args[1], line.args[2], nullptr, s);
			// Once its pushers exist, the line no longer carries this special.
			line.special = 0;
			break;
		}
		case PointPush_SetForce:
			if (line.args[0] != 0)
			{
				FSectorTagIterator it(line.args[0]);
				for (int s; (s = it.Next()) >= 0;)
				{
					// Only the sector's first push thing counts, even when a
					// later one carries the asked ID.
					AActor *thing = P_GetPushThing(s);
					if (thing != nullptr && (line.args[1] == 0 || thing->tid == line.args[1]))
						new DPusher(DPusher::p_push, pushLine, line.args[2], 0, thing, s);
				}
			}
			else if (line.args[1] != 0)
			{
				// The hash buckets hold things by the low 7 bits of the ID, so each ID is checked
				// again.
				for (AActor *thing = AActor::TIDHash[uint32_t(line.args[1]) & 127]; thing != nullptr;
				     thing = thing->tidnext)
				{
					if (thing->tid == line.args[1] && IsPushThing(thing) && thing->Sector != nullptr)
						new DPusher(DPusher::p_push, pushLine, line.args[2], 0, thing, thing->Sector->sectornum);
				}
			}
			line.special = 0;
			break;
		default:
			break;
		}
	}
}

void AdjustPusher(int tag, int magnitude, int angle, bool wind)
{
	const DPusher::EPusher type = wind ? DPusher::p_wind : DPusher::p_current;
	TArray<int> adjusted;
	FThinkerIterator it(RUNTIME_CLASS(DPusher), 128);
	for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
	{
		auto *pusher = static_cast<DPusher *>(thinker);
		// Each matching pusher is retuned and its sector noted, so the loop below gives no second
		// pusher of this type to that sector.
		const int s = pusher->CheckForSectorMatch(type, tag);
		if (s < 0)
			continue;
		pusher->ChangeValues(magnitude, angle);
		adjusted.Push(s);
	}
	// Tagged sectors with no pusher of this type get a new one, built from the angle.
	FSectorTagIterator sectors(tag);
	for (int s; (s = sectors.Next()) >= 0;)
	{
		bool found = false;
		for (int done : adjusted)
			found = found || done == s;
		if (!found)
			new DPusher(type, nullptr, magnitude, angle, nullptr, s);
	}
}
