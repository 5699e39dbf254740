// Explosions: every actor near the bomb spot that can see it is hurt by a
// share of the damage that falls with distance, bleeds and is pushed away;
// or, for a thrust-only blast, only pushed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "core/cmath.h"
#include "core/numconv.h"
#include "mapspecials/portal.h"
#include "objects/dobjgc.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blockiterators.h"

namespace
{

// How much of its own blast's thrust a source feels: 1 / splashfactor.
double selfthrustscale = 1.;

} // namespace

CUSTOM_CVAR(Float, splashfactor, 1.f, CVF_SERVERINFO)
{
	if (self <= 0.f)
		self = 1.f;
	else
		selfthrustscale = 1. / self;
}

namespace
{

struct Blast
{
	AActor *spot;
	AActor *source;
	int damage;
	int distance;
	FName mod;
	int flags;
	int fulldamagedistance;
};

bool IsTarget(const Blast &b, AActor *thing)
{
	if (!(thing->flags & MF_SHOOTABLE) && !(thing->flags6 & MF6_VULNERABLE))
		return false;
	if ((thing->flags3 & MF3_NORADIUSDMG) && !(b.spot->flags4 & MF4_FORCERADIUSDMG))
		return false;
	if (!(b.flags & RADIUS_HURT_SOURCE) && (thing == b.source || thing == b.spot))
		return false;
	// A player is hurt by every blast, friendly or not.
	if (b.source != nullptr && thing->player == nullptr)
	{
		if ((b.source->flags4 & MF4_DONTHARMCLASS) && thing->GetClass() == b.source->GetClass())
			return false;
		if ((b.source->flags6 & MF6_DONTHARMSPECIES) && thing->GetSpecies() == b.source->GetSpecies())
			return false;
	}
	return true;
}

// The targets in walk order, held so that one destroyed by an earlier
// target's damage reads as null when its turn comes.
std::vector<TGCPtr<AActor>> CollectTargets(const Blast &b)
{
	std::vector<TGCPtr<AActor>> targets;
	const double dist = b.distance;
	FPortalGroupArray grouplist(FPortalGroupArray::CollectFull3D);
	FMultiBlockThingsIterator it(grouplist, b.spot->pos.X, b.spot->pos.Y, b.spot->pos.Z - dist,
	    b.spot->Height + dist * 2, dist, false, b.spot->Sector);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		if (IsTarget(b, cres.thing))
			targets.emplace_back(cres.thing);
	}
	return targets;
}

// Pushes the target away from the spot by the untruncated points.
void Push(const Blast &b, AActor *thing, double points)
{
	if ((b.source != nullptr && (b.source->flags2 & MF2_NODAMAGETHRUST)) || (thing->flags7 & MF7_DONTTHRUST))
		return;
	// A massless actor would fly off at an infinite speed.
	if (thing->Mass == 0)
		return;
	double thrust = points * 0.5 / double(thing->Mass);
	double vz = (thing->pos.Z + thing->Height / 2 - b.spot->pos.Z) * thrust;
	if (thing == b.source)
	{
		thrust *= selfthrustscale;
		vz = (thing->pos.Z + thing->Height / 2 - b.spot->pos.Z) * thrust * 0.8;
	}
	else
	{
		vz *= 0.5;
	}
	const DAngle angle = b.spot->AngleTo(thing);
	thing->Vel.X += angle.Cos() * thrust;
	thing->Vel.Y += angle.Sin() * thrust;
	if (!(b.flags & RADIUS_NO_DAMAGE) || (b.flags & RADIUS_THRUST_Z))
		thing->Vel.Z += vz;
}

