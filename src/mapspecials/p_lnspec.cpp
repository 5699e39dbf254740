// Until the special handlers exist, the name table holds the specials that
// the console and the tests reach by name. It stays sorted by name (any case)
// for the binary search.

#include "mapspecials/p_lnspec.h"

#include <strings.h>

namespace
{

const FLineSpecial LineSpecialNames[] = {
	{ "ACS_ExecuteWithResult", 84, 1, 5, 5 },
	{ "Door_Close", 10, 2, 3, 3 },
	{ "Door_Open", 11, 2, 3, 3 },
	{ "Door_Raise", 12, 3, 4, 4 },
	{ "Exit_Normal", 243, 1, 1, 1 },
	{ "Floor_LowerByValue", 20, 3, 4, 4 },
	{ "Floor_Stop", 275, 1, 1, 1 },
	{ "Generic_Door", 202, 5, 5, 5 },
	{ "Line_Horizon", 9, -1, 0, 0 },
	{ "Plat_DownWaitUpStay", 62, 3, 3, 3 },
	{ "Polyobj_StartLine", 1, -1, -1, 4 },
	{ "Static_Init", 190, -1, -1, 4 },
	{ "Teleport", 70, 1, 3, 3 },
	{ "Teleport_NoFog", 71, 1, 4, 4 },
	{ "Teleport_ZombieChanger", 39, 2, 2, 2 },
};

} // namespace

int P_FindLineSpecial(const char *string, int *min_args, int *max_args)
{
	int min = 0;
	int max = int(sizeof(LineSpecialNames) / sizeof(LineSpecialNames[0])) - 1;
	while (min <= max)
	{
		int mid = (min + max) / 2;
		int cmp = strcasecmp(string, LineSpecialNames[mid].name);
		if (cmp == 0)
		{
			if (min_args != nullptr)
				*min_args = LineSpecialNames[mid].min_args;
			if (max_args != nullptr)
				*max_args = LineSpecialNames[mid].max_args;
			return LineSpecialNames[mid].number;
		}
		if (cmp < 0)
			max = mid - 1;
		else
			min = mid + 1;
	}
	return 0;
}

const FLineSpecial *P_GetLineSpecialInfo(int num)
{
	for (const FLineSpecial &special : LineSpecialNames)
	{
		if (special.number == num)
			return &special;
	}
	return nullptr;
}

// The map definitions define no spawn numbers yet.
void InitSpawnablesFromMapinfo()
{
}

FSpecialCall LastSpecialCall;
int SpecialCallCount;
int SpecialResult;

int P_ExecuteSpecial(int num, line_t *line, AActor *activator, bool backSide, int arg1, int arg2, int arg3,
    int arg4, int arg5)
{
	LastSpecialCall = {num, line, activator, backSide, {arg1, arg2, arg3, arg4, arg5}};
	SpecialCallCount++;
	return SpecialResult;
}
