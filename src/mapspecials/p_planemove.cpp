// One step of a floor or ceiling mover: the plane, what is attached to it
// and the actors it touches move together, or not at all.

#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/p_linkedsectors.h"
#include "playsim/p_changesector.h"
#include "scripting/vm/vm.h"

namespace
{

// Whether a floor must stop at the ceiling (a ceiling at the floor): only
// two flat planes with no linked portal beyond the other one can meet.
bool PlanesMeet(const sector_t *sector, int otherPlane)
{
	return !sector->floorplane.isSlope() && !sector->ceilingplane.isSlope() && !sector->PortalIsLinked(otherPlane) &&
	    !(i_compatflags2 & COMPATF2_FLOORMOVE);
}

// The plane's own move after its attachments moved: keeps it, or puts it
// back when the actors do not fit, unless crushing goes on through them.
struct PlaneStep
{
	sector_t *sector;
	secplane_t &plane;
	int pos;
	int crush;
	bool instant;

	// Moves to newD (height change move); whether the actors fit.
	bool Try(double newD, double move)
	{
		plane.D = newD;
		return !P_ChangeSector(sector, crush, move, pos, false, instant);
	}
	void Keep(double move)
	{
		sector->SetPlaneTexZ(pos, sector->GetPlaneTexZ(pos) + move);
		if (pos == sector_t::floor)
			sector->AdjustFloorClip();
	}
	void Undo(double lastpos, double move)
	{
		plane.D = lastpos;
		P_ChangeSector(sector, crush, -move, pos, true, instant);
		sector->MoveAttached(crush, -move, pos, false, instant);
	}
};

// The last step: straight to the destination. Arrived even when the actors
// put the plane back.
PlaneMoveResult Arrive(PlaneStep &step, double lastpos, double dest)
{
	const double move = step.plane.HeightDiff(lastpos, dest);
	if (!step.sector->MoveAttached(step.crush, move, step.pos, true, step.instant))
		return PlaneMoveResult::Crushed;
	if (step.Try(dest, move))
		step.Keep(move);
	else
		step.Undo(lastpos, move);
	return PlaneMoveResult::Arrived;
}

// One full step of move units; a blocked step is undone unless crushing
// may go on.
PlaneMoveResult Step(PlaneStep &step, double lastpos, double move, bool mayCrush)
{
	if (!step.sector->MoveAttached(step.crush, move, step.pos, true, step.instant))
		return PlaneMoveResult::Crushed;
	const double movedest = step.plane.GetChangedHeight(move);
	if (step.Try(movedest, move))
	{
		step.Keep(step.plane.HeightDiff(lastpos, movedest));
		return PlaneMoveResult::Stepped;
	}
	if (mayCrush)
	{
		step.Keep(step.plane.HeightDiff(lastpos, movedest));
		return PlaneMoveResult::Crushed;
	}
	step.Undo(lastpos, move);
	return PlaneMoveResult::Crushed;
}

} // namespace

PlaneMoveResult sector_t::MoveFloor(double speed, double dest, int crush, int direction, bool orsekcrush, bool instant)
{
	PlaneStep step{this, floorplane, sector_t::floor, crush, instant};
	const double lastpos = floorplane.D;
	switch (direction)
	{
	case -1:
		if (dest <= floorplane.GetChangedHeight(-speed))
			return Arrive(step, lastpos, dest);
		// A floor going down never crushes: nothing is under it to crush.
		return Step(step, lastpos, -speed, false);
	case 1:
		// D values of a floor and a ceiling have opposite signs.
		if (PlanesMeet(this, sector_t::ceiling) && -dest > ceilingplane.D)
			dest = -ceilingplane.D;
		if (dest >= floorplane.GetChangedHeight(speed))
			return Arrive(step, lastpos, dest);
		return Step(step, lastpos, speed, crush >= 0 && !orsekcrush);
	default:
		return PlaneMoveResult::Stepped;
	}
}

