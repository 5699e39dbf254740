// Polyobject actions: turns, moves, moves to a point and doors, started on a
// polyobject and its mirror chain.

#include "mapspecials/po_actions.h"

#include <cmath>

#include "console/c_console.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"
#include "sound/world/s_sndseq.h"
#include "swrenderer/view/r_interpolate.h"

// The interpolation pointer is registered for the garbage collector.
IMPLEMENT_CLASS(DPolyAction, false, true)
IMPLEMENT_POINTERS_START(DPolyAction)
IMPLEMENT_POINTER(interpolation)
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DRotatePoly, false, false)
IMPLEMENT_CLASS(DMovePoly, false, false)
IMPLEMENT_CLASS(DMovePolyTo, false, false)
IMPLEMENT_CLASS(DPolyDoor, false, false)

namespace
{

// A destroyed action reads as none.
bool PolyIsBusy(const FPolyObj *poly)
{
	return poly->specialdata.Get() != nullptr;
}

DVector2 PolyStep(DAngle angle, double speed)
{
	// An angle of 90 with speed 4 gives roughly (0, 4).
	return DVector2(angle.Cos() * speed, angle.Sin() * speed);
}

void PolyStartSound(FPolyObj *poly, int mode)
{
	// Mode 0 is used for starting and reopening; mode 1 is used when a door begins to close.
	SN_StartSequence(poly, poly->soundSequence, SEQ_DOOR, mode);
}

} // namespace

//==========================================================================
// DPolyAction
//==========================================================================

DPolyAction::DPolyAction(int polyNum) : polyobj(polyNum)
{
	// Each action interpolates from the start; a short move or polyobject move-to drops it again.
	SetInterpolation();
}

void DPolyAction::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "polyobj", polyobj);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "dist", dist);
	SerializeField(arc, "interpolation", interpolation);
}

void DPolyAction::OnDestroy()
{
	FPolyObj *poly = PO_GetPolyobj(polyobj);
	// specialdata is cleared only if it still points here, so a newer action that replaced this
	// one keeps its slot.
	if (poly != nullptr && poly->specialdata.ForceGet() == this)
		poly->specialdata = nullptr;
	StopInterpolation();
	Super::OnDestroy();
}

void DPolyAction::Stop()
{
	if (FPolyObj *poly = PO_GetPolyobj(polyobj))
		SN_StopSequence(poly);
	Destroy();
}

void DPolyAction::SetInterpolation()
{
	if (FPolyObj *poly = PO_GetPolyobj(polyobj))
		interpolation = poly->SetInterpolation();
}

void DPolyAction::StopInterpolation()
{
	if (DInterpolation *interp = interpolation.Get())
		interp->DelRef(false);
	interpolation = nullptr;
}

//==========================================================================
// The concrete actions
//==========================================================================

void DRotatePoly::Tick()
{
	FPolyObj *poly = PO_GetPolyobj(polyobj);
	if (poly == nullptr)
		return;
	// The last step turns only what is left.
	if (dist != -1 && dist < std::fabs(speed))
		speed = std::copysign(dist, speed);
	// A blocked turn uses up no distance and retries next tic. A dist of -1 turns forever. With
	// dist 90 and speed 20, the steps are 20, 20, 20, 20 and then 10.
	if (!poly->RotatePolyobj(DAngle(speed)))
		return;
	if (dist == -1)
		return;
	dist -= std::fabs(speed);
	if (dist == 0)
	{
		SN_StopSequence(poly);
		Destroy();
	}
}

void DMovePoly::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "angle", angle);
	SerializeField(arc, "speedv", speedv);
}

void DMovePoly::Tick()
{
	FPolyObj *poly = PO_GetPolyobj(polyobj);
	// A blocked move retries without counting. With dist 10 and speed 4, the steps are 4, 4, then
	// a shortened 2.
	if (poly == nullptr || !poly->MovePolyobj(speedv))
		return;
	dist -= std::fabs(speed);
	if (dist <= 0)
	{
		SN_StopSequence(poly);
		Destroy();
	}
	else if (dist < std::fabs(speed))
	{
		speed = std::copysign(dist, speed);
		speedv = PolyStep(angle, speed);
	}
	// Links are updated after each successful step, including the final one.
	poly->UpdateLinks();
}

void DMovePolyTo::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "speedv", speedv);
	SerializeField(arc, "target", target);
}

void DMovePolyTo::Tick()
{
	FPolyObj *poly = PO_GetPolyobj(polyobj);
	if (poly == nullptr || !poly->MovePolyobj(speedv))
		return;
	dist -= std::fabs(speed);
	if (dist <= 0)
	{
		SN_StopSequence(poly);
		Destroy();
	}
	else if (dist < std::fabs(speed))
	{
		speed = std::copysign(dist, speed);
		// The last step lands exactly on the target.
		speedv = target - poly->position;
	}
	poly->UpdateLinks();
}

