// Landing on a floor: touchy things go off, and the floor under the actor
// may splash.

#include "playsim/p_zmovement.h"

#include "combat/p_interaction.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/actor.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"
#include "scripting/vm/vm.h"

namespace
{

constexpr double TOUCHY_LANDING = -5;

// A touchy thing that is armed, or alive and awake.
bool Primed(const AActor *thing)
{
	return (thing->flags6 & MF6_TOUCHY) && ((thing->flags6 & MF6_ARMED) || thing->IsSentient());
}

} // namespace

bool P_HitFloor(AActor *thing)
{
	if (Primed(thing) && thing->Vel.Z < TOUCHY_LANDING)
	{
		thing->flags6 &= ~MF6_ARMED;
		P_DamageMobj(thing, nullptr, nullptr, thing->health, NAME_Crush, HURT_UNSTOPPABLE);
		return false;
	}

	for (msecnode_t *node = thing->touchingSectors; node != nullptr; node = node->thingnext)
	{
		sector_t *sec = node->owner;
		const DVector3 pos = thing->PosRelative(sec);
		if (thing->pos.Z == sec->floorplane.ZatPoint(pos.X, pos.Y))
		{
			// The water of a height-transfer sector splashes where its
			// surface is crossed, not on the floor below.
			if (sec->GetHeightSec() != nullptr)
				return false;
			return P_HitWater(thing, sec, pos);
		}
		if (sec->e == nullptr)
			continue;
		for (F3DFloor *rover : sec->e->XFloor.ffloors)
		{
			if (!(rover->flags & F3D_EXISTS) || !(rover->flags & (F3D_SOLID | F3D_LIQUID)))
				continue;
			if (rover->top.plane->ZatPoint(pos.X, pos.Y) != thing->pos.Z)
				continue;
			if (thing->player != nullptr && (thing->player->cheats & CHEAT_PREDICTING))
				return false;
			return P_HitWater(thing, sec, pos);
		}
	}
	return false;
}

namespace
{

// bool HitFloor()
int AActor_HitFloor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self");
	const bool result = P_HitFloor(self);
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

VMNativeFunction *AActor_HitFloor_VMPtr;
const AFuncDesc AActor_HitFloor_Desc = {"AActor", "HitFloor", AActor_HitFloor, &AActor_HitFloor_VMPtr};

} // namespace

AREG_RECORD(AActor_HitFloor_Desc);
