// The door, floor, ceiling and crusher specials. Speeds are eighths of a
// unit a tic, heights units (eighths of them for the "Times8" specials),
// delays tics unless converted from eighths of a second.

#include "mapspecials/p_moverspecials.h"

#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_specialargs.h"
#include "player/a_keys.h"
#include "video/gi.h"

namespace
{

// Generates a handler with the lnSpecFunc signature. The side flag is left unnamed because no
// handler here reads it. The other parameters are marked maybe_unused because many handlers ignore
// the line, the actor or some of the five arguments.
#define MOVER_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, bool, [[maybe_unused]] int arg0, \
	    [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, [[maybe_unused]] int arg4)

// True only when the game type has the GAME_Orsek bit. MoverCrushModeB uses this to let the
// crush-mode argument decide in that game.
bool MoverOrsekGame()
{
	return (gameinfo.gametype & GAME_Orsek) != 0;
}

// The crush mode of the crushers that treat an eighth-unit speed as the
// slow crush of the other games.
int MoverCrushModeB(int arg, bool slowSpeed)
{
	// Arguments 1 to 3, or any argument in that game, go to SpecialCrushMode. Otherwise the speed
	// decides. For example, arg 0 with speed argument 8 outside that game gives crushSlowdown, and
	// with speed argument 16 gives crushThrough.
	if ((arg >= 1 && arg <= 3) || MoverOrsekGame())
		return SpecialCrushMode(arg);
	return slowSpeed ? DCeiling::crushSlowdown : DCeiling::crushThrough;
}

// A height argument, negated on request; negated as a double, so the most
// negative argument has a height too.
double MoverSigned(int height, int negate)
{
	return negate != 0 ? -double(height) : double(height);
}

// Converts the speed here, while the delay is passed on unchanged. Callers whose delay is in
// eighths of a second convert it with SpecialOctics first. Only the Wait handlers pass a top
// countdown.
bool MoverDoor(int type, line_t *ln, AActor *it, int tag, int speed, int delay, int lock, int lightTag,
    int topcountdown = 0)
{
	return EV_DoDoor(type, ln, it, tag, SpecialSpeed(speed), delay, lock, lightTag, false, topcountdown);
}

// Unlike MoverDoor, this takes an already converted speed. Callers pass SpecialSpeed of an
// argument, or a literal such as 0 or 2 for the instant and fixed-speed specials. Only
// Floor_LowerToHighest sets forceOffset.
bool MoverFloor(int type, line_t *ln, int tag, double speed, double height, int crush, int change,
    bool orsekcrush, bool forceOffset = false)
{
	return EV_DoFloor(type, ln, tag, speed, height, crush, change, orsekcrush, forceOffset);
}

// The second speed is read by the crushers. The silent value is 0, 1 or 2 across the callers.
bool MoverCeiling(int type, line_t *ln, int tag, double speed, double speed2, double height, int crush, int silent,
    int change, int crushmode)
{
	return EV_DoCeiling(type, ln, tag, speed, speed2, height, crush, silent, change, crushmode);
}

} // namespace

// Doors

MOVER_HANDLER(Door_Close)
{
	// arg0 is the tag, arg1 the speed and arg2 the light tag. The delay and lock are 0.
	return MoverDoor(DDoor::doorClose, ln, it, arg0, arg1, 0, 0, arg2);
}

MOVER_HANDLER(Door_Open)
{
	return MoverDoor(DDoor::doorOpen, ln, it, arg0, arg1, 0, 0, arg2);
}

MOVER_HANDLER(Door_Raise)
{
	return MoverDoor(DDoor::doorRaise, ln, it, arg0, arg1, arg2, 0, arg3);
}

MOVER_HANDLER(Door_LockedRaise)
{
	// A nonzero delay in arg2 picks doorRaise, and a zero one picks doorOpen. arg3 is the lock and
	// arg4 the light tag.
	return MoverDoor(arg2 != 0 ? DDoor::doorRaise : DDoor::doorOpen, ln, it, arg0, arg1, arg2, arg3, arg4);
}

