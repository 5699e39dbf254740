// The least versions of the level change and the savegame path that the net
// commands call: they record the call.

#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "playsim/standinlog.h"

void G_ChangeLevel(const char *levelname, int position, int flags, int nextSkill)
{
	StandInLog.Record("G_ChangeLevel", levelname != nullptr ? levelname : "null", position, flags, nextSkill);
}

FString G_BuildSaveName(const char *prefix, int slot)
{
	StandInLog.Record("G_BuildSaveName", prefix, slot);
	FString name = prefix;
	if (slot >= 0)
		name.AppendFormat("%d", slot);
	return name;
}
