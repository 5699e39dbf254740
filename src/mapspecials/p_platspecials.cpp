// The platform, stair, elevator, pillar, waggle, donut and floor-change
// specials. Speeds are eighths of a unit a tic, heights units (eighths of
// them for the "Times8" heights), delays tics unless converted from eighths
// of a second.

#include "mapspecials/p_platspecials.h"

#include "maploader/r_defs.h"
#include "mapspecials/p_elevator.h"
#include "mapspecials/p_pillar.h"
#include "mapspecials/p_plats.h"
#include "mapspecials/p_specialargs.h"
#include "mapspecials/p_stairs.h"
#include "mapspecials/p_waggle.h"
#include "video/gi.h"

namespace
{

// Gives every handler the parameter list the header declares, so the definitions below match those
// declarations. Macros ignore namespaces, so handlers written after the anonymous namespace closes
// keep outside linkage. No handler reads the side flag, so it stays unnamed.
#define PLAT_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, bool, [[maybe_unused]] int arg0, \
	    [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, [[maybe_unused]] int arg4)

// Specials give the speed in arg1 and the step height in arg2, and the callers below reorder them
// into this call's order. Only the speed is converted here; the height and delay reach
// EV_BuildStairs raw.
bool PlatStairs(int tag, int direction, line_t *ln, int stepheight, int speed, int delay, int reset, int mode)
{
	return EV_BuildStairs(tag, direction, ln, stepheight, SpecialSpeed(speed), delay, reset, 0, mode);
}

} // namespace

// Platforms

PLAT_HANDLER(Plat_PerpetualRaise)
{
	// The lip is fixed at 8, so PlatSetup puts the low end 8 units above the lowest neighbouring
	// floor. The Lip variant below takes it from arg3.
	return EV_DoPlat(arg0, ln, DPlat::platPerpetualRaise, 0, SpecialSpeed(arg1), arg2, 8, 0);
}

PLAT_HANDLER(Plat_PerpetualRaiseLip)
{
	return EV_DoPlat(arg0, ln, DPlat::platPerpetualRaise, 0, SpecialSpeed(arg1), arg2, arg3, 0);
}

PLAT_HANDLER(Plat_Stop)
{
	// arg3 chooses removing over suspending. The answer is true even when no platform has the tag.
	EV_StopPlat(arg0, SpecialThreeWay(arg3));
	return true;
}

PLAT_HANDLER(Plat_DownWaitUpStay)
{
	return EV_DoPlat(arg0, ln, DPlat::platDownWaitUpStay, 0, SpecialSpeed(arg1), arg2, 8, 0);
}

PLAT_HANDLER(Plat_DownWaitUpStayLip)
{
	// The two lift types move alike. A nonzero arg4 only changes the sound to Floor, and IsLift
	// counts both types.
	return EV_DoPlat(arg0, ln, arg4 != 0 ? DPlat::platDownWaitUpStayLip : DPlat::platDownWaitUpStay, 0,
	    SpecialSpeed(arg1), arg2, arg3, 0);
}

PLAT_HANDLER(Plat_DownByValue)
{
	return EV_DoPlat(arg0, ln, DPlat::platDownByValue, SpecialTimes8(arg3), SpecialSpeed(arg1), arg2, 0, 0);
}

PLAT_HANDLER(Plat_UpWaitDownStay)
{
	return EV_DoPlat(arg0, ln, DPlat::platUpWaitDownStay, 0, SpecialSpeed(arg1), arg2, 0, 0);
}

PLAT_HANDLER(Plat_UpNearestWaitDownStay)
{
	return EV_DoPlat(arg0, ln, DPlat::platUpNearestWaitDownStay, 0, SpecialSpeed(arg1), arg2, 0, 0);
}

PLAT_HANDLER(Plat_UpByValue)
{
	return EV_DoPlat(arg0, ln, DPlat::platUpByValue, SpecialTimes8(arg3), SpecialSpeed(arg1), arg2, 0, 0);
}

PLAT_HANDLER(Plat_UpByValueStayTx)
{
	// Here the height comes from arg2 and there is no wait. Change 2 copies the line's front floor
	// texture but keeps the sector's special.
	return EV_DoPlat(arg0, ln, DPlat::platUpByValueStay, SpecialTimes8(arg2), SpecialSpeed(arg1), 0, 0, 2);
}

PLAT_HANDLER(Plat_RaiseAndStayTx0)
{
	int type;
	// arg3 1 or 2 chooses the type outright. Any other value falls back on the game: the lockout
	// type for GAME_Valtrin, whose arrival blocks the floor for good, and plain raise-and-stay
	// otherwise.
	if (arg3 == 1)
		type = DPlat::platRaiseAndStay;
	else if (arg3 == 2)
		type = DPlat::platRaiseAndStayLockout;
	else
		type = (gameinfo.gametype & GAME_Valtrin) ? DPlat::platRaiseAndStayLockout : DPlat::platRaiseAndStay;
	return EV_DoPlat(arg0, ln, type, 0, SpecialSpeed(arg1), 0, 0, 1);
}

PLAT_HANDLER(Plat_ToggleCeiling)
{
	// Speed, height and wait are all zero: the toggle jumps in one move. EV_DoPlat first wakes the
	// tag's suspended platforms.
	return EV_DoPlat(arg0, ln, DPlat::platToggle, 0, 0, 0, 0, 0);
}

