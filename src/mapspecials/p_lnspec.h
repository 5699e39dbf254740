#pragma once
// Line specials: the numbered actions that map lines, things and scripts run.

#include <cstdint>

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
// when the name is no special.
int P_FindLineSpecial(const char *string, int *min_args = nullptr, int *max_args = nullptr);
// The special of that number, or null when the number names none.
const FLineSpecial *P_GetLineSpecialInfo(int num);

// Numbers of the specials that map loading interprets.
enum ELineSpecial
{
	Polyobj_StartLine = 1,
	Polyobj_ExplicitLine = 5,
	Line_SetIdentification = 121,
	Line_SetPortal = 156,
	Sector_Set3DFloor = 160,
	Plane_Align = 181,
	Static_Init = 190,
	TranslucentLine = 208,
	Transfer_Heights = 209,
	Teleport_Line = 215,
	Scroll_Texture_Model = 222,
};

// Kinds of Static_Init, its second argument.
enum
{
	Init_Color = 1,
	Init_SectorLink = 3,
	Init_EDSector = 253,
	Init_EDLine = 254,
};

// Fills the spawn-number tables from the map definitions.
void InitSpawnablesFromMapinfo();

// Runs special num for the activator, as if triggered from the given side of
// line (null when no line is involved), and returns the special's result.
// Special 84 reads a negative script number as a negated script name index.
int P_ExecuteSpecial(int num, line_t *line, AActor *activator, bool backSide, int arg1, int arg2, int arg3,
    int arg4, int arg5);

// Until the special handlers exist, P_ExecuteSpecial records each call here
// and returns SpecialResult.
struct FSpecialCall
{
	int Special;
	line_t *Line;
	AActor *Activator;
	bool BackSide;
	int Args[5];
};
extern FSpecialCall LastSpecialCall;
extern int SpecialCallCount;
extern int SpecialResult;