void DPolyDoor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	int doorType = int(type);
	SerializeField(arc, "type", doorType);
	// A saved kind this engine does not know makes a door that does nothing.
	type = doorType == PolyDoorSlide || doorType == PolyDoorSwing ? podoortype_t(doorType) : PODOOR_NONE;
	SerializeField(arc, "direction", direction);
	SerializeField(arc, "totaldist", totaldist);
	SerializeField(arc, "tics", tics);
	SerializeField(arc, "waittics", waittics);
	SerializeField(arc, "close", close);
}

void DPolyDoor::Tick()
{
	FPolyObj *poly = PO_GetPolyobj(polyobj);
	if (poly == nullptr)
		return;
	// tics is the pause between opening and closing; when it runs out, the closing sound starts.
	if (tics > 0)
	{
		if (--tics == 0)
			PolyStartSound(poly, close ? 1 : 0);
		return;
	}
	if (type == PolyDoorSlide)
		TickSlide(poly);
	else if (type == PolyDoorSwing)
		TickSwing(poly);
}

void DPolyDoor::TickSlide(FPolyObj *poly)
{
	// A door that is already at its distance skips the move. When opening finishes, a waittics of
	// 0 or more turns it around to close after the wait; a negative one leaves it open and marks
	// it blocked, which stops later door starts.
	if (dist <= 0 || poly->MovePolyobj(speedv))
	{
		dist -= std::fabs(speed);
		if (dist <= 0)
		{
			SN_StopSequence(poly);
			if (close)
				Destroy();
			else if (waittics >= 0)
			{
				dist = totaldist;
				close = true;
				tics = waittics;
				direction = -direction;
				speedv = -speedv;
			}
			else
			{
				poly->blocked = true;
				Destroy();
			}
		}
		poly->UpdateLinks();
		return;
	}
	// A crushing door, or one opening, keeps pushing; a plain door that
	// meets something while closing opens again.
	if (poly->crushDamage != 0 || !close)
		return;
	// A door reopens only as far as it had closed: totaldist 64 with 40 still to go gives 24.
	dist = totaldist - dist;
	direction = -direction;
	speedv = -speedv;
	close = false;
	PolyStartSound(poly, 0);
}

void DPolyDoor::TickSwing(FPolyObj *poly)
{
	if (dist <= 0 || poly->RotatePolyobj(DAngle(speed)))
	{
		dist -= std::fabs(speed);
		if (dist <= 0)
		{
			SN_StopSequence(poly);
			if (close)
				Destroy();
			else if (waittics >= 0)
			{
				dist = totaldist;
				close = true;
				tics = waittics;
				// A swing door reverses by flipping the sign of its turn speed.
				speed = -speed;
			}
			else
			{
				poly->blocked = true;
				Destroy();
			}
		}
		return;
	}
	if (poly->crushDamage != 0 || !close)
		return;
	dist = totaldist - dist;
	speed = -speed;
	close = false;
	PolyStartSound(poly, 0);
}

//==========================================================================
// Mirror chains
//==========================================================================

FPolyMirrorIterator::FPolyMirrorIterator(FPolyObj *poly) : CurPoly(poly), UsedPolys(), NumUsedPolys(0)
{
	// The starting polyobject is recorded so that a chain looping back to it ends.
	if (poly != nullptr)
		UsedPolys[NumUsedPolys++] = poly->number;
}

FPolyObj *FPolyMirrorIterator::NextMirror()
{
	FPolyObj *poly = CurPoly;
	if (poly == nullptr)
		return nullptr;
	CurPoly = nullptr;
	const int mirror = poly->GetMirror();
	// A polyobject with no mirror, or a full table of used numbers, ends the chain after the
	// current one.
	if (mirror == 0 || NumUsedPolys >= MaxMirrors)
		return poly;
	for (int i = 0; i < NumUsedPolys; i++)
	{
		if (UsedPolys[i] == mirror)
			return poly; // a loop: the chain ends after this one
	}
	UsedPolys[NumUsedPolys++] = mirror;
	CurPoly = PO_GetPolyobj(mirror);
	// An unknown mirror number is reported, and the null CurPoly ends the chain.
	if (CurPoly == nullptr)
		Printf("Invalid mirror polyobj num %d for polyobj num %d\n", mirror, poly->number);
	return poly;
}

//==========================================================================
// Start functions
//==========================================================================

bool EV_RotatePoly(line_t *, int polyNum, int speed, int byteAngle, int direction, bool overRide)
{
	FPolyObj *poly = PO_GetPolyobj(polyNum);
	if (poly == nullptr)
	{
		Printf("EV_RotatePoly: Invalid polyobj num: %d\n", polyNum);
		return false;
	}
	FPolyMirrorIterator it(poly);
	bool started = false;
	double dir = direction;
	while ((poly = it.NextMirror()) != nullptr)
	{
		// The first busy or blocked polyobject stops the rest of the chain unless overRide is set.
		if ((PolyIsBusy(poly) || poly->blocked) && !overRide)
			break;
		// A polyobject carrying a linked portal cannot turn.
		if (poly->hasPortals == 2)
			break;
		DRotatePoly *pe = new DRotatePoly(poly->number); // owned by the thinker list
		poly->specialdata = pe;
		poly->blocked = false;
		// A byteAngle of 0 means a full 360, and 255 means forever; otherwise it is byteAngle ×
		// 90/64, so 64 gives 90 degrees. Speed 8 gives 1.40625 degrees per tic, and each mirror
		// turns the other way.
		pe->dist = byteAngle == 0 ? 360. : byteAngle == 255 ? -1. : byteAngle * (90. / 64);
		pe->speed = double(speed) * dir * (90. / 512);
		PolyStartSound(poly, 0);
		dir = -dir;
		started = true;
	}
	return started;
}