MOVER_HANDLER(Door_Animated)
{
	// The key check comes before any sector is touched, so a failed check starts nothing and
	// answers false. With arg3 at 0, no check is made.
	if (arg3 != 0 && !P_CheckKeys(it, arg3, arg0 != 0))
		return false;
	return EV_SlidingDoor(ln, it, arg0, arg1, arg2, DAnimatedDoor::adOpenClose);
}

MOVER_HANDLER(Door_WaitRaise)
{
	// arg3 is the top countdown and arg4 the light tag, after arg2 as the delay.
	return MoverDoor(DDoor::doorWaitRaise, ln, it, arg0, arg1, arg2, 0, arg4, arg3);
}

MOVER_HANDLER(Door_WaitClose)
{
	// The delay is 0, arg2 is the top countdown and arg3 the light tag.
	return MoverDoor(DDoor::doorWaitClose, ln, it, arg0, arg1, 0, 0, arg3, arg2);
}

MOVER_HANDLER(Generic_Door)
{
	// The low six bits of arg2 index the kinds. Values 4 to 63 answer false without moving
	// anything. Bit 64 goes to EV_DoDoor's flag. The delay is arg3 in eighths of a second, and
	// arg4 is the lock. For example, arg2 of 129 gives kind 1 (doorOpen), tag 0, and arg0 as the
	// light tag.
	static constexpr int kinds[4] = {DDoor::doorRaise, DDoor::doorOpen, DDoor::doorCloseWaitOpen, DDoor::doorClose};
	const int kind = arg2 & 63;
	if (kind > 3)
		return false;
	// Bit 128: the line's own door, its tag argument a light tag.
	const bool own = (arg2 & 128) != 0;
	return EV_DoDoor(kinds[kind], ln, it, own ? 0 : arg0, SpecialSpeed(arg1), SpecialOctics(arg3), arg4,
	    own ? arg0 : 0, (arg2 & 64) != 0, 0);
}

MOVER_HANDLER(Door_CloseWaitOpen)
{
	// The delay in arg2 is in eighths of a second and is converted before reaching EV_DoDoor.
	return MoverDoor(DDoor::doorCloseWaitOpen, ln, it, arg0, arg1, SpecialOctics(arg2), 0, arg3);
}

MOVER_HANDLER(Door_AnimatedClose)
{
	// Passes a delay of -1 with adClose. There is no key check here, unlike Door_Animated.
	return EV_SlidingDoor(ln, it, arg0, arg1, -1, DAnimatedDoor::adClose);
}

// Floors

MOVER_HANDLER(Floor_LowerByValue)
{
	// arg2 is the height in whole units and arg3 the change mode. -1 stands in the crush slot
	// wherever a special has no crush argument.
	return MoverFloor(DFloor::floorLowerByValue, ln, arg0, SpecialSpeed(arg1), arg2, -1, SpecialChange(arg3), false);
}

MOVER_HANDLER(Floor_LowerToLowest)
{
	return MoverFloor(DFloor::floorLowerToLowest, ln, arg0, SpecialSpeed(arg1), 0, -1, SpecialChange(arg2), false);
}

MOVER_HANDLER(Floor_LowerToNearest)
{
	return MoverFloor(DFloor::floorLowerToNearest, ln, arg0, SpecialSpeed(arg1), 0, -1, SpecialChange(arg2), false);
}

MOVER_HANDLER(Floor_RaiseByValue)
{
	return MoverFloor(DFloor::floorRaiseByValue, ln, arg0, SpecialSpeed(arg1), arg2, SpecialCrush(arg4),
	    SpecialChange(arg3), true);
}

