// Vertical fit among actors: whether an actor's height range is free of
// others where it stands, and what it would stand on after a tic of
// vertical movement.

#include <cmath>

#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "scripting/vm/vm.h"

namespace
{

// The actors that never stand in the way of the tester, by their flags and
// places alone.
bool Ignores(AActor *actor, AActor *thing, const DVector3 &checkpos)
{
	const double blockdist = thing->radius + actor->radius;
	if (std::fabs(thing->pos.X - checkpos.X) >= blockdist || std::fabs(thing->pos.Y - checkpos.Y) >= blockdist)
		return true;
	if ((actor->flags2 | thing->flags2) & MF2_THRUACTORS)
		return true;
	if ((actor->flags6 & MF6_THRUSPECIES) && thing->GetSpecies() == actor->GetSpecies())
		return true;
	if (!(thing->flags & MF_SOLID) || (thing->flags & (MF_SPECIAL | MF_NOCLIP)))
		return true;
	if ((thing->flags & MF_CORPSE) && !(actor->flags & MF_ICECORPSE))
		return true;
	// A pickup rests on bridges and passes everything else.
	if (!(thing->flags4 & MF4_ACTLIKEBRIDGE) && (actor->flags & MF_SPECIAL))
		return true;
	if (thing == actor)
		return true;
	if ((actor->flags & MF_MISSILE) && thing == actor->target)
		return true;
	// Exact contact from above or below does not overlap: an actor
	// standing exactly on another's top is not in its way.
	return actor->pos.Z >= Top(thing) || thing->pos.Z >= Top(actor);
}

} // namespace

bool P_TestMobjZ(AActor *actor, bool quick, AActor **pOnmobj)
{
	AActor *onmobj = nullptr;
	if (!(actor->flags & MF_NOCLIP))
	{
		FPortalGroupArray check;
		FMultiBlockThingsIterator it(check, actor, -1, true);
		FMultiBlockThingsIterator::CheckResult cres;
		while (it.Next(&cres))
		{
			AActor *thing = cres.thing;
			if (Ignores(actor, thing, cres.Position))
				continue;
			if (!quick && onmobj != nullptr && Top(thing) < Top(onmobj))
				continue;
			if (!P_CanCollideWith(actor, thing))
				continue;
			onmobj = thing;
			if (quick)
				break;
		}
	}
	if (pOnmobj != nullptr)
		*pOnmobj = onmobj;
	return onmobj == nullptr;
}

void P_FakeZMovement(AActor *mo)
{
	mo->pos.Z += mo->Vel.Z;
	AActor *target = mo->target;
	if ((mo->flags & MF_FLOAT) && target != nullptr && !(mo->flags & (MF_SKULLFLY | MF_INFLOAT)))
	{
		const double dist = mo->Distance2D(target);
		const double delta = target->pos.Z + target->Height / 2 - mo->pos.Z;
		if (delta < 0 && dist < -(delta * 3))
			mo->pos.Z -= mo->FloatSpeed;
		else if (delta > 0 && dist < delta * 3)
			mo->pos.Z += mo->FloatSpeed;
	}
	player_t *player = mo->player;
	if (player != nullptr && (mo->flags & MF_NOGRAVITY) && mo->pos.Z > mo->floorz &&
	    !(player->mo == mo && (player->cheats & CHEAT_NOCLIP2)))
		mo->pos.Z += DAngle(level.maptime * 4.5).Sin();
	if (mo->pos.Z < mo->floorz)
		mo->pos.Z = mo->floorz;
	if (Top(mo) > mo->ceilingz)
		mo->pos.Z = mo->ceilingz - mo->Height;
}

AActor *P_CheckOnmobj(AActor *thing)
{
	const double oldz = thing->pos.Z;
	P_FakeZMovement(thing);
	AActor *onmobj = nullptr;
	const bool good = P_TestMobjZ(thing, false, &onmobj);
	thing->pos.Z = oldz;
	return good ? nullptr : onmobj;
}

namespace
{

// TestMobjZ(bool quick = false): the bool and the actor found.
int AActor_TestMobjZ(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const bool quick = VMReadInt(params, defaults, numparams, 1) != 0;
	AActor *on = nullptr;
	const bool result = P_TestMobjZ(self, quick, &on);
	if (numret > 0)
		ret[0].SetInt(result);
	if (numret > 1)
		ret[1].SetObject(on);
	return numret < 2 ? numret : 2;
}

VMNativeFunction *AActor_TestMobjZ_VMPtr;
const AFuncDesc AActor_TestMobjZ_Desc = {"AActor", "TestMobjZ", AActor_TestMobjZ, &AActor_TestMobjZ_VMPtr};

} // namespace

AREG_RECORD(AActor_TestMobjZ_Desc);
