// The console commands that start a new game on a map ("map", "recordmap",
// "open") and list the maps and the hub snapshots.

#include <strings.h>

#include <memory>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/mapdata.h"
#include "resourcefiles/w_wad.h"

namespace
{

// "coop" or "dm" after the map name asks for multiplayer rules.
void MapCommandGameMode(FCommandLine &argv, int at)
{
	if (argv.argc() <= at)
		return;
	if (strcasecmp(argv[at], "coop") == 0)
	{
		deathmatch = 0;
		multiplayernext = true;
	}
	else if (strcasecmp(argv[at], "dm") == 0)
	{
		deathmatch = 1;
		multiplayernext = true;
	}
}

// Whether the map has data; a recoverable error raised while looking is
// printed, and the map counts as missing.
bool MapCommandExists(const char *mapname, bool &failed)
{
	failed = false;
	try
	{
		return P_CheckMapData(mapname);
	}
	catch (const CRecoverableError &error)
	{
		failed = true;
		if (error.GetMessage()[0] != '\0')
			Printf("%s", error.GetMessage());
	}
	return false;
}

// The map test and request that "map" and "recordmap" share; false when
// no new game was asked for. mapname is the map as named ("*": the
// current one).
bool MapCommandStart(FCommandLine &argv, int at, FString &named)
{
	const char *mapname = argv[at];
	if (strcmp(mapname, "*") == 0)
		mapname = level.MapName.GetChars();
	bool failed;
	if (!MapCommandExists(mapname, failed))
	{
		if (!failed)
			Printf("No map %s\n", mapname);
		return false;
	}
	named = mapname;
	MapCommandGameMode(argv, at + 1);
	G_DeferedInitNew(mapname);
	return true;
}

} // namespace

CCMD(map)
{
	if (netgame)
	{
		Printf("Use \034+changemap\034- instead. \034+Map\034- is for single-player only.\n");
		return;
	}
	if (argv.argc() < 2)
	{
		Printf("Usage: map <map name> [coop|dm]\n");
		return;
	}
	FString named;
	MapCommandStart(argv, 1, named);
}

CCMD(recordmap)
{
	if (netgame)
	{
		Printf("You cannot record a new game while in a netgame.");
		return;
	}
	if (argv.argc() < 3)
	{
		Printf("Usage: recordmap <filename> <map name> [coop|dm]\n");
		return;
	}
	FString named;
	if (!MapCommandStart(argv, 2, named))
		return;
	gameaction = EGameAction::RecordDemo;
	newdemoname = argv[1];
	newdemomap = named;
}

CCMD(open)
{
	if (netgame)
	{
		Printf("You cannot use open in multiplayer games.\n");
		return;
	}
	if (argv.argc() < 2)
	{
		Printf("Usage: open <map file> [coop|dm]\n");
		return;
	}
	FString mapname = "file:";
	mapname += argv[1];
	bool failed;
	if (!MapCommandExists(mapname.GetChars(), failed))
	{
		if (!failed)
			Printf("No map %s\n", mapname.GetChars());
		return;
	}
	MapCommandGameMode(argv, 2);
	gameaction = EGameAction::NewGameNextTic;
	pendingmap = mapname;
	pendingskill = -1;
}

UNSAFE_CCMD(listmaps)
{
	for (level_info_t &info : wadlevelinfos)
	{
		std::unique_ptr<MapData> map(P_OpenMapData(info.MapName.GetChars(), true));
		if (map == nullptr)
			continue;
		const char *file = map->lumpNumber >= 0 ? Wads.GetWadFullName(Wads.GetLumpFile(map->lumpNumber))
		                                        : info.MapName.GetChars();
		Printf("%s: '%s' (%s)\n", info.MapName.GetChars(), info.LookupLevelName().GetChars(), file);
	}
}

UNSAFE_CCMD(listsnapshots)
{
	for (level_info_t &info : wadlevelinfos)
	{
		if (info.Snapshot.Payload != nullptr)
			Printf("%s (%u -> %u bytes)\n", info.MapName.GetChars(), info.Snapshot.PackedSize,
			    info.Snapshot.UnpackedSize);
	}
}
