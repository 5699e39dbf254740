/*
 * Declares the LS_ handler of each door, floor, ceiling and crusher special and pairs each one
 * with its special number in MoverSpecialSlots. Every handler has the same lnSpecFunc signature,
 * so the table can hold their addresses directly. The definitions in p_moverspecials.cpp are
 * generated by MOVER_HANDLER, whose parameter list must stay identical to MOVER_SPECIAL's.
 * Otherwise the definitions become separate overloads, and the declared names here lose their
 * bodies. Adding a special takes three edits: a declaration here, a handler there, and a slot in
 * the table.
 */
#pragma once
// The handlers of the door, floor, ceiling and crusher specials: each turns
// the five arguments into one mover call and answers its result.

#include "mapspecials/p_lnspec.h"

// Declares one handler with named parameters. The macro supplies the semicolon itself, so uses of
// it end without one.
#define MOVER_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
// The declarations follow the same order as the slot table, so a new special can be placed beside
// its number in both lists.
MOVER_SPECIAL(Door_Close)
MOVER_SPECIAL(Door_Open)
MOVER_SPECIAL(Door_Raise)
MOVER_SPECIAL(Door_LockedRaise)
MOVER_SPECIAL(Door_Animated)
MOVER_SPECIAL(Floor_LowerByValue)
MOVER_SPECIAL(Floor_LowerToLowest)
MOVER_SPECIAL(Floor_LowerToNearest)
MOVER_SPECIAL(Floor_RaiseByValue)
MOVER_SPECIAL(Floor_RaiseToHighest)
MOVER_SPECIAL(Floor_RaiseToNearest)
MOVER_SPECIAL(Floor_RaiseAndCrush)
MOVER_SPECIAL(Floor_RaiseByValueTimes8)
MOVER_SPECIAL(Floor_LowerByValueTimes8)
MOVER_SPECIAL(Floor_MoveToValue)
MOVER_SPECIAL(Ceiling_LowerByValue)
MOVER_SPECIAL(Ceiling_RaiseByValue)
MOVER_SPECIAL(Ceiling_CrushAndRaise)
MOVER_SPECIAL(Ceiling_LowerAndCrush)
MOVER_SPECIAL(Ceiling_CrushStop)
MOVER_SPECIAL(Ceiling_CrushRaiseAndStay)
MOVER_SPECIAL(Floor_CrushStop)
MOVER_SPECIAL(Ceiling_MoveToValue)
MOVER_SPECIAL(Floor_LowerInstant)
MOVER_SPECIAL(Floor_RaiseInstant)
MOVER_SPECIAL(Floor_MoveToValueTimes8)
MOVER_SPECIAL(Ceiling_MoveToValueTimes8)
MOVER_SPECIAL(Ceiling_LowerAndCrushDist)
MOVER_SPECIAL(Floor_RaiseAndCrushYelk)
MOVER_SPECIAL(Ceiling_CrushAndRaiseSilentDist)
MOVER_SPECIAL(Door_WaitRaise)
MOVER_SPECIAL(Door_WaitClose)
MOVER_SPECIAL(Ceiling_CrushAndRaiseDist)
MOVER_SPECIAL(Generic_Crusher2)
MOVER_SPECIAL(Ceiling_LowerToHighestFloor)
MOVER_SPECIAL(Ceiling_LowerInstant)
MOVER_SPECIAL(Ceiling_RaiseInstant)
MOVER_SPECIAL(Ceiling_CrushRaiseAndStayA)
MOVER_SPECIAL(Ceiling_CrushAndRaiseA)
MOVER_SPECIAL(Ceiling_CrushAndRaiseSilentA)
MOVER_SPECIAL(Ceiling_RaiseByValueTimes8)
MOVER_SPECIAL(Ceiling_LowerByValueTimes8)
MOVER_SPECIAL(Generic_Floor)
MOVER_SPECIAL(Generic_Ceiling)
MOVER_SPECIAL(Generic_Door)
MOVER_SPECIAL(Generic_Crusher)
MOVER_SPECIAL(Floor_RaiseToLowestCeiling)
MOVER_SPECIAL(Floor_RaiseByValueTxTy)
MOVER_SPECIAL(Floor_RaiseByTexture)
MOVER_SPECIAL(Floor_LowerToLowestTxTy)
MOVER_SPECIAL(Floor_LowerToHighest)
MOVER_SPECIAL(Door_CloseWaitOpen)
MOVER_SPECIAL(FloorAndCeiling_LowerRaise)
MOVER_SPECIAL(Ceiling_RaiseToNearest)
MOVER_SPECIAL(Ceiling_LowerToLowest)
MOVER_SPECIAL(Ceiling_LowerToFloor)
MOVER_SPECIAL(Ceiling_CrushRaiseAndStaySilA)
MOVER_SPECIAL(Floor_LowerToHighestEE)
MOVER_SPECIAL(Floor_RaiseToLowest)
MOVER_SPECIAL(Floor_LowerToLowestCeiling)
MOVER_SPECIAL(Floor_RaiseToCeiling)
MOVER_SPECIAL(Floor_ToCeilingInstant)
MOVER_SPECIAL(Floor_LowerByTexture)
MOVER_SPECIAL(Ceiling_RaiseToHighest)
MOVER_SPECIAL(Ceiling_ToHighestInstant)
MOVER_SPECIAL(Ceiling_LowerToNearest)
MOVER_SPECIAL(Ceiling_RaiseToLowest)
MOVER_SPECIAL(Ceiling_RaiseToHighestFloor)
MOVER_SPECIAL(Ceiling_ToFloorInstant)
MOVER_SPECIAL(Ceiling_RaiseByTexture)
MOVER_SPECIAL(Ceiling_LowerByTexture)
MOVER_SPECIAL(Door_AnimatedClose)
MOVER_SPECIAL(Floor_Stop)
MOVER_SPECIAL(Ceiling_Stop)
MOVER_SPECIAL(Floor_MoveToValueAndCrush)
MOVER_SPECIAL(Ceiling_MoveToValueAndCrush)
#undef MOVER_SPECIAL