MOVER_HANDLER(Floor_RaiseToHighest)
{
	return MoverFloor(DFloor::floorRaiseToHighest, ln, arg0, SpecialSpeed(arg1), 0, SpecialCrush(arg3),
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_RaiseToNearest)
{
	return MoverFloor(DFloor::floorRaiseToNearest, ln, arg0, SpecialSpeed(arg1), 0, SpecialCrush(arg3),
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_RaiseAndCrush)
{
	// arg2 goes to the crush slot raw, without SpecialCrush. arg3 fills the final flag through
	// SpecialThreeWay, and there is no change mode.
	return MoverFloor(DFloor::floorRaiseAndCrush, ln, arg0, SpecialSpeed(arg1), 0, arg2, 0, SpecialThreeWay(arg3));
}

MOVER_HANDLER(Floor_RaiseByValueTimes8)
{
	return MoverFloor(DFloor::floorRaiseByValue, ln, arg0, SpecialSpeed(arg1), SpecialTimes8(arg2),
	    SpecialCrush(arg4), SpecialChange(arg3), true);
}

MOVER_HANDLER(Floor_LowerByValueTimes8)
{
	return MoverFloor(DFloor::floorLowerByValue, ln, arg0, SpecialSpeed(arg1), SpecialTimes8(arg2), -1,
	    SpecialChange(arg3), false);
}

MOVER_HANDLER(Floor_MoveToValue)
{
	// A nonzero arg3 negates the target. For example, arg2 64 with arg3 1 moves the floor to -64,
	// and arg3 0 moves it to 64.
	return MoverFloor(DFloor::floorMoveToValue, ln, arg0, SpecialSpeed(arg1), MoverSigned(arg2, arg3), -1,
	    SpecialChange(arg4), false);
}

MOVER_HANDLER(Floor_CrushStop)
{
	return EV_FloorCrushStop(arg0, ln);
}

MOVER_HANDLER(Floor_LowerInstant)
{
	// Speed 0 and arg1 is ignored. The height is SpecialTimes8 of arg2.
	return MoverFloor(DFloor::floorLowerInstant, ln, arg0, 0, SpecialTimes8(arg2), -1, SpecialChange(arg3), false);
}

MOVER_HANDLER(Floor_RaiseInstant)
{
	return MoverFloor(DFloor::floorRaiseInstant, ln, arg0, 0, SpecialTimes8(arg2), SpecialCrush(arg4),
	    SpecialChange(arg3), true);
}

MOVER_HANDLER(Floor_MoveToValueTimes8)
{
	return MoverFloor(DFloor::floorMoveToValue, ln, arg0, SpecialSpeed(arg1), MoverSigned(SpecialTimes8(arg2), arg3),
	    -1, SpecialChange(arg4), false);
}

MOVER_HANDLER(Floor_RaiseAndCrushYelk)
{
	return MoverFloor(DFloor::floorRaiseAndCrushYelk, ln, arg0, SpecialSpeed(arg1), 0, arg2, 0,
	    SpecialThreeWay(arg3));
}

MOVER_HANDLER(Generic_Floor)
{
	// arg3 from 1 to 6 picks a target from these tables, and any other value falls back to a move
	// by the arg2 height. In arg4, bits 0 to 2 are the change mode (passed raw), bit 8 raises, and
	// bit 16 crushes with 20. For example, arg3 2 with arg4 24 gives floorRaiseToLowest, crush 20,
	// change 0.
	static constexpr int down[6] = {DFloor::floorLowerToHighest, DFloor::floorLowerToLowest,
	    DFloor::floorLowerToNearest, DFloor::floorLowerToLowestCeiling, DFloor::floorLowerToCeiling,
	    DFloor::floorLowerByTexture};
	static constexpr int up[6] = {DFloor::floorRaiseToHighest, DFloor::floorRaiseToLowest,
	    DFloor::floorRaiseToNearest, DFloor::floorRaiseToLowestCeiling, DFloor::floorRaiseToCeiling,
	    DFloor::floorRaiseByTexture};
	const bool raise = (arg4 & 8) != 0;
	int type = raise ? DFloor::floorRaiseByValue : DFloor::floorLowerByValue;
	if (arg3 >= 1 && arg3 <= 6)
		type = raise ? up[arg3 - 1] : down[arg3 - 1];
	return MoverFloor(type, ln, arg0, SpecialSpeed(arg1), arg2, (arg4 & 16) ? 20 : -1, arg4 & 7, true);
}

MOVER_HANDLER(Floor_RaiseToLowestCeiling)
{
	return MoverFloor(DFloor::floorRaiseToLowestCeiling, ln, arg0, SpecialSpeed(arg1), 0, SpecialCrush(arg3),
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_RaiseByValueTxTy)
{
	return MoverFloor(DFloor::floorRaiseAndChange, ln, arg0, SpecialSpeed(arg1), arg2, -1, 0, false);
}

MOVER_HANDLER(Floor_RaiseByTexture)
{
	return MoverFloor(DFloor::floorRaiseByTexture, ln, arg0, SpecialSpeed(arg1), 0, SpecialCrush(arg3),
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_LowerToLowestTxTy)
{
	return MoverFloor(DFloor::floorLowerAndChange, ln, arg0, SpecialSpeed(arg1), arg2, -1, 0, false);
}

MOVER_HANDLER(Floor_LowerToHighest)
{
	// arg2 is biased by 128. 128 gives no offset and 120 gives -8. arg3 equal to 1 sets
	// forceOffset.
	return MoverFloor(DFloor::floorLowerToHighest, ln, arg0, SpecialSpeed(arg1), double(arg2) - 128, -1, 0, false,
	    arg3 == 1);
}

MOVER_HANDLER(FloorAndCeiling_LowerRaise)
{
	// The ceiling is started first with arg2 as its speed, and the floor uses arg1. The special
	// answers true when either plane starts.
	const bool ceiling = MoverCeiling(DCeiling::ceilRaiseToHighest, ln, arg0, SpecialSpeed(arg2), 0, 0, -1, 0, 0, 0);
	// Emulates a special that never lowered the floor once the ceiling
	// went.
	if (arg3 == 1998 && ceiling)
		return true;
	const bool floor = MoverFloor(DFloor::floorLowerToLowest, ln, arg0, SpecialSpeed(arg1), 0, -1, 0, false);
	return ceiling || floor;
}

MOVER_HANDLER(Floor_LowerToHighestEE)
{
	return MoverFloor(DFloor::floorLowerToHighest, ln, arg0, SpecialSpeed(arg1), 0, -1, SpecialChange(arg2), false);
}

MOVER_HANDLER(Floor_RaiseToLowest)
{
	// The speed is a fixed 2, not converted, so arg1 has no effect.
	return MoverFloor(DFloor::floorRaiseToLowest, ln, arg0, 2, 0, SpecialCrush(arg3), SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_LowerToLowestCeiling)
{
	// arg4 fills the height slot here, and this lowering passes true as the final flag.
	return MoverFloor(DFloor::floorLowerToLowestCeiling, ln, arg0, SpecialSpeed(arg1), arg4, -1,
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_RaiseToCeiling)
{
	return MoverFloor(DFloor::floorRaiseToCeiling, ln, arg0, SpecialSpeed(arg1), arg4, SpecialCrush(arg3),
	    SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_ToCeilingInstant)
{
	// Moves with speed 0. arg1 is the change mode, arg2 the crush and arg3 the height.
	return MoverFloor(DFloor::floorLowerToCeiling, ln, arg0, 0, arg3, SpecialCrush(arg2), SpecialChange(arg1), true);
}

MOVER_HANDLER(Floor_LowerByTexture)
{
	return MoverFloor(DFloor::floorLowerByTexture, ln, arg0, SpecialSpeed(arg1), 0, -1, SpecialChange(arg2), true);
}

MOVER_HANDLER(Floor_Stop)
{
	return EV_StopFloor(arg0, ln);
}

MOVER_HANDLER(Floor_MoveToValueAndCrush)
{
	// arg3 is shifted down by one, and 0 maps to -2. For example, arg3 1 gives crush 0, and arg3 0
	// gives -2.
	return MoverFloor(DFloor::floorMoveToValue, ln, arg0, SpecialSpeed(arg1), arg2, arg3 > 0 ? arg3 - 1 : -2, 0,
	    SpecialThreeWay(arg4));
}

// Ceilings and crushers

MOVER_HANDLER(Ceiling_LowerByValue)
{
	// arg2 is the height, arg3 the change mode and arg4 the crush. The second speed, silent flag
	// and crush mode are all 0.
	return MoverCeiling(DCeiling::ceilLowerByValue, ln, arg0, SpecialSpeed(arg1), 0, arg2, SpecialCrush(arg4), 0,
	    SpecialChange(arg3), 0);
}

MOVER_HANDLER(Ceiling_RaiseByValue)
{
	return MoverCeiling(DCeiling::ceilRaiseByValue, ln, arg0, SpecialSpeed(arg1), 0, arg2, SpecialCrush(arg4), 0,
	    SpecialChange(arg3), 0);
}

MOVER_HANDLER(Ceiling_CrushAndRaise)
{
	// The second speed is half the first. For example, arg1 16 gives SpecialSpeed(16) and half of
	// that. The distance is a fixed 8.
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg1) / 2, 8, arg2,
	    0, 0, SpecialCrushMode(arg3));
}

MOVER_HANDLER(Ceiling_LowerAndCrush)
{
	// Both speeds are equal. An arg1 of exactly 8 counts as the slow speed for MoverCrushModeB.
	return MoverCeiling(DCeiling::ceilLowerAndCrush, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg1), 8, arg2, 0, 0,
	    MoverCrushModeB(arg3, arg1 == 8));
}

MOVER_HANDLER(Ceiling_CrushStop)
{
	// arg1 reaches EV_CeilingCrushStop through SpecialThreeWay. The line is not passed.
	return EV_CeilingCrushStop(arg0, SpecialThreeWay(arg1));
}

MOVER_HANDLER(Ceiling_CrushRaiseAndStay)
{
	return MoverCeiling(DCeiling::ceilCrushRaiseAndStay, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg1) / 2, 8,
	    arg2, 0, 0, SpecialCrushMode(arg3));
}

MOVER_HANDLER(Ceiling_MoveToValue)
{
	return MoverCeiling(DCeiling::ceilMoveToValue, ln, arg0, SpecialSpeed(arg1), 0, MoverSigned(arg2, arg3), -1, 0,
	    SpecialChange(arg4), 0);
}

MOVER_HANDLER(Ceiling_MoveToValueTimes8)
{
	return MoverCeiling(DCeiling::ceilMoveToValue, ln, arg0, SpecialSpeed(arg1), 0,
	    MoverSigned(SpecialTimes8(arg2), arg3), -1, 0, SpecialChange(arg4), 0);
}

MOVER_HANDLER(Ceiling_LowerAndCrushDist)
{
	// Like Ceiling_LowerAndCrush, but arg3 replaces the fixed distance of 8, and arg4 is the
	// crush-mode argument.
	return MoverCeiling(DCeiling::ceilLowerAndCrush, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg1), arg3, arg2, 0,
	    0, MoverCrushModeB(arg4, arg1 == 8));
}

MOVER_HANDLER(Ceiling_CrushAndRaiseSilentDist)
{
	// The argument order differs from the A crushers: arg1 is the distance, arg2 the speed for
	// both directions and arg3 the crush. Silent is 1.
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg2), SpecialSpeed(arg2), arg1, arg3, 1,
	    0, MoverCrushModeB(arg4, arg2 == 8));
}