// The old blast: by the box distance in the plane, never pushing.
bool OldFormula(const Blast &b, AActor *thing)
{
	const DVector3 pos = thing->PosRelative(b.spot);
	double dist = std::max(std::abs(pos.X - b.spot->pos.X), std::abs(pos.Y - b.spot->pos.Y)) - thing->radius;
	if (dist < 0)
		dist = 0;
	if (dist >= b.distance || !P_CheckSight(thing, b.spot, 9))
		return false;
	int e = TruncToInt32(dist - b.fulldamagedistance);
	if (e < 0)
		e = 0;
	int damage = int(int64_t(b.damage) * (b.distance - e) / b.distance);
	damage = TruncToInt32(damage * double(splashfactor) * thing->RadiusDamageFactor);
	if (damage <= 0 && !(b.spot->flags7 & MF7_FORCEZERORADIUSDMG))
		return false;
	const int before = thing->health;
	const int newdam = P_DamageMobj(thing, b.spot, b.source, damage, b.mod, 0, DAngle(0.));
	const bool hurt = thing->health < before;
	if (!(b.spot->flags3 & MF3_BLOODLESSIMPACT) && !(thing->ObjFlags & ObjDestroyed))
		P_TraceBleed(newdam > 0 ? newdam : damage, thing, b.spot);
	return hurt;
}

// The distance the new blast falls off by: the box distance for an actor
// level with the spot, else the distance to its nearer end.
double NewDistance(const Blast &b, AActor *thing)
{
	const DVector3 pos = thing->PosRelative(b.spot);
	const double spotz = b.spot->pos.Z;
	const double boxradius = std::max(std::abs(pos.X - b.spot->pos.X), std::abs(pos.Y - b.spot->pos.Y));
	double len = boxradius - thing->radius;
	const double top = pos.Z + thing->Height;
	if (pos.Z > spotz || spotz >= top)
	{
		const double dz = pos.Z > spotz ? pos.Z - spotz : spotz - top;
		len = thing->radius < boxradius ? c_sqrt(len * len + dz * dz) : dz;
	}
	else if (len < 0)
	{
		len = 0;
	}
	return len;
}

bool NewFormula(const Blast &b, AActor *thing)
{
	const double len = NewDistance(b, thing);
	double points = b.damage * (1. - std::max(0., len - b.fulldamagedistance) / (b.distance - b.fulldamagedistance));
	if (thing == b.source)
		points *= double(splashfactor);
	points *= thing->RadiusDamageFactor;
	const int damage = TruncToInt32(points);
	const int64_t product = int64_t(b.damage) * damage;
	if (!(product > 0 || (product == 0 && (b.spot->flags7 & MF7_FORCEZERORADIUSDMG))))
		return false;
	if (!P_CheckSight(thing, b.spot, 9))
		return false;

	if (b.flags & RADIUS_NO_DAMAGE)
	{
		if (thing->player == nullptr && !(b.flags & RADIUS_NO_IMPACT) && !(thing->flags7 & MF7_DONTTHRUST))
			thing->flags2 |= MF2_BLASTED;
		if (!(thing->flags & MF_ICECORPSE))
			Push(b, thing, points);
		return false;
	}
	const int dealt = std::abs(damage);
	const int before = thing->health;
	const int newdam = P_DamageMobj(thing, b.spot, b.source, dealt, b.mod, 0, DAngle(0.));
	const bool hurt = thing->health < before;
	// A death inside the damage may have taken the target away.
	if (!(thing->ObjFlags & ObjDestroyed) && !(thing->flags & MF_ICECORPSE))
	{
		if (!(b.spot->flags3 & MF3_BLOODLESSIMPACT))
			P_TraceBleed(newdam > 0 ? newdam : dealt, thing, b.spot);
		if (!(b.spot->flags2 & MF2_NODAMAGETHRUST))
			Push(b, thing, points);
	}
	return hurt;
}

} // namespace

int P_RadiusAttack(AActor *spot, AActor *source, int damage, int distance, FName damageType, int flags,
    int fulldamagedistance)
{
	if (distance < 1)
		return 0;
	fulldamagedistance = std::clamp(fulldamagedistance, 0, distance - 1);
	if (flags & RADIUS_SOURCE_IS_SPOT)
		source = spot;
	const Blast b{spot, source, damage, distance, damageType, flags, fulldamagedistance};

	int count = 0;
	for (TGCPtr<AActor> &target : CollectTargets(b))
	{
		AActor *thing = target.Get();
		// Destroyed by the damage of a target before it.
		if (thing == nullptr)
			continue;
		const bool old = !(flags & RADIUS_NO_DAMAGE) && ((thing->flags5 & MF5_OLDRADIUSDMG) ||
		                                                 (spot->flags5 & MF5_OLDRADIUSDMG));
		if (old ? OldFormula(b, thing) : NewFormula(b, thing))
			count++;
	}
	return count;
}
