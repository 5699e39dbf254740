// Thing specials that act on existing actors: moving one onto a spot,
// damaging or healing those with a thing ID, and setting velocities.

#include "combat/p_interaction.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "swrenderer/view/r_pastviewer.h"

namespace
{

AActor *FirstThingWithTid(int tid)
{
	for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
	{
		if (actor->tid == tid)
			return actor;
	}
	return nullptr;
}

AActor *NextThingWithTid(AActor *after, int tid)
{
	for (AActor *actor = after->tidnext; actor != nullptr; actor = actor->tidnext)
	{
		if (actor->tid == tid)
			return actor;
	}
	return nullptr;
}

} // namespace

bool P_MoveThing(AActor *source, const DVector3 &pos, bool fog)
{
	const DVector3 old = source->pos;
	source->SetOrigin(pos, true);
	if (!P_TestMobjLocation(source))
	{
		source->SetOrigin(old, true);
		return false;
	}
	if (fog)
	{
		P_SpawnTeleportFog(source, pos, false, true);
		P_SpawnTeleportFog(source, old, true, true);
	}
	// A move of this kind is a jump: nothing is drawn between the places.
	source->Prev = source->pos;
	source->PrevAngles = DRotator{source->pitch, source->angle, source->roll};
	source->PrevPortalGroup = source->Sector->PortalGroup;
	if (players[consoleplayer].camera == source)
		R_ResetViewInterpolation();
	return true;
}

bool P_Thing_Move(int tid, AActor *source, int mapspot, bool fog)
{
	if (mapspot == 0)
		return false;
	if (tid != 0)
		source = FirstThingWithTid(tid);
	AActor *target = FirstThingWithTid(mapspot);
	if (source == nullptr || target == nullptr)
		return false;
	return P_MoveThing(source, target->pos, fog);
}

int P_Thing_Damage(int tid, AActor *whofor0, int amount, FName type)
{
	int count = 0;
	AActor *actor = tid == 0 ? whofor0 : FirstThingWithTid(tid);
	while (actor != nullptr)
	{
		// Found before the damage, which may take this one out of the chain.
		AActor *next = tid == 0 ? nullptr : NextThingWithTid(actor, tid);
		if (actor->flags & MF_SHOOTABLE)
		{
			if (amount > 0)
				P_DamageMobj(actor, nullptr, whofor0, amount, type);
			else if (actor->health < actor->SpawnHealth())
			{
				actor->health = std::min(actor->health - amount, actor->SpawnHealth());
				if (actor->player != nullptr)
					actor->player->health = actor->health;
			}
			count++;
		}
		actor = next;
	}
	return count;
}

void P_Thing_SetVelocity(AActor *actor, const DVector3 &vec, bool add, bool setbob)
{
	if (actor == nullptr)
		return;
	if (!add)
	{
		actor->Vel = DVector3(0., 0., 0.);
		if (actor->player != nullptr)
			actor->player->Vel = DVector2(0., 0.);
	}
	actor->Vel += vec;
	if (setbob && actor->player != nullptr)
		actor->player->Vel += vec.XY();
}