MOVER_HANDLER(Ceiling_CrushAndRaiseDist)
{
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg2), SpecialSpeed(arg2), arg1, arg3, 0,
	    0, MoverCrushModeB(arg4, arg2 == 8));
}

MOVER_HANDLER(Generic_Crusher2)
{
	// A nonzero arg3 gives silent value 2. The crush mode is always crushOrsek, whatever the
	// speeds.
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg4,
	    arg3 != 0 ? 2 : 0, 0, DCeiling::crushOrsek);
}

MOVER_HANDLER(Ceiling_LowerToHighestFloor)
{
	// arg4 goes to the height slot, and arg3 is the crush.
	return MoverCeiling(DCeiling::ceilLowerToHighestFloor, ln, arg0, SpecialSpeed(arg1), 0, arg4, SpecialCrush(arg3),
	    0, SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_LowerInstant)
{
	// Both speeds are 0. The height is SpecialTimes8 of arg2.
	return MoverCeiling(DCeiling::ceilLowerInstant, ln, arg0, 0, 0, SpecialTimes8(arg2), SpecialCrush(arg4), 0,
	    SpecialChange(arg3), 0);
}

MOVER_HANDLER(Ceiling_RaiseInstant)
{
	// Unlike Ceiling_LowerInstant, there is no crush argument, so -1 is passed.
	return MoverCeiling(DCeiling::ceilRaiseInstant, ln, arg0, 0, 0, SpecialTimes8(arg2), -1, 0, SpecialChange(arg3),
	    0);
}

MOVER_HANDLER(Ceiling_CrushRaiseAndStayA)
{
	// The two speeds are separate arguments. The crush mode comes from SpecialCrushMode directly,
	// with no speed rule.
	return MoverCeiling(DCeiling::ceilCrushRaiseAndStay, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg3, 0,
	    0, SpecialCrushMode(arg4));
}

MOVER_HANDLER(Ceiling_CrushAndRaiseA)
{
	// Counts as slow only when both speed arguments are 8. For example, 8 and 16 uses crushThrough
	// unless arg4 is from 1 to 3 or the game is Orsek.
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg3, 0, 0,
	    MoverCrushModeB(arg4, arg1 == 8 && arg2 == 8));
}