PLAT_HANDLER(Generic_Lift)
{
	// Targets 1 to 4; anything else raises by the height.
	static constexpr int types[4] = {DPlat::platDownWaitUpStay, DPlat::platDownToNearestFloor,
	    DPlat::platDownToLowestCeiling, DPlat::platPerpetualRaise};
	// arg3 1 to 4 picks from the table; for example, 2 gives a lift down to the next lower floor.
	// Any other value raises by arg4, and only that type reads the height.
	const int type = arg3 >= 1 && arg3 <= 4 ? types[arg3 - 1] : DPlat::platUpByValue;
	return EV_DoPlat(arg0, ln, type, SpecialTimes8(arg4), SpecialSpeed(arg1), SpecialOctics(arg2), 0, 0);
}

// Stairs

PLAT_HANDLER(Stairs_BuildDown)
{
	return PlatStairs(arg0, buildDown, ln, arg2, arg1, arg3, arg4, stairUseSpecials);
}

PLAT_HANDLER(Stairs_BuildUp)
{
	return PlatStairs(arg0, buildUp, ln, arg2, arg1, arg3, arg4, stairUseSpecials);
}

PLAT_HANDLER(Stairs_BuildDownSync)
{
	// The Sync variants pass no delay and take the reset from arg3. The Yelk ones leave
	// stairUseSpecials out of the mode.
	return PlatStairs(arg0, buildDown, ln, arg2, arg1, 0, arg3, stairUseSpecials | stairSync);
}

PLAT_HANDLER(Stairs_BuildUpSync)
{
	return PlatStairs(arg0, buildUp, ln, arg2, arg1, 0, arg3, stairUseSpecials | stairSync);
}

PLAT_HANDLER(Stairs_BuildUpYelk)
{
	return PlatStairs(arg0, buildUp, ln, arg2, arg1, arg3, arg4, 0);
}

PLAT_HANDLER(Stairs_BuildDownYelk)
{
	return PlatStairs(arg0, buildDown, ln, arg2, arg1, arg3, arg4, 0);
}

PLAT_HANDLER(Stairs_BuildUpYelkSync)
{
	return PlatStairs(arg0, buildUp, ln, arg2, arg1, 0, arg3, stairSync);
}

PLAT_HANDLER(Stairs_BuildDownYelkSync)
{
	return PlatStairs(arg0, buildDown, ln, arg2, arg1, 0, arg3, stairSync);
}

PLAT_HANDLER(Stairs_BuildUpYelkCrush)
{
	return PlatStairs(arg0, buildUp, ln, arg2, arg1, arg3, arg4, stairCrush);
}

PLAT_HANDLER(Generic_Stairs)
{
	// Bit 0 of arg3 sets the direction, and bit 1 goes through as its own argument. After a build,
	// a repeatable line still carrying special 204 flips bit 0, so arg3 0 builds down first and up
	// next time. Activation without a line skips the flip.
	const int direction = (arg3 & 1) ? buildUp : buildDown;
	const bool built =
	    EV_BuildStairs(arg0, direction, ln, arg2, SpecialSpeed(arg1), 0, arg4, arg3 & 2, 0);
	// A repeatable line builds the other way next time.
	if (built && ln != nullptr && (ln->flags & ML_REPEAT_SPECIAL) && ln->special == 204)
		ln->args[3] ^= 1;
	return built;
}

// Elevators and floor changes

PLAT_HANDLER(FloorAndCeiling_LowerByValue)
{
	// arg2 is the distance, and the tag in arg0 goes last.
	return EV_DoElevator(ln, DElevator::elevateLower, SpecialSpeed(arg1), arg2, arg0);
}

PLAT_HANDLER(FloorAndCeiling_RaiseByValue)
{
	return EV_DoElevator(ln, DElevator::elevateRaise, SpecialSpeed(arg1), arg2, arg0);
}

PLAT_HANDLER(Elevator_RaiseToNearest)
{
	return EV_DoElevator(ln, DElevator::elevateUp, SpecialSpeed(arg1), 0, arg0);
}

PLAT_HANDLER(Elevator_MoveToFloor)
{
	return EV_DoElevator(ln, DElevator::elevateCurrent, SpecialSpeed(arg1), 0, arg0);
}

PLAT_HANDLER(Elevator_LowerToNearest)
{
	return EV_DoElevator(ln, DElevator::elevateDown, SpecialSpeed(arg1), 0, arg0);
}

PLAT_HANDLER(Floor_TransferTrigger)
{
	return EV_DoChange(ln, trigChangeOnly, arg0);
}

PLAT_HANDLER(Floor_TransferNumeric)
{
	return EV_DoChange(ln, numChangeOnly, arg0);
}

// Pillars, waggles and the donut

PLAT_HANDLER(Pillar_Build)
{
	// Build passes a crush of -1 and no second height. Open takes the second height from arg3.
	return EV_DoPillar(DPillar::pillarBuild, ln, arg0, SpecialSpeed(arg1), arg2, 0, -1, false);
}

PLAT_HANDLER(Pillar_Open)
{
	return EV_DoPillar(DPillar::pillarOpen, ln, arg0, SpecialSpeed(arg1), arg2, arg3, -1, false);
}

PLAT_HANDLER(Pillar_BuildAndCrush)
{
	return EV_DoPillar(DPillar::pillarBuild, ln, arg0, SpecialSpeed(arg1), arg2, 0, arg3, SpecialThreeWay(arg4));
}

PLAT_HANDLER(Floor_Waggle)
{
	// Waggle arguments go through unconverted, and the last argument picks the ceiling.
	return EV_StartWaggle(arg0, ln, arg1, arg2, arg3, arg4, false);
}

PLAT_HANDLER(Ceiling_Waggle)
{
	return EV_StartWaggle(arg0, ln, arg1, arg2, arg3, arg4, true);
}

PLAT_HANDLER(Floor_Donut)
{
	return EV_DoDonut(arg0, ln, SpecialSpeed(arg1), SpecialSpeed(arg2));
}
