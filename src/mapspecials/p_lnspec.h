#pragma once
// Line specials: the numbered actions that map lines, things and scripts run.

#include <array>
#include <cstdint>

#include "core/tarray.h"

class AActor;
struct line_t;

// A special that scripts and the console may name.
struct FLineSpecial
{
	const char *name;
	int32_t number;
	int8_t min_args;   // -1: only a map line may carry the special
	int8_t max_args;
	uint8_t map_args;
};

// The number of the special of that name (any case), with its least and
// most argument counts for a call by name when the pointers are given; 0
// when the name is no special, the out values then untouched.
int P_FindLineSpecial(const char *string, int *min_args = nullptr, int *max_args = nullptr);
// The special of that number, or null when the number names none.
const FLineSpecial *P_GetLineSpecialInfo(int num);
// The highest special number.
int P_GetMaxLineSpecial();

// The named specials, sorted by name without regard to case, and the same
// records by number: one slot per number up to the highest, null where no
// special has the number.
extern const FLineSpecial LineSpecialNames[255];
extern TArray<const FLineSpecial *> LineSpecialTable;

// A special's handler: the line that carries it (null for things and
// scripts), the actor that set it off, whether from the line's back side,
// and its five arguments. Non-zero when the special did something; script
// callers read it as the special's value.
using lnSpecFunc = int (*)(line_t *line, AActor *activator, bool backSide, int arg0, int arg1, int arg2, int arg3,
    int arg4);
constexpr int NUM_LINESPECIALS = 281;
// The handler of every number from 0 to 280. The special families put their
// handlers into their slots; every other slot holds LS_NOP.
extern std::array<lnSpecFunc, NUM_LINESPECIALS> LineSpecials;
// Does nothing and reports that.
int LS_NOP(line_t *line, AActor *activator, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);

// Numbers of the specials that map loading and the level start interpret.
enum ELineSpecial
{
	Polyobj_StartLine = 1,
	Polyobj_ExplicitLine = 5,
	Transfer_WallLight = 16,
	Sector_Attach3dMidtex = 48,
	Sector_SetLink = 51,
	Sector_SetPortal = 57,
	Sector_CopyScroller = 58,
	Scroll_Texture_Left = 100,
	Scroll_Texture_Right = 101,
	Scroll_Texture_Up = 102,
	Scroll_Texture_Down = 103,
	Line_SetIdentification = 121,
	Line_SetPortal = 156,
	Sector_Set3DFloor = 160,
	Plane_Align = 181,
	Static_Init = 190,
	TranslucentLine = 208,
	Transfer_Heights = 209,
	Transfer_FloorLight = 210,
	Transfer_CeilingLight = 211,
	Teleport_Line = 215,
	Sector_SetWind = 218,
	Sector_SetFriction = 219,
	Sector_SetCurrent = 220,
	Scroll_Texture_Both = 221,
	Scroll_Texture_Model = 222,
	Scroll_Floor = 223,
	Scroll_Ceiling = 224,
	Scroll_Texture_Offsets = 225,
	PointPush_SetForce = 227,
};

// Kinds of Static_Init, its second argument.
enum
{
	Init_Gravity = 0,
	Init_Color = 1,
	Init_Damage = 2,
	Init_SectorLink = 3,
	Init_EDSector = 253,
	Init_EDLine = 254,
	Init_TransferSky = 255,
};

// Fills the spawn-number tables from the map definitions.
void InitSpawnablesFromMapinfo();

// Runs special num for the activator, as if triggered from the given side of
// line (null when no line is involved), and returns the special's result; a
// number outside 0 to 280 runs nothing and gives 0. Special 84 reads a
// negative script number as a negated script name index.
int P_ExecuteSpecial(int num, line_t *line, AActor *activator, bool backSide, int arg1, int arg2, int arg3,
    int arg4, int arg5);
