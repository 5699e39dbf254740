// The polyobject specials. Turns take the raw speed and byte angle, which
// the rotation itself scales; moves take a speed in eighths of a unit and a
// byte angle for their direction. The "OR" forms override an action already
// running on the polyobject.

#include "mapspecials/p_polyteleportspecials.h"

#include "mapspecials/p_specialargs.h"
#include "mapspecials/po_actions.h"
#include "playsim/p_tidhash.h"

namespace
{

#define POLY_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, bool, [[maybe_unused]] int arg0, \
	    [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, [[maybe_unused]] int arg4)

// A move along a byte angle, its distance in map units.
bool PolySpecialMove(line_t *ln, int poly, int speed, int byteAngle, double dist, bool overRide)
{
	return EV_MovePoly(ln, poly, SpecialSpeed(speed), SpecialByteAngle(byteAngle), dist, overRide);
}

// A move to the first actor of the thing ID; nothing without one.
bool PolySpecialMoveToSpot(line_t *ln, int poly, int speed, int tid, bool overRide)
{
	if (tid == 0)
		return false;
	AActor *spot = SingleActorFromTID(tid, nullptr);
	if (spot == nullptr)
		return false;
	return EV_MovePolyTo(ln, poly, SpecialSpeed(speed), DVector2(spot->pos.X, spot->pos.Y), overRide);
}

} // namespace

POLY_HANDLER(Polyobj_RotateLeft)
{
	return EV_RotatePoly(ln, arg0, arg1, arg2, 1, false);
}

POLY_HANDLER(Polyobj_RotateRight)
{
	return EV_RotatePoly(ln, arg0, arg1, arg2, -1, false);
}

POLY_HANDLER(Polyobj_OR_RotateLeft)
{
	return EV_RotatePoly(ln, arg0, arg1, arg2, 1, true);
}

POLY_HANDLER(Polyobj_OR_RotateRight)
{
	return EV_RotatePoly(ln, arg0, arg1, arg2, -1, true);
}

POLY_HANDLER(Polyobj_Move)
{
	return PolySpecialMove(ln, arg0, arg1, arg2, arg3, false);
}

POLY_HANDLER(Polyobj_MoveTimes8)
{
	return PolySpecialMove(ln, arg0, arg1, arg2, SpecialTimes8(arg3), false);
}

POLY_HANDLER(Polyobj_OR_Move)
{
	return PolySpecialMove(ln, arg0, arg1, arg2, arg3, true);
}

POLY_HANDLER(Polyobj_OR_MoveTimes8)
{
	return PolySpecialMove(ln, arg0, arg1, arg2, SpecialTimes8(arg3), true);
}

POLY_HANDLER(Polyobj_MoveTo)
{
	return EV_MovePolyTo(ln, arg0, SpecialSpeed(arg1), DVector2(arg2, arg3), false);
}

POLY_HANDLER(Polyobj_OR_MoveTo)
{
	return EV_MovePolyTo(ln, arg0, SpecialSpeed(arg1), DVector2(arg2, arg3), true);
}

POLY_HANDLER(Polyobj_MoveToSpot)
{
	return PolySpecialMoveToSpot(ln, arg0, arg1, arg2, false);
}

POLY_HANDLER(Polyobj_OR_MoveToSpot)
{
	return PolySpecialMoveToSpot(ln, arg0, arg1, arg2, true);
}

// A swinging door scales its raw speed itself.
POLY_HANDLER(Polyobj_DoorSwing)
{
	return EV_OpenPolyDoor(ln, arg0, arg1, SpecialByteAngle(arg2), arg3, 0, PolyDoorSwing);
}

POLY_HANDLER(Polyobj_DoorSlide)
{
	return EV_OpenPolyDoor(ln, arg0, SpecialSpeed(arg1), SpecialByteAngle(arg2), arg4, arg3, PolyDoorSlide);
}

POLY_HANDLER(Polyobj_Stop)
{
	return EV_StopPoly(arg0);
}

#undef POLY_HANDLER
