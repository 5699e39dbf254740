// The least version of the savegame path that the net commands call: it
// records the call.

#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

FString G_BuildSaveName(const char *prefix, int slot)
{
	StandInLog.Record("G_BuildSaveName", prefix, slot);
	FString name = prefix;
	if (slot >= 0)
		name.AppendFormat("%d", slot);
	return name;
}