MOVER_HANDLER(Ceiling_CrushAndRaiseSilentA)
{
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg3, 1, 0,
	    MoverCrushModeB(arg4, arg1 == 8 && arg2 == 8));
}

MOVER_HANDLER(Ceiling_RaiseByValueTimes8)
{
	return MoverCeiling(DCeiling::ceilRaiseByValue, ln, arg0, SpecialSpeed(arg1), 0, SpecialTimes8(arg2), -1, 0,
	    SpecialChange(arg3), 0);
}

MOVER_HANDLER(Ceiling_LowerByValueTimes8)
{
	return MoverCeiling(DCeiling::ceilLowerByValue, ln, arg0, SpecialSpeed(arg1), 0, SpecialTimes8(arg2), -1, 0,
	    SpecialChange(arg3), 0);
}

MOVER_HANDLER(Generic_Ceiling)
{
	// Uses the same arg3 and arg4 layout as Generic_Floor. One speed serves both speed slots, and
	// the sound is never silenced.
	static constexpr int down[6] = {DCeiling::ceilLowerToHighest, DCeiling::ceilLowerToLowest,
	    DCeiling::ceilLowerToNearest, DCeiling::ceilLowerToHighestFloor, DCeiling::ceilLowerToFloor,
	    DCeiling::ceilLowerByTexture};
	static constexpr int up[6] = {DCeiling::ceilRaiseToHighest, DCeiling::ceilRaiseToLowest,
	    DCeiling::ceilRaiseToNearest, DCeiling::ceilRaiseToHighestFloor, DCeiling::ceilRaiseToFloor,
	    DCeiling::ceilRaiseByTexture};
	const bool raise = (arg4 & 8) != 0;
	int type = raise ? DCeiling::ceilRaiseByValue : DCeiling::ceilLowerByValue;
	if (arg3 >= 1 && arg3 <= 6)
		type = raise ? up[arg3 - 1] : down[arg3 - 1];
	return MoverCeiling(type, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg1), arg2, (arg4 & 16) ? 20 : -1, 0,
	    arg4 & 7, 0);
}

