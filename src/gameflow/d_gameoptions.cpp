/*
 * Turns the command line's game options into rule flags, skill, start map and timers, then shows
 * them on the start-up screen. D_DoGameOptions keeps a fixed order: the rules come first, then a
 * default start map that -skill, -warp and +map may replace, each of them setting autostart. +map
 * runs after -warp, so a +map whose map is found wins. Turbo and timer values follow, and the
 * report comes last because it reads the finished dmflags, startmap and gameskill.
 */
#include "gameflow/d_gameoptions.h"

#include <cstdlib>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "objects/dargs.h"
#include "platform/d_gamecvars.h"
#include "platform/d_runstate.h"
#include "platform/st_start.h"
#include "video/gi.h"

FString startmap;
bool autostart;
bool devparm;

namespace
{

// Starts from the current dmflags and only adds bits. -altdeath is tested first and wins over
// -deathmatch, which also keeps weapons.
int RuleFlags()
{
	int flags = *dmflags;
	if (Args->CheckParm("-nomonsters"))
		flags |= DF_NO_MONSTERS;
	if (Args->CheckParm("-respawn"))
		flags |= DF_MONSTER_RESPAWN;
	if (Args->CheckParm("-fast"))
		flags |= DF_FAST_MONSTERS;

	if (Args->CheckParm("-altdeath"))
	{
		deathmatch = 1;
		flags |= DF_ITEM_RESPAWN;
	}
	else if (Args->CheckParm("-deathmatch"))
	{
		deathmatch = 1;
		flags |= DF_WEAPON_STAY | DF_ITEM_RESPAWN;
	}
	return flags;
}

FString DefaultStartMap()
{
	if (gameinfo.gametype == 4)
		return "&wt@01";
	return (gameinfo.flags & GI_MAPxx) ? "MAP01" : "E1M1";
}

void ApplyWarp()
{
	int p = Args->CheckParm("-warp");
	// A -warp given as the last argument, with no value after it, is ignored.
	if (p == 0 || p + 1 >= Args->NumArgs())
		return;

	int ep = int(strtol(Args->GetArg(p + 1), nullptr, 10));
	if (gameinfo.flags & GI_MAPxx)
	{
		startmap = CalcMapName(1, ep);
	}
	else if (p + 2 < Args->NumArgs())
	{
		int map = int(strtol(Args->GetArg(p + 2), nullptr, 10));
		// Episode games take two numbers: -warp 2 5 gives CalcMapName(2, 5). A map outside 1 to 9,
		// as in -warp 2 12, falls back to CalcMapName(1, 2).
		startmap = (map >= 1 && map <= 9) ? CalcMapName(ep, map) : CalcMapName(1, ep);
	}
	else
	{
		startmap = CalcMapName(1, ep);
	}
	autostart = true;
}

void ApplyMap()
{
	// Taken out of the list, so the console does not run it as a command.
	FString mapvalue = Args->TakeValue("+map");
	if (mapvalue.IsEmpty())
		return;
	// An unknown map only prints a message; startmap and autostart stay as they were.
	if (P_CheckMapData(mapvalue.GetChars()))
	{
		startmap = mapvalue;
		autostart = true;
	}
	else
	{
		Printf("Can't find map %s\n", mapvalue.GetChars());
	}
}

void ApplyTimers()
{
	if (const char *v = Args->CheckValue("-turbo"))
	{
		double amount = strtod(v, nullptr);
		Printf("turbo scale: %.0f%%\n", amount);
		turbo = float(amount);
	}
	if (const char *v = Args->CheckValue("-timer"))
	{
		double time = strtod(v, nullptr);
		Printf("Levels will end after %g minute%s.\n", time, time > 1 ? "s" : "");
		timelimit = float(time);
	}
	// -avg wins over -timer because it is tested after it.
	if (Args->CheckValue("-avg"))
		timelimit = 20.f;
}

void ReportOptions()
{
	if (StartScreen == nullptr)
		return;
	if (deathmatch != 0)
		StartScreen->AppendStatusLine("DeathMatch...");
	int flags = *dmflags;
	if (flags & DF_NO_MONSTERS)
		StartScreen->AppendStatusLine("No Monsters...");
	if (flags & DF_MONSTER_RESPAWN)
		StartScreen->AppendStatusLine("Respawning...");
	if (autostart)
	{
		FString temp;
		temp.Format("Warp to map %s, Skill %d ", startmap.GetChars(), gameskill + 1);
		StartScreen->AppendStatusLine(temp.GetChars());
	}
}

} // namespace

void D_DoGameOptions()
{
	if (!batchrun)
		Printf("Checking cmd-line parameters...\n");

	devparm = Args->CheckParm("-devparm") != 0;
	dmflags = RuleFlags();

	startmap = DefaultStartMap();
	autostart = StoredWarp.IsNotEmpty();

	if (const char *v = Args->CheckValue("-skill"))
	{
		// Only the first character counts: -skill 3 gives gameskill 2, which ReportOptions prints
		// back as Skill 3.
		gameskill = v[0] - '1';
		autostart = true;
	}

	ApplyWarp();
	ApplyMap();

	if (devparm)
		Printf("%s", GStrings("D_DEVSTR"));

	ApplyTimers();
	ReportOptions();
}
