/*
 * Declares the handlers of the platform, stair, elevator, pillar, waggle, donut and floor-change
 * specials and pairs each with its special number in PlatSpecialSlots. The table lists the numbers
 * in ascending order and stores the handlers' addresses, so every declaration must come before it.
 * Generic_Stairs in p_platspecials.cpp compares the line's special with 204, the number this table
 * gives it. Changing that slot therefore means changing that check too.
 */
#pragma once
// The handlers of the platform, stair, elevator, pillar, waggle, donut and
// floor-change specials: each turns the five arguments into one mover call
// and answers its result.

#include "mapspecials/p_moverspecials.h"

// Declares the same parameter list that PLAT_HANDLER defines in p_platspecials.cpp, so each
// declaration and its definition stay one function. The #undef below keeps the macro from reaching
// files that include this header. backSide is named here, but no handler reads it.
#define PLAT_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
// Declared in slot-number order, which makes each line easy to match with its entry in the table.
PLAT_SPECIAL(Stairs_BuildDown)
PLAT_SPECIAL(Stairs_BuildUp)
PLAT_SPECIAL(Pillar_Build)
PLAT_SPECIAL(Pillar_Open)
PLAT_SPECIAL(Stairs_BuildDownSync)
PLAT_SPECIAL(Stairs_BuildUpSync)
PLAT_SPECIAL(Ceiling_Waggle)
PLAT_SPECIAL(Plat_PerpetualRaise)
PLAT_SPECIAL(Plat_Stop)
PLAT_SPECIAL(Plat_DownWaitUpStay)
PLAT_SPECIAL(Plat_DownByValue)
PLAT_SPECIAL(Plat_UpWaitDownStay)
PLAT_SPECIAL(Plat_UpByValue)
PLAT_SPECIAL(Pillar_BuildAndCrush)
PLAT_SPECIAL(FloorAndCeiling_LowerByValue)
PLAT_SPECIAL(FloorAndCeiling_RaiseByValue)
PLAT_SPECIAL(Floor_Waggle)
PLAT_SPECIAL(Plat_UpNearestWaitDownStay)
PLAT_SPECIAL(Generic_Lift)
PLAT_SPECIAL(Generic_Stairs)
PLAT_SPECIAL(Plat_DownWaitUpStayLip)
PLAT_SPECIAL(Plat_PerpetualRaiseLip)
PLAT_SPECIAL(Stairs_BuildUpYelk)
PLAT_SPECIAL(Plat_RaiseAndStayTx0)
PLAT_SPECIAL(Plat_UpByValueStayTx)
PLAT_SPECIAL(Plat_ToggleCeiling)
PLAT_SPECIAL(Floor_TransferTrigger)
PLAT_SPECIAL(Floor_TransferNumeric)
PLAT_SPECIAL(Elevator_RaiseToNearest)
PLAT_SPECIAL(Elevator_MoveToFloor)
PLAT_SPECIAL(Elevator_LowerToNearest)
PLAT_SPECIAL(Floor_Donut)
PLAT_SPECIAL(Stairs_BuildDownYelk)
PLAT_SPECIAL(Stairs_BuildUpYelkSync)
PLAT_SPECIAL(Stairs_BuildDownYelkSync)
PLAT_SPECIAL(Stairs_BuildUpYelkCrush)
#undef PLAT_SPECIAL

// The slots of the platform, stair and other mover families, by number.
inline constexpr FSpecialSlot PlatSpecialSlots[] = {
    {26, &LS_Stairs_BuildDown},
    {27, &LS_Stairs_BuildUp},
    {29, &LS_Pillar_Build},
    {30, &LS_Pillar_Open},
    {31, &LS_Stairs_BuildDownSync},
    {32, &LS_Stairs_BuildUpSync},
    {38, &LS_Ceiling_Waggle},
    {60, &LS_Plat_PerpetualRaise},
    {61, &LS_Plat_Stop},
    {62, &LS_Plat_DownWaitUpStay},
    {63, &LS_Plat_DownByValue},
    {64, &LS_Plat_UpWaitDownStay},
    {65, &LS_Plat_UpByValue},
    {94, &LS_Pillar_BuildAndCrush},
    {95, &LS_FloorAndCeiling_LowerByValue},
    {96, &LS_FloorAndCeiling_RaiseByValue},
    {138, &LS_Floor_Waggle},
    {172, &LS_Plat_UpNearestWaitDownStay},
    {203, &LS_Generic_Lift},
    {204, &LS_Generic_Stairs},
    {206, &LS_Plat_DownWaitUpStayLip},
    {207, &LS_Plat_PerpetualRaiseLip},
    {217, &LS_Stairs_BuildUpYelk},
    {228, &LS_Plat_RaiseAndStayTx0},
    {230, &LS_Plat_UpByValueStayTx},
    {231, &LS_Plat_ToggleCeiling},
    {235, &LS_Floor_TransferTrigger},
    {236, &LS_Floor_TransferNumeric},
    {245, &LS_Elevator_RaiseToNearest},
    {246, &LS_Elevator_MoveToFloor},
    {247, &LS_Elevator_LowerToNearest},
    {250, &LS_Floor_Donut},
    {270, &LS_Stairs_BuildDownYelk},
    {271, &LS_Stairs_BuildUpYelkSync},
    {272, &LS_Stairs_BuildDownYelkSync},
    {273, &LS_Stairs_BuildUpYelkCrush},
};
