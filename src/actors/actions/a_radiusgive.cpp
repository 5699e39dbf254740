// Giving an item to every qualifying actor around the caller.

#include <cmath>

#include "actors/actions/a_family.h"
#include "actors/actions/a_inventory.h"
#include "actors/actions/actionargs.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"

namespace
{

enum ERadiusGiveFlags
{
	RGF_GIVESELF = 0x1,
	RGF_PLAYERS = 0x2,
	RGF_MONSTERS = 0x4,
	RGF_OBJECTS = 0x8,
	RGF_VOODOO = 0x10,
	RGF_CORPSES = 0x20,
	RGF_NOTARGET = 0x40,
	RGF_NOTRACER = 0x80,
	RGF_NOMASTER = 0x100,
	RGF_CUBE = 0x200,
	RGF_NOSIGHT = 0x400,
	RGF_MISSILES = 0x800,
	RGF_INCLUSIVE = 0x1000,
	RGF_ITEMS = 0x2000,
	RGF_KILLED = 0x4000,
	RGF_EXFILTER = 0x8000,
	RGF_EXSPECIES = 0x10000,
	RGF_EITHER = 0x20000,

	RGF_MASK = RGF_GIVESELF | RGF_PLAYERS | RGF_MONSTERS | RGF_OBJECTS | RGF_VOODOO | RGF_CORPSES | RGF_MISSILES |
	    RGF_ITEMS | RGF_KILLED,
	RGF_LIVING = RGF_PLAYERS | RGF_MONSTERS | RGF_OBJECTS | RGF_VOODOO,
};

// The sight flags the line-of-sight test is asked with.
constexpr int RADIUSGIVE_SIGHT_FLAGS = 9;

struct FRadiusGive
{
	AActor *Self;
	PClassActor *Item;
	double Distance;
	int Flags;
	int Amount;
	PClassActor *Filter;
	FName Species;
	double MinDistance;

	// Whether the actor is of a kind the flags name; the caller is not asked.
	bool IsWantedKind(AActor *thing) const
	{
		if (thing->flags & MF_MISSILE)
			return (Flags & RGF_MISSILES) != 0;
		if ((Flags & RGF_ITEMS) && thing->IsKindOf(RUNTIME_CLASS(AInventory)))
			return true;
		if ((Flags & RGF_CORPSES) && (thing->flags & MF_CORPSE))
			return true;
		if ((Flags & RGF_KILLED) && (thing->flags6 & MF6_KILLED))
			return true;
		if (!(Flags & RGF_LIVING) || thing->health <= 0)
			return false;
		if (thing->player == nullptr)
		{
			const bool monster = (thing->flags3 & MF3_ISMONSTER) != 0;
			if (monster)
				return (Flags & RGF_MONSTERS) != 0;
			return (Flags & RGF_OBJECTS) && ((thing->flags & MF_SHOOTABLE) || (thing->flags6 & MF6_VULNERABLE));
		}
		// A player's other actors are its voodoo dolls.
		const bool current = thing->player->mo == thing;
		if (Flags & RGF_PLAYERS)
			return current || (Flags & RGF_VOODOO);
		return (Flags & RGF_VOODOO) && !current;
	}

	// Whether the caller's links leave the actor out.
	bool IsExcluded(AActor *thing) const
	{
		if (!(Flags & (RGF_NOTARGET | RGF_NOTRACER | RGF_NOMASTER)))
			return false;
		const bool target = (Flags & RGF_NOTARGET) && thing == Self->target;
		const bool master = (Flags & RGF_NOMASTER) && thing == Self->master;
		const bool tracer = (Flags & RGF_NOTRACER) && thing == Self->tracer;
		if (Flags & RGF_INCLUSIVE)
			return target && master && tracer;
		return target || master || tracer;
	}

	// The actor's middle against the caller's feet.
	bool IsInRange(AActor *thing) const
	{
		const DVector3 at = thing->PosRelative(Self);
		const double dx = at.X - Self->pos.X;
		const double dy = at.Y - Self->pos.Y;
		const double dz = at.Z + thing->Height / 2 - Self->pos.Z;
		if (Flags & RGF_CUBE)
		{
			const double ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
			if (ax > Distance || ay > Distance || az > Distance)
				return false;
			return MinDistance == 0 || !(MinDistance > ax && MinDistance > ay && MinDistance > az);
		}
		const double lengthsq = dx * dx + dy * dy + dz * dz;
		if (lengthsq > Distance * Distance)
			return false;
		return MinDistance == 0 || lengthsq >= MinDistance * MinDistance;
	}

	bool Qualifies(AActor *thing) const
	{
		if (thing == Self)
		{
			if (!(Flags & RGF_GIVESELF))
				return false;
		}
		else if (!IsWantedKind(thing) ||
		         !PassesFamilyFilter(thing, Filter, Species, RGF_EXFILTER, RGF_EXSPECIES, RGF_EITHER, Flags) ||
		         IsExcluded(thing))
		{
			return false;
		}
		if (!IsInRange(thing))
			return false;
		return (Flags & RGF_NOSIGHT) || P_CheckSight(thing, Self, RADIUSGIVE_SIGHT_FLAGS);
	}

	// One item for the actor; whether it took it.
	bool Give(AActor *thing) const
	{
		AInventory *item = SpawnGivenItem(Item, Amount);
		return item != nullptr && OfferItem(item, thing);
	}
};

// Calls visit on each candidate until it answers false: every actor in
// thinker order, or those of the blockmap cells around the caller.
template<class Visit>
void ForEachCandidate(const FRadiusGive &give, Visit visit)
{
	if (give.Flags & RGF_MISSILES)
	{
		FThinkerIterator it(RUNTIME_CLASS(AActor), MAX_STATNUM + 1);
		while (DThinker *thinker = it.Next())
		{
			if (!visit(static_cast<AActor *>(thinker)))
				return;
		}
		return;
	}
	AActor *self = give.Self;
	const double centerz = self->pos.Z + self->Height / 2;
	FPortalGroupArray check(FPortalGroupArray::CollectFull3D);
	FMultiBlockThingsIterator it(check, self->pos.X, self->pos.Y, centerz - give.Distance, 2 * give.Distance,
	    give.Distance, false, self->Sector);
	FMultiBlockThingsIterator::CheckResult cres;
	while (it.Next(&cres))
	{
		if (!visit(cres.thing))
			return;
	}
}

} // namespace

// A_RadiusGive(class item, double distance, int flags, int amount, class filter, name species,
// double mindist, int limit) → int
int AActor_A_RadiusGive(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FActionArgs args = METHOD_ARGS;
	FRadiusGive give = {ActionSelf(params), args.Class(0), args.Float(1), args.Int(2), args.Int(3), args.Class(4),
	    args.Name(5), args.Float(6)};
	const int limit = args.Int(7);
	if (give.Item == nullptr || !(give.Flags & RGF_MASK) || give.Distance <= 0 || give.MinDistance >= give.Distance)
		return ActionReturnInt(rets, numrets, 0);
	// Only 0 asks for the default; a negative amount is passed on as it is.
	if (give.Amount == 0)
		give.Amount = 1;

	int given = 0;
	ForEachCandidate(give, [&](AActor *thing) {
		if (limit > 0 && given >= limit)
			return false;
		if (give.Qualifies(thing) && give.Give(thing))
			given++;
		return true;
	});
	return ActionReturnInt(rets, numrets, given);
}

REGISTER_ACTION_NATIVE(AActor, A_RadiusGive);