MOVER_HANDLER(Generic_Crusher)
{
	// The mode comes from the raw speed arguments. For example, 16 and 32 crush through, while 16
	// and 16 slow down. A nonzero arg3 gives silent value 2.
	const int mode = arg1 > 24 || arg2 > 24 ? DCeiling::crushThrough : DCeiling::crushSlowdown;
	return MoverCeiling(DCeiling::ceilCrushAndRaise, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg4,
	    arg3 != 0 ? 2 : 0, 0, mode);
}

MOVER_HANDLER(Ceiling_RaiseToNearest)
{
	return MoverCeiling(DCeiling::ceilRaiseToNearest, ln, arg0, SpecialSpeed(arg1), 0, 0, -1, 0, SpecialChange(arg2),
	    0);
}

MOVER_HANDLER(Ceiling_LowerToLowest)
{
	return MoverCeiling(DCeiling::ceilLowerToLowest, ln, arg0, SpecialSpeed(arg1), 0, 0, SpecialCrush(arg3), 0,
	    SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_LowerToFloor)
{
	return MoverCeiling(DCeiling::ceilLowerToFloor, ln, arg0, SpecialSpeed(arg1), 0, arg4, SpecialCrush(arg3), 0,
	    SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_CrushRaiseAndStaySilA)
{
	return MoverCeiling(DCeiling::ceilCrushRaiseAndStay, ln, arg0, SpecialSpeed(arg1), SpecialSpeed(arg2), 0, arg3, 1,
	    0, SpecialCrushMode(arg4));
}

MOVER_HANDLER(Ceiling_RaiseToHighest)
{
	return MoverCeiling(DCeiling::ceilRaiseToHighest, ln, arg0, SpecialSpeed(arg1), 0, 0, -1, 0, SpecialChange(arg2),
	    0);
}

MOVER_HANDLER(Ceiling_ToHighestInstant)
{
	// Runs the lowering type at raw speed 2. arg1 is the change mode and arg2 the crush.
	return MoverCeiling(DCeiling::ceilLowerToHighest, ln, arg0, 2, 0, 0, SpecialCrush(arg2), 0, SpecialChange(arg1),
	    0);
}

MOVER_HANDLER(Ceiling_LowerToNearest)
{
	return MoverCeiling(DCeiling::ceilLowerToNearest, ln, arg0, SpecialSpeed(arg1), 0, 0, SpecialCrush(arg3), 0,
	    SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_RaiseToLowest)
{
	return MoverCeiling(DCeiling::ceilRaiseToLowest, ln, arg0, SpecialSpeed(arg1), 0, 0, -1, 0, SpecialChange(arg2),
	    0);
}

MOVER_HANDLER(Ceiling_RaiseToHighestFloor)
{
	return MoverCeiling(DCeiling::ceilRaiseToHighestFloor, ln, arg0, SpecialSpeed(arg1), 0, 0, -1, 0,
	    SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_ToFloorInstant)
{
	// Runs ceilRaiseToFloor at raw speed 2. arg3 is the height, arg2 the crush and arg1 the change
	// mode.
	return MoverCeiling(DCeiling::ceilRaiseToFloor, ln, arg0, 2, 0, arg3, SpecialCrush(arg2), 0, SpecialChange(arg1),
	    0);
}

MOVER_HANDLER(Ceiling_RaiseByTexture)
{
	return MoverCeiling(DCeiling::ceilRaiseByTexture, ln, arg0, SpecialSpeed(arg1), 0, 0, -1, 0, SpecialChange(arg2),
	    0);
}

MOVER_HANDLER(Ceiling_LowerByTexture)
{
	return MoverCeiling(DCeiling::ceilLowerByTexture, ln, arg0, SpecialSpeed(arg1), 0, 0, SpecialCrush(arg3), 0,
	    SpecialChange(arg2), 0);
}

MOVER_HANDLER(Ceiling_Stop)
{
	return EV_StopCeiling(arg0, ln);
}

MOVER_HANDLER(Ceiling_MoveToValueAndCrush)
{
	// arg2 is the target as given, with no negation argument. arg4 with speed argument 8 picks the
	// crush mode.
	return MoverCeiling(DCeiling::ceilMoveToValue, ln, arg0, SpecialSpeed(arg1), 0, arg2, SpecialCrush(arg3), 0, 0,
	    MoverCrushModeB(arg4, arg1 == 8));
}

#undef MOVER_HANDLER
