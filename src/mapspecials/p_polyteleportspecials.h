/*
 * Declares every handler through one macro so that all share one signature, then pairs each
 * special's number with its handler's address in a table kept in ascending order of number. The
 * handlers take the line, the actor, a back-side flag and the five arguments, and answer an int;
 * the polyobject handlers defined elsewhere answer the bool result of the action they call. The
 * declarations must come before the table, since each table entry takes a handler's address.
 */
#pragma once
// The handlers of the polyobject, teleport, portal and script specials: each
// turns the five arguments into one call of the polyobject actions, the
// teleporters, the portal table or the script interpreters, and answers its
// result.

#include "mapspecials/p_moverspecials.h"

// The parameter list must stay the same as the one the handler definitions use; otherwise a
// definition becomes a separate overload and the address in the table has no body.
#define POLYTELEPORT_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
// These are listed in a different order from the table, which is sorted by number, for example
// Polyobj_OR_MoveToSpot at 59 and Polyobj_MoveToSpot at 86; every name in the table needs a
// declaration here.
POLYTELEPORT_SPECIAL(Polyobj_RotateLeft)
POLYTELEPORT_SPECIAL(Polyobj_RotateRight)
POLYTELEPORT_SPECIAL(Polyobj_Move)
POLYTELEPORT_SPECIAL(Polyobj_MoveTimes8)
POLYTELEPORT_SPECIAL(Polyobj_DoorSwing)
POLYTELEPORT_SPECIAL(Polyobj_DoorSlide)
POLYTELEPORT_SPECIAL(Polyobj_OR_MoveToSpot)
POLYTELEPORT_SPECIAL(Polyobj_MoveToSpot)
POLYTELEPORT_SPECIAL(Polyobj_Stop)
POLYTELEPORT_SPECIAL(Polyobj_MoveTo)
POLYTELEPORT_SPECIAL(Polyobj_OR_MoveTo)
POLYTELEPORT_SPECIAL(Polyobj_OR_RotateLeft)
POLYTELEPORT_SPECIAL(Polyobj_OR_RotateRight)
POLYTELEPORT_SPECIAL(Polyobj_OR_Move)
POLYTELEPORT_SPECIAL(Polyobj_OR_MoveTimes8)
POLYTELEPORT_SPECIAL(Teleport_ZombieChanger)
POLYTELEPORT_SPECIAL(Teleport)
POLYTELEPORT_SPECIAL(Teleport_NoFog)
POLYTELEPORT_SPECIAL(TeleportOther)
POLYTELEPORT_SPECIAL(TeleportGroup)
POLYTELEPORT_SPECIAL(TeleportInSector)
POLYTELEPORT_SPECIAL(ACS_Execute)
POLYTELEPORT_SPECIAL(ACS_Suspend)
POLYTELEPORT_SPECIAL(ACS_Terminate)
POLYTELEPORT_SPECIAL(ACS_LockedExecute)
POLYTELEPORT_SPECIAL(ACS_ExecuteWithResult)
POLYTELEPORT_SPECIAL(ACS_LockedExecuteDoor)
POLYTELEPORT_SPECIAL(Line_SetPortalTarget)
POLYTELEPORT_SPECIAL(Teleport_NoStop)
POLYTELEPORT_SPECIAL(QS_Execute)
POLYTELEPORT_SPECIAL(Teleport_Line)
POLYTELEPORT_SPECIAL(ACS_ExecuteAlways)
#undef POLYTELEPORT_SPECIAL

// The slots of the polyobject, teleport, portal and script family, by number.
inline constexpr FSpecialSlot PolyTeleportSpecialSlots[] = {
    {2, &LS_Polyobj_RotateLeft},
    {3, &LS_Polyobj_RotateRight},
    {4, &LS_Polyobj_Move},
    {6, &LS_Polyobj_MoveTimes8},
    {7, &LS_Polyobj_DoorSwing},
    {8, &LS_Polyobj_DoorSlide},
    {39, &LS_Teleport_ZombieChanger},
    {59, &LS_Polyobj_OR_MoveToSpot},
    {70, &LS_Teleport},
    {71, &LS_Teleport_NoFog},
    {76, &LS_TeleportOther},
    {77, &LS_TeleportGroup},
    {78, &LS_TeleportInSector},
    {80, &LS_ACS_Execute},
    {81, &LS_ACS_Suspend},
    {82, &LS_ACS_Terminate},
    {83, &LS_ACS_LockedExecute},
    {84, &LS_ACS_ExecuteWithResult},
    {85, &LS_ACS_LockedExecuteDoor},
    {86, &LS_Polyobj_MoveToSpot},
    {87, &LS_Polyobj_Stop},
    {88, &LS_Polyobj_MoveTo},
    {89, &LS_Polyobj_OR_MoveTo},
    {90, &LS_Polyobj_OR_RotateLeft},
    {91, &LS_Polyobj_OR_RotateRight},
    {92, &LS_Polyobj_OR_Move},
    {93, &LS_Polyobj_OR_MoveTimes8},
    {107, &LS_Line_SetPortalTarget},
    {154, &LS_Teleport_NoStop},
    {158, &LS_QS_Execute},
    {215, &LS_Teleport_Line},
    {226, &LS_ACS_ExecuteAlways},
};