// A handler and the number whose slot it fills.
struct FSpecialSlot
{
	// The special number that selects the handler. The table's numbers strictly ascend and each
	// appears once. Gaps, such as 15 to 19, belong to other families.
	int number;
	// Each entry holds the address of one LS_ function declared above, taken as an lnSpecFunc.
	lnSpecFunc handler;
};

// The slots of the door, floor and ceiling family, by number.
inline constexpr FSpecialSlot MoverSpecialSlots[] = {
    {10, &LS_Door_Close},
    {11, &LS_Door_Open},
    {12, &LS_Door_Raise},
    {13, &LS_Door_LockedRaise},
    {14, &LS_Door_Animated},
    {20, &LS_Floor_LowerByValue},
    {21, &LS_Floor_LowerToLowest},
    {22, &LS_Floor_LowerToNearest},
    {23, &LS_Floor_RaiseByValue},
    {24, &LS_Floor_RaiseToHighest},
    {25, &LS_Floor_RaiseToNearest},
    {28, &LS_Floor_RaiseAndCrush},
    {35, &LS_Floor_RaiseByValueTimes8},
    {36, &LS_Floor_LowerByValueTimes8},
    {37, &LS_Floor_MoveToValue},
    {40, &LS_Ceiling_LowerByValue},
    {41, &LS_Ceiling_RaiseByValue},
    {42, &LS_Ceiling_CrushAndRaise},
    {43, &LS_Ceiling_LowerAndCrush},
    {44, &LS_Ceiling_CrushStop},
    {45, &LS_Ceiling_CrushRaiseAndStay},
    {46, &LS_Floor_CrushStop},
    {47, &LS_Ceiling_MoveToValue},
    {66, &LS_Floor_LowerInstant},
    {67, &LS_Floor_RaiseInstant},
    {68, &LS_Floor_MoveToValueTimes8},
    {69, &LS_Ceiling_MoveToValueTimes8},
    {97, &LS_Ceiling_LowerAndCrushDist},
    {99, &LS_Floor_RaiseAndCrushYelk},
    {104, &LS_Ceiling_CrushAndRaiseSilentDist},
    {105, &LS_Door_WaitRaise},
    {106, &LS_Door_WaitClose},
    {168, &LS_Ceiling_CrushAndRaiseDist},
    {169, &LS_Generic_Crusher2},
    {192, &LS_Ceiling_LowerToHighestFloor},
    {193, &LS_Ceiling_LowerInstant},
    {194, &LS_Ceiling_RaiseInstant},
    {195, &LS_Ceiling_CrushRaiseAndStayA},
    {196, &LS_Ceiling_CrushAndRaiseA},
    {197, &LS_Ceiling_CrushAndRaiseSilentA},
    {198, &LS_Ceiling_RaiseByValueTimes8},
    {199, &LS_Ceiling_LowerByValueTimes8},
    {200, &LS_Generic_Floor},
    {201, &LS_Generic_Ceiling},
    {202, &LS_Generic_Door},
    {205, &LS_Generic_Crusher},
    {238, &LS_Floor_RaiseToLowestCeiling},
    {239, &LS_Floor_RaiseByValueTxTy},
    {240, &LS_Floor_RaiseByTexture},
    {241, &LS_Floor_LowerToLowestTxTy},
    {242, &LS_Floor_LowerToHighest},
    {249, &LS_Door_CloseWaitOpen},
    {251, &LS_FloorAndCeiling_LowerRaise},
    {252, &LS_Ceiling_RaiseToNearest},
    {253, &LS_Ceiling_LowerToLowest},
    {254, &LS_Ceiling_LowerToFloor},
    {255, &LS_Ceiling_CrushRaiseAndStaySilA},
    {256, &LS_Floor_LowerToHighestEE},
    {257, &LS_Floor_RaiseToLowest},
    {258, &LS_Floor_LowerToLowestCeiling},
    {259, &LS_Floor_RaiseToCeiling},
    {260, &LS_Floor_ToCeilingInstant},
    {261, &LS_Floor_LowerByTexture},
    {262, &LS_Ceiling_RaiseToHighest},
    {263, &LS_Ceiling_ToHighestInstant},
    {264, &LS_Ceiling_LowerToNearest},
    {265, &LS_Ceiling_RaiseToLowest},
    {266, &LS_Ceiling_RaiseToHighestFloor},
    {267, &LS_Ceiling_ToFloorInstant},
    {268, &LS_Ceiling_RaiseByTexture},
    {269, &LS_Ceiling_LowerByTexture},
    {274, &LS_Door_AnimatedClose},
    {275, &LS_Floor_Stop},
    {276, &LS_Ceiling_Stop},
    {279, &LS_Floor_MoveToValueAndCrush},
    {280, &LS_Ceiling_MoveToValueAndCrush},
};