bool EV_MovePoly(line_t *, int polyNum, double speed, DAngle angle, double dist, bool overRide)
{
	FPolyObj *poly = PO_GetPolyobj(polyNum);
	if (poly == nullptr)
	{
		Printf("EV_MovePoly: Invalid polyobj num: %d\n", polyNum);
		return false;
	}
	FPolyMirrorIterator it(poly);
	bool started = false;
	while ((poly = it.NextMirror()) != nullptr)
	{
		if ((PolyIsBusy(poly) || poly->blocked) && !overRide)
			break;
		DMovePoly *pe = new DMovePoly(poly->number); // owned by the thinker list
		poly->specialdata = pe;
		poly->blocked = false;
		pe->dist = dist;
		pe->speed = speed;
		pe->angle = angle;
		pe->speedv = PolyStep(angle, speed);
		PolyStartSound(poly, 0);
		// Too short a move to be worth smoothing.
		if (dist / speed <= 2)
			pe->StopInterpolation();
		// Each mirror moves in the opposite direction to the one before it.
		angle += DAngle(180.);
		started = true;
	}
	return started;
}

bool EV_MovePolyTo(line_t *, int polyNum, double speed, const DVector2 &target, bool overRide)
{
	FPolyObj *poly = PO_GetPolyobj(polyNum);
	if (poly == nullptr)
	{
		Printf("EV_MovePolyTo: Invalid polyobj num: %d\n", polyNum);
		return false;
	}
	// Direction and length come from the first polyobject; each mirror goes the same length from
	// its own position, reversing each time. A zero length gives dist 0, which finishes on the
	// first step.
	const DVector2 d = target - poly->position;
	const double len = std::sqrt(d.X * d.X + d.Y * d.Y);
	DVector2 unit = len != 0 ? d / len : DVector2(0., 0.);
	FPolyMirrorIterator it(poly);
	bool started = false;
	while ((poly = it.NextMirror()) != nullptr)
	{
		if ((PolyIsBusy(poly) || poly->blocked) && !overRide)
			break;
		DMovePolyTo *pe = new DMovePolyTo(poly->number); // owned by the thinker list
		poly->specialdata = pe;
		poly->blocked = false;
		pe->dist = len;
		pe->speed = speed;
		pe->speedv = unit * speed;
		pe->target = poly->position + unit * len;
		PolyStartSound(poly, 0);
		if (len / speed <= 2)
			pe->StopInterpolation();
		unit = -unit;
		started = true;
	}
	return started;
}

bool EV_OpenPolyDoor(line_t *, int polyNum, double speed, DAngle angle, int delay, double distance,
    podoortype_t type)
{
	FPolyObj *poly = PO_GetPolyobj(polyNum);
	if (poly == nullptr)
	{
		Printf("EV_OpenPolyDoor: Invalid polyobj num: %d\n", polyNum);
		return false;
	}
	FPolyMirrorIterator it(poly);
	bool started = false;
	double swingSign = 1;
	while ((poly = it.NextMirror()) != nullptr)
	{
		// Doors never override, and a swing door cannot carry linked portals.
		if (PolyIsBusy(poly) || poly->blocked || (poly->hasPortals == 2 && type == PolyDoorSwing))
			break;
		DPolyDoor *pd = new DPolyDoor(poly->number, type); // owned by the thinker list
		poly->specialdata = pd;
		started = true;
		if (type == PolyDoorSlide)
		{
			pd->waittics = delay;
			pd->speed = speed;
			pd->dist = pd->totaldist = distance;
			pd->direction = angle.Degrees;
			pd->speedv = PolyStep(angle, speed);
			PolyStartSound(poly, 0);
			angle += DAngle(180.);
		}
		else if (type == PolyDoorSwing)
		{
			pd->waittics = delay;
			pd->direction = swingSign;
			// Speed 8 gives 1.40625 degrees per tic; the swing's extent is the angle's degrees,
			// and mirrors swing the other way.
			pd->speed = swingSign * speed * 1.40625 * 0.125;
			pd->dist = pd->totaldist = angle.Degrees;
			PolyStartSound(poly, 0);
			swingSign = -swingSign;
		}
	}
	return started;
}

bool EV_StopPoly(int polyNum)
{
	FPolyObj *poly = PO_GetPolyobj(polyNum);
	if (poly == nullptr)
		return false;
	// This reports success whenever the polyobject exists, even if it was not moving.
	if (DPolyAction *pe = poly->specialdata.Get())
		pe->Stop();
	return true;
}

bool PO_Busy(int polyNum)
{
	const FPolyObj *poly = PO_GetPolyobj(polyNum);
	return poly != nullptr && PolyIsBusy(poly);
}
