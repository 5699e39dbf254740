// Thing specials that look around or jump: counting actors of a class near
// one, and warping an actor to a place relative to another.

#include <tuple>
#include <utility>

#include "actors/actorptrselect.h"
#include "combat/p_sight.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_things.h"
#include "mapspecials/portal.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

namespace
{

// Whether the actor counts for the proximity walk from ref; d gets the
// horizontal distance.
bool ProximityMatches(AActor *ref, AActor *mo, PClass *cls, double distance, int flags, double &d)
{
	// The reference itself and any actor flagged MF_UNMORPHED never count.
	if (mo == ref || (mo->flags & MF_UNMORPHED))
		return false;
	// With NEAR_SUBCLASSES any class derived from cls matches; otherwise only cls exactly.
	if ((flags & NEAR_SUBCLASSES) ? !mo->IsKindOf(cls) : mo->GetClass() != cls)
		return false;
	d = ref->Distance2D(mo);
	// The limit is exclusive: a match at exactly distance is rejected, as is a NaN distance.
	if (!(d < distance))
		return false;
	if (!(flags & NEAR_FLAT))
	{
		// The vertical test measures the gap between the two bodies, not their origins. For
		// example, ref at Z 100 and mo at Z 0 with height 56 leave a gap of 44, which passes for a
		// distance of 50. Overlapping bodies give a negative gap and always pass.
		if (ref->pos.Z > mo->pos.Z ? !(ref->pos.Z - (mo->pos.Z + mo->Height) < distance)
		                           : !(mo->pos.Z - (ref->pos.Z + ref->Height) < distance))
			return false;
	}
	if ((flags & NEAR_NEEDSIGHT) && !P_CheckSight(mo, ref, SIGHT_IGNOREINVISIBLE | SIGHT_IGNOREFAKEFLOORS))
		return false;
	// Killed actors count only with NEAR_ALSODEAD or NEAR_ONLYDEAD. Living ones are rejected only
	// by NEAR_ONLYDEAD.
	if (mo->flags6 & MF6_KILLED)
		return (flags & (NEAR_ALSODEAD | NEAR_ONLYDEAD)) != 0;
	return !(flags & NEAR_ONLYDEAD);
}

} // namespace

int P_Thing_CheckProximity(AActor *self, PClass *classname, double distance, int count, int flags, int ptr,
    bool counting)
{
	AActor *ref = self != nullptr ? COPY_AAPTR(self, ptr) : nullptr;
	// A null self, a null class, or a distance that is not positive (including NaN) gives 0 before
	// any search.
	if (ref == nullptr || classname == nullptr || !(distance > 0))
		return 0;

	// closest starts at distance, so the first match always beats it, since every match has d
	// below distance.
	double closest = distance, farthest = 0;
	AActor *chosen = nullptr;
	int counter = 0;
	bool result = false;
	const bool changesPointer = (flags & (NEAR_TOTARGET | NEAR_TOMASTER | NEAR_TOTRACER)) != 0;
	const bool preference = (flags & (NEAR_PICKCLOSEST | NEAR_PICKFARTHEST)) != 0;

	FThinkerIterator it(RUNTIME_CLASS(AActor));
	for (DThinker *th = it.Next(); th != nullptr; th = it.Next())
	{
		auto *mo = static_cast<AActor *>(th);
		double d = 0;
		if (!ProximityMatches(ref, mo, classname, distance, flags, d))
			continue;
		// With neither pick flag, the first match found is the one chosen.
		if (changesPointer)
		{
			if ((flags & NEAR_PICKCLOSEST) && d < closest)
			{
				chosen = mo;
				closest = d;
			}
			else if ((flags & NEAR_PICKFARTHEST) && d > farthest)
			{
				chosen = mo;
				farthest = d;
			}
			else if (chosen == nullptr)
				chosen = mo;
		}
		counter++;
		// Passing count decides the result at once. With count 2, the third match makes result
		// true unless NEAR_ATMOST or NEAR_EXACTLY is set. Counting mode never stops early.
		if (!counting && counter > count)
		{
			result = !(flags & (NEAR_ATMOST | NEAR_EXACTLY));
			// A preference looks at every match before it chooses.
			if (!changesPointer || !preference)
				break;
		}
	}

	if (changesPointer && chosen != nullptr)
	{
		// Any combination of the three pointer flags may be set, and each is given the same chosen
		// actor.
		AActor *owner = (flags & NEAR_ONREFERENCE) ? ref : self;
		if (flags & NEAR_TOTARGET)
			owner->target = chosen;
		if (flags & NEAR_TOMASTER)
			owner->master = chosen;
		if (flags & NEAR_TOTRACER)
			owner->tracer = chosen;
	}

	if (counting)
		return counter;
	// Exactly count matches always gives 1. Fewer gives 1 only for NEAR_ATMOST without
	// NEAR_EXACTLY; for example, 2 found against count 3.
	if (counter == count)
		return 1;
	if (counter < count)
		return (flags & NEAR_ATMOST) && !(flags & NEAR_EXACTLY) ? 1 : 0;
	return result ? 1 : 0;
}

