// Teleports of many actors at once: everything with a thing ID to a
// destination, and groups moved so that they keep their places around a
// source spot when they reach the destination spot.

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_teleport.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"

namespace
{

bool GroupTeleportIsKind(const AActor *actor, const char *className)
{
	// The class is looked up by name on every call; an unknown name matches no actor.
	PClass *cls = PClass::FindClass(FName(className));
	return cls != nullptr && actor->IsKindOf(cls);
}

bool GroupTeleportPredicting(const AActor *thing)
{
	return thing->player != nullptr && (thing->player->cheats & CHEAT_PREDICTING);
}

// Tid 0 finds nothing; otherwise the first actor in the hash chain with the tid and, when a class
// is named, of that class.
AActor *GroupTeleportFirstWithTid(int tid, const char *className)
{
	if (tid == 0)
		return nullptr;
	for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
	{
		if (actor->tid == tid && (className == nullptr || GroupTeleportIsKind(actor, className)))
			return actor;
	}
	return nullptr;
}

// One member of a group keeps its offset from the source, turned by the
// difference of the two spots' yaws, around the destination.
bool DoGroupForOne(AActor *victim, AActor *source, AActor *dest, bool floorz, bool fog)
{
	// Example: source yaw 0, destination yaw 90, a victim 16 east of the source lands 16 north of
	// the destination.
	const DAngle turn = dest->angle - source->angle;
	const double s = turn.Sin(), c = turn.Cos();
	const DVector2 off = victim->pos.XY() - source->pos.XY();
	const DVector2 newp = dest->pos.XY() + DVector2(off.X * c - off.Y * s, off.X * s + off.Y * c);
	// Off the floor the victim keeps its height relative to the spots: z 10 at a source at 0 with
	// a destination at 64 gives 74.
	const double z = floorz ? TELEPORT_ONFLOORZ : victim->pos.Z + dest->pos.Z - source->pos.Z;
	DAngle angle(0.);
	// Without fog TELEPORT_KEEPANGLE also keeps the victim's velocity; with fog non-missiles are
	// stopped.
	const bool moved = P_Teleport(victim, DVector3(newp, z), angle,
	    fog ? (TELEPORT_DESTFOG | TELEPORT_SOURCEFOG) : TELEPORT_KEEPANGLE);
	// The turn applies whether or not the move succeeded.
	victim->angle = (victim->angle + dest->angle - source->angle).Normalized360();
	return moved;
}

} // namespace

bool EV_TeleportOther(int tid, int destTid, bool fog)
{
	// A zero tid on either side teleports nothing.
	if (tid == 0 || destTid == 0)
		return false;
	bool didSomething = false;
	for (AActor *actor = AActor::TIDHash[tid & 127], *next; actor != nullptr; actor = next)
	{
		next = actor->tidnext;
		if (actor->tid != tid || (actor->flags2 & MF2_NOTELEPORT))
			continue;
		const bool predicting = GroupTeleportPredicting(actor);
		// The destination is chosen for each actor separately, so with several spots the actors
		// may scatter among them.
		AActor *dest = P_SelectTeleDest(destTid, 0, predicting);
		if (dest == nullptr)
			continue;
		// A TeleportDest2 keeps its own z; other spots land the actor on the floor.
		const double z = GroupTeleportIsKind(dest, "TeleportDest2") ? dest->pos.Z : TELEPORT_ONFLOORZ;
		const double badAngle = ((i_compatflags2 & COMPATF2_BADANGLES) && actor->player != nullptr) ? 0.01 : 0.;
		DAngle angle = dest->angle + DAngle(badAngle);
		if (P_Teleport(actor, DVector3(dest->pos.X, dest->pos.Y, z), angle,
		        fog ? (TELEPORT_DESTFOG | TELEPORT_SOURCEFOG) : TELEPORT_KEEPANGLE))
		{
			didSomething = true;
			if (actor->player != nullptr && actor->player->mo == actor && !predicting)
				actor->player->mo->PlayIdle();
		}
	}
	// True when at least one actor moved.
	return didSomething;
}

bool EV_TeleportGroup(int groupTid, AActor *thing, int sourceTid, int destTid, bool moveSource, bool fog)
{
	AActor *source = GroupTeleportFirstWithTid(sourceTid, nullptr);
	// Without a source spot, the group is sent by EV_TeleportOther and thing is ignored.
	if (source == nullptr)
		return EV_TeleportOther(groupTid, destTid, fog);
	// The destination must be a TeleportDest or a subclass of it.
	AActor *dest = GroupTeleportFirstWithTid(destTid, "TeleportDest");
	if (dest == nullptr)
		return false;
	const bool floorz = !GroupTeleportIsKind(dest, "TeleportDest2");

	bool didSomething = false;
	// Group tid 0 moves only the activating thing.
	if (groupTid == 0)
	{
		if (thing == nullptr)
			return false;
		didSomething = DoGroupForOne(thing, source, dest, floorz, fog);
	}
	else
	{
		for (AActor *actor = AActor::TIDHash[groupTid & 127], *next; actor != nullptr; actor = next)
		{
			next = actor->tidnext;
			if (actor->tid == groupTid)
				didSomething |= DoGroupForOne(actor, source, dest, floorz, fog);
		}
	}

	// The source spot follows only when something moved, landing on the destination and taking its
	// yaw.
	if (moveSource && didSomething)
	{
		DAngle angle(0.);
		P_Teleport(source, DVector3(dest->pos.X, dest->pos.Y, floorz ? TELEPORT_ONFLOORZ : dest->pos.Z), angle,
		    TELEPORT_KEEPANGLE);
		source->angle = dest->angle;
	}
	return didSomething;
}

bool EV_TeleportSector(int tag, int sourceTid, int destTid, bool fog, int groupTid)
{
	AActor *source = GroupTeleportFirstWithTid(sourceTid, nullptr);
	if (source == nullptr)
		return false;
	AActor *dest = GroupTeleportFirstWithTid(destTid, "TeleportDest");
	if (dest == nullptr)
		return false;
	const bool floorz = !GroupTeleportIsKind(dest, "TeleportDest2");

	bool didSomething = false;
	// Tag 0 walks every sector that has no tags at all.
	FSectorTagIterator it(tag);
	for (int secnum = it.Next(); secnum >= 0; secnum = it.Next())
	{
		// A moved actor leaves the list, so the next link is taken first.
		for (msecnode_t *node = level.sectors[secnum].touching_thinglist, *next; node != nullptr; node = next)
		{
			next = node->ownernext;
			AActor *actor = node->thing;
			// Group tid 0 moves every actor touching the sector; nodes without a thing are
			// skipped.
			if (actor != nullptr && (groupTid == 0 || actor->tid == groupTid))
				didSomething |= DoGroupForOne(actor, source, dest, floorz, fog);
		}
	}
	return didSomething;
}