PlaneMoveResult sector_t::MoveCeiling(double speed, double dest, int crush, int direction, bool orsekcrush)
{
	PlaneStep step{this, ceilingplane, sector_t::ceiling, crush, false};
	const double lastpos = ceilingplane.D;
	switch (direction)
	{
	case -1:
		if (PlanesMeet(this, sector_t::floor) && dest < -floorplane.D)
			dest = -floorplane.D;
		if (dest >= ceilingplane.GetChangedHeight(-speed))
			return Arrive(step, lastpos, dest);
		return Step(step, lastpos, -speed, crush >= 0 && !orsekcrush);
	case 1:
		if (dest <= ceilingplane.GetChangedHeight(speed))
			return Arrive(step, lastpos, dest);
		// A ceiling going up never crushes.
		return Step(step, lastpos, speed, false);
	default:
		return PlaneMoveResult::Stepped;
	}
}

bool sector_t::MoveAttached(int crush, double move, int floorOrCeiling, bool resetfailed, bool instant)
{
	const bool ceiling = floorOrCeiling != 0;
	if (!P_Scroll3dMidtex(this, crush, move, ceiling, instant) && resetfailed)
	{
		P_Scroll3dMidtex(this, crush, -move, ceiling, instant);
		return false;
	}
	if (!P_MoveLinkedSectors(this, crush, move, ceiling, instant) && resetfailed)
	{
		P_MoveLinkedSectors(this, crush, -move, ceiling, instant);
		P_Scroll3dMidtex(this, crush, -move, ceiling, instant);
		return false;
	}
	return true;
}

namespace
{

sector_t *SelfSector(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	auto *self = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 0));
	if (self == nullptr)
		NullParam("self");
	return self;
}

int ReturnMoveResult(VMReturn *rets, int numrets, PlaneMoveResult result)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(int(result));
	return 1;
}

// Cells: 0 the sector, 1 speed, 2 destination D, 3 crush, 4 direction,
// 5 orsekcrush, 6 instant.
int Sector_MoveFloor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	sector_t *self = SelfSector(params, defaults, numparams);
	const double speed = VMReadFloat(params, defaults, numparams, 1);
	const double dest = VMReadFloat(params, defaults, numparams, 2);
	const int crush = VMReadInt(params, defaults, numparams, 3);
	const int direction = VMReadInt(params, defaults, numparams, 4);
	const bool orsekcrush = VMReadInt(params, defaults, numparams, 5) != 0;
	const bool instant = VMReadInt(params, defaults, numparams, 6) != 0;
	return ReturnMoveResult(rets, numrets, self->MoveFloor(speed, dest, crush, direction, orsekcrush, instant));
}

int Sector_MoveCeiling(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	sector_t *self = SelfSector(params, defaults, numparams);
	const double speed = VMReadFloat(params, defaults, numparams, 1);
	const double dest = VMReadFloat(params, defaults, numparams, 2);
	const int crush = VMReadInt(params, defaults, numparams, 3);
	const int direction = VMReadInt(params, defaults, numparams, 4);
	const bool orsekcrush = VMReadInt(params, defaults, numparams, 5) != 0;
	return ReturnMoveResult(rets, numrets, self->MoveCeiling(speed, dest, crush, direction, orsekcrush));
}

VMNativeFunction *Sector_MoveFloor_VMPtr;
VMNativeFunction *Sector_MoveCeiling_VMPtr;
const AFuncDesc Sector_MoveFloor_Desc = {"_Sector", "MoveFloor", Sector_MoveFloor, &Sector_MoveFloor_VMPtr};
const AFuncDesc Sector_MoveCeiling_Desc = {"_Sector", "MoveCeiling", Sector_MoveCeiling, &Sector_MoveCeiling_VMPtr};

} // namespace

AREG_RECORD(Sector_MoveFloor_Desc);
AREG_RECORD(Sector_MoveCeiling_Desc);