bool P_Thing_Warp(AActor *caller, AActor *reference, double xofs, double yofs, double zofs, DAngle angle, int flags,
    double heightoffset, double radiusoffset, DAngle pitch)
{
	// The swap comes before the null check, so either argument may be null.
	if (flags & WARPTO_SWAPACTORS)
		std::swap(caller, reference);
	if (caller == nullptr || reference == nullptr)
		return false;
	const DVector3 old = caller->pos;
	const int oldgroup = caller->Sector->PortalGroup;

	// heightoffset is a fraction of the reference's height, and radiusoffset a multiple of its
	// radius, pushed along the final angle.
	zofs += reference->Height * heightoffset;
	if (!(flags & WARPTO_FIXEDANGLE))
		angle += (flags & WARPTO_CALLERANGLE) ? caller->angle : reference->angle;
	const double rad = radiusoffset * reference->radius;
	const double s = angle.Sin(), c = angle.Cos();

	if (flags & WARPTO_MAPCOORDS)
	{
		// Map coordinates take the offsets as absolute; only the radius push follows the angle.
		caller->SetOrigin(DVector3(xofs + rad * c, yofs + rad * s, zofs), true);
		if (flags & WARPTO_FLOORZ)
			caller->SetOrigin(DVector3(caller->pos.XY(), caller->floorz + zofs), true);
	}
	else
	{
		if (!(flags & WARPTO_FIXEDOFFSET))
			std::tie(xofs, yofs) = std::pair(xofs * c + yofs * s, xofs * s - yofs * c);
		const DVector2 to = P_GetOffsetPosition(reference->pos.X, reference->pos.Y, xofs + rad * c, yofs + rad * s);
		if (flags & WARPTO_FLOORZ)
		{
			// The first move takes floorz at the new XY, and the second sets the height relative
			// to that floor.
			caller->SetOrigin(DVector3(to, reference->pos.Z), true);
			caller->SetOrigin(DVector3(to, caller->floorz + zofs), true);
		}
		else
			caller->SetOrigin(DVector3(to, reference->pos.Z + zofs), true);
	}

	if (!(flags & WARPTO_NOTEST) && !P_TestMobjLocation(caller))
	{
		caller->SetOrigin(old, true);
		return false;
	}
	// A try only tests the place, then puts the caller back and reports success.
	if (flags & WARPTO_TRYONLY)
	{
		caller->SetOrigin(old, true);
		return true;
	}

	caller->angle = angle;
	if (flags & WARPTO_TAKEPITCH)
		caller->pitch = reference->pitch;
	if (pitch != DAngle(0.))
		caller->pitch += pitch;
	if (flags & WARPTO_TAKEVELOCITY)
		caller->Vel = reference->Vel;
	// Halting comes after taking velocity, so it wins when both flags are set.
	if (flags & WARPTO_HALT)
		caller->Vel = DVector3(0., 0., 0.);

	const int group = caller->Sector->PortalGroup;
	if (flags & WARPTO_SHIFTPREV)
	{
		const DVector2 into = Displacements.OffsetBetween(oldgroup, group);
		// Old is translated into the new group's coordinates. Prev then moves by the same amount
		// as the warp, which keeps the caller's own recent motion.
		caller->Prev += caller->pos - (old + DVector3(into, 0.));
		caller->PrevPortalGroup = group;
	}
	else if (flags & WARPTO_COPYPREV)
	{
		// The reference's last move, both ends seen from the caller's group.
		const DVector2 fromPrev = Displacements.OffsetBetween(reference->PrevPortalGroup, group);
		const DVector2 fromNow = Displacements.OffsetBetween(reference->Sector->PortalGroup, group);
		// The caller's offset from Prev to now becomes the same as the reference's.
		caller->Prev = caller->pos + (reference->Prev + DVector3(fromPrev, 0.)) - (reference->pos + DVector3(fromNow, 0.));
		caller->PrevPortalGroup = group;
	}
	else if (!(flags & WARPTO_KEEPPREV))
	{
		// Without a Prev flag, Prev is set to the new place, so nothing is drawn between the old
		// place and the new one.
		caller->Prev = caller->pos;
		caller->PrevAngles = DRotator{caller->pitch, caller->angle, caller->roll};
		caller->PrevPortalGroup = group;
	}

	// The bob offset is added after Prev is set.
	if ((flags & WARPTO_ADDBOB) && (reference->flags2 & MF2_FLOATBOB))
		caller->SetOrigin(caller->pos + DVector3(0., 0., reference->GetBobOffset()), true);
	// A normal move on the spot links it and lets it touch what is there.
	P_TryMove(caller, caller->pos.XY(), false);
	return true;
}
