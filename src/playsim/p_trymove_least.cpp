// The least versions of the movement checks: each records its call and
// answers from MoveStandIn, until the position check and the move code exist.

#include "playsim/p_map.h"

#include "playsim/actor.h"
#include "playsim/standinlog.h"

FMoveStandIn MoveStandIn;

namespace
{

// A failed test says what blocked, as the real check leaves it.
bool Blocked(AActor *thing, bool fits)
{
	thing->BlockingMobj = fits ? nullptr : MoveStandIn.BlockingMobj;
	thing->BlockingLine = fits ? nullptr : MoveStandIn.BlockingLine;
	return fits;
}

} // namespace

bool P_TryMove(AActor *thing, const DVector2 &pos, int dropoff, const secplane_t *onfloor, bool missilecheck)
{
	StandInLog.Record("P_TryMove", thing, pos.X, pos.Y, dropoff, onfloor != nullptr, missilecheck);
	if (!Blocked(thing, MoveStandIn.Moved))
		return false;
	thing->SetOrigin(pos.X, pos.Y, thing->pos.Z, true);
	return true;
}

bool P_CheckMove(AActor *thing, const DVector2 &pos, int flags)
{
	StandInLog.Record("P_CheckMove", thing, DVector3(pos.X, pos.Y, thing->pos.Z), flags);
	return Blocked(thing, MoveStandIn.MoveChecked);
}

bool P_TestMobjLocation(AActor *mobj)
{
	StandInLog.Record("P_TestMobjLocation", mobj, mobj->pos);
	return Blocked(mobj, MoveStandIn.Fits);
}

bool P_TeleportMove(AActor *thing, const DVector3 &pos, bool telefrag, bool modifyactor)
{
	StandInLog.Record("P_TeleportMove", thing, pos, telefrag, modifyactor);
	if (!MoveStandIn.Teleported)
		return false;
	if (modifyactor)
		thing->SetOrigin(pos, false);
	return true;
}
