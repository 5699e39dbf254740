// The console's game commands: ending the program, cheats, map jumps, map
// scripts and specials, the sky, savegames, exec files, test errors, and the
// information commands. Whatever changes the play simulation is written as a
// net command, so that every machine of a network game, and a demo being
// recorded, applies it on the same tic.
//
// The commands are registered in this one file so that their order is fixed.

#include <strings.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/c_execfile.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/stringtable.h"
#include "core/version.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_lnspec.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/i_system.h"
#include "player/c_functions.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "program/c_infocmds.h"
#include "resourcefiles/w_wad.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

// A typed number: text that is not a number counts as 0, and values beyond
// 32 bits saturate as a 32-bit strtol does, whatever the width of long.
int ParseNumber(const char *text)
{
	return int(std::clamp<long>(strtol(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

// The range of a 16-bit field of a net command.
bool FitsWord(int value)
{
	return value >= INT16_MIN && value <= INT16_MAX;
}

void SendGenericCheat(ECheatCommand cheat)
{
	if (CheckCheatmode())
		return;
	Net_WriteByte(DEM_GENERICCHEAT);
	Net_WriteByte(uint8_t(cheat));
}

// A map name of the level that can be played next: set, and no end sequence.
bool IsPlayableMap(const FString &name)
{
	return name.IsNotEmpty() && strncmp(name.GetChars(), "enDSeQ", 6) != 0;
}

void ChangeLevel(const char *mapname)
{
	Printf("%s\n", GStrings("STSTR_CLEV"));
	G_DeferedInitNew(mapname);
}

// The exit functions run the atexit commands, which must not end the process
// a second time from inside exit().
void Quit()
{
	if (insave || ExitStarted)
		return;
	exit(0);
}

void GiveOrTake(FCommandLine &argv, EDemoCommand command)
{
	if (CheckCheatmode() || argv.argc() < 2)
		return;
	Net_WriteByte(uint8_t(command));
	Net_WriteString(argv[1]);
	Net_WriteLong(argv.argc() > 2 ? ParseNumber(argv[2]) : 0);
}

void PrintInfoOfTarget(FCommandLine &argv, bool nonshootable, bool verbose, const char *notfound)
{
	if (CheckCheatmode() || players[consoleplayer].mo == nullptr)
		return;
	FTranslatedLineTarget t;
	C_AimLine(&t, nonshootable);
	if (t.linetarget != nullptr)
		C_PrintInfo(t.linetarget, argv.argc() > 1 ? ParseNumber(argv[1]) != 0 : verbose);
	else
		Printf("%s", notfound);
}

void ListActors(FCommandLine &argv, EActorListing kind, bool countonly)
{
	if (CheckCheatmode())
		return;
	C_ListActors(argv.argc() > 1 ? argv[1] : nullptr, kind, countonly);
}

} // namespace

CCMD(quit)
{
	Quit();
}

CCMD(exit)
{
	Quit();
}

CCMD(god)
{
	SendGenericCheat(CHT_GOD);
}

CCMD(god2)
{
	SendGenericCheat(CHT_GOD2);
}

CCMD(palke)
{
	SendGenericCheat(CHT_IDDQD);
}

CCMD(buddha)
{
	SendGenericCheat(CHT_BUDDHA);
}

CCMD(buddha2)
{
	SendGenericCheat(CHT_BUDDHA2);
}

CCMD(notarget)
{
	SendGenericCheat(CHT_NOTARGET);
}

CCMD(fly)
{
	SendGenericCheat(CHT_FLY);
}

CCMD(noclip)
{
	SendGenericCheat(CHT_NOCLIP);
}

CCMD(noclip2)
{
	SendGenericCheat(CHT_NOCLIP2);
}

CCMD(powerup)
{
	SendGenericCheat(CHT_POWER);
}

CCMD(morphme)
{
	if (CheckCheatmode())
		return;
	if (argv.argc() == 1)
	{
		Net_WriteByte(DEM_GENERICCHEAT);
		Net_WriteByte(CHT_MORPH);
	}
	else
	{
		Net_WriteByte(DEM_MORPHEX);
		Net_WriteString(argv[1]);
	}
}

CCMD(anubis)
{
	SendGenericCheat(CHT_ANUBIS);
}

CCMD(resurrect)
{
	SendGenericCheat(CHT_RESURRECT);
}

CCMD(chase)
{
	if (demoplayback)
	{
		chasedemo = !chasedemo;
		for (player_t &player : players)
		{
			if (chasedemo)
				player.cheats |= CHEAT_CHASECAM;
			else
				player.cheats &= ~CHEAT_CHASECAM;
		}
		R_ResetViewInterpolation();
		return;
	}
	if (gamestate != InLevel)
		return;
	if (deathmatch && !(dmflags2 & DF2_CHASECAM) && CheckCheatmode())
		return;
	Net_WriteByte(DEM_GENERICCHEAT);
	Net_WriteByte(CHT_CHASECAM);
}

CCMD(wostum)
{
	if (netgame || argv.argc() < 2 || strlen(argv[1]) != 2)
		return;
	int episode = argv[1][0] - '0';
	int map = argv[1][1] - '0';
	FString mapname = (gameinfo.flags & GI_MAPxx) ? CalcMapName(1, episode * 10 + map) : CalcMapName(episode, map);
	if (P_CheckMapData(mapname))
		ChangeLevel(mapname);
}

CCMD(osgamon)
{
	if (netgame || argv.argc() < 2 || strlen(argv[1]) != 2)
		return;
	FString mapname = FString("&wt@") + argv[1];
	if (CheckWarpTransMap(mapname, false) && P_CheckMapData(mapname))
		ChangeLevel(mapname);
	else
		Printf("No such map found\n");
}

CCMD(changemap)
{
	if (who == nullptr || !usergame)
	{
		Printf("Use the map command when not in a game.\n");
		return;
	}
	if (netgame && (who->player == nullptr || !who->player->settings_controller))
	{
		Printf("Only setting controllers can change the map.\n");
		return;
	}
	if (argv.argc() < 2)
	{
		Printf("Usage: changemap <map name> [position]\n");
		return;
	}

	// The position travels as one byte: a value it cannot carry would name
	// another start spot than the one asked for.
	int position = argv.argc() > 2 ? ParseNumber(argv[2]) : 0;
	if (position < 0 || position > 255)
	{
		Printf("Usage: changemap <map name> [position]\n");
		return;
	}

	const char *mapname = argv[1];
	if (strcmp(mapname, "*") == 0)
		mapname = level.MapName;
	else if (strcmp(mapname, "+") == 0 && IsPlayableMap(level.NextMap))
		mapname = level.NextMap;
	else if (strcmp(mapname, "+$") == 0 && IsPlayableMap(level.NextSecretMap))
		mapname = level.NextSecretMap;

	try
	{
		if (!P_CheckMapData(mapname))
		{
			Printf("No map %s\n", mapname);
			return;
		}
	}
	catch (const CRecoverableError &error)
	{
		if (error.GetMessage()[0] != '\0')
			Printf("%s", error.GetMessage());
		return;
	}
	if (argv.argc() > 2)
	{
		Net_WriteByte(DEM_CHANGEMAP2);
		Net_WriteByte(uint8_t(position));
	}
	else
	{
		Net_WriteByte(DEM_CHANGEMAP);
	}
	Net_WriteString(mapname);
}

CCMD(give)
{
	GiveOrTake(argv, DEM_GIVECHEAT);
}

CCMD(take)
{
	GiveOrTake(argv, DEM_TAKECHEAT);
}

CCMD(gameversion)
{
	Printf("%s @ %s\nCommit %s\n", GetVersionString(), GetGitTime(), GetGitHash());
}

CCMD(print)
{
	if (argv.argc() != 2)
	{
		Printf("print <name>: Print a string from the string table\n");
		return;
	}
	const char *text = GStrings[argv[1]];
	if (text == nullptr)
		Printf("%s unknown\n", argv[1]);
	else
		Printf("%s\n", text);
}

UNSAFE_CCMD(exec)
{
	for (int i = 1; i < argv.argc(); ++i)
	{
		if (!C_ExecFile(argv[i]))
		{
			Printf("Could not exec \"%s\"\n", argv[i]);
			break;
		}
	}
}

CCMD(puke)
{
	int argc = argv.argc();
	if (argc < 2 || argc > 6)
	{
		Printf("Usage: puke <script> [arg1] [arg2] [arg3] [arg4]\n");
		return;
	}
	int script = ParseNumber(argv[1]);
	if (script == 0)
		return;
	// The number travels as 16 bits, and a negative one asks for the
	// "always" start: its magnitude must fit, or another script would run.
	if (script < -INT16_MAX || script > INT16_MAX)
	{
		Printf("Usage: puke <script> [arg1] [arg2] [arg3] [arg4]\n");
		return;
	}

	if (script > 0)
	{
		Net_WriteByte(DEM_RUNSCRIPT);
		Net_WriteWord(int16_t(script));
	}
	else
	{
		Net_WriteByte(DEM_RUNSCRIPT2);
		Net_WriteWord(int16_t(-script));
	}
	Net_WriteByte(uint8_t(argc - 2));
	for (int i = 2; i < argc; ++i)
		Net_WriteLong(ParseNumber(argv[i]));
}

CCMD(pukename)
{
	int argc = argv.argc();
	if (argc < 2 || argc > 7)
	{
		Printf("Usage: pukename \"<script>\" [\"always\"] [arg1] [arg2] [arg3] [arg4]\n");
		return;
	}
	bool always = argc > 2 && strcasecmp(argv[2], "always") == 0;
	int first = always ? 3 : 2;
	int count = std::min(argc - first, 4);

	Net_WriteByte(DEM_RUNNAMEDSCRIPT);
	Net_WriteString(argv[1]);
	Net_WriteByte(uint8_t(count | (always ? 0x80 : 0)));
	for (int i = 0; i < count; ++i)
		Net_WriteLong(ParseNumber(argv[first + i]));
}

CCMD(special)
{
	int argc = argv.argc();
	if (argc < 2 || argc > 7)
	{
		Printf("Usage: special <special-name> [arg1] [arg2] [arg3] [arg4] [arg5]\n");
		return;
	}

	int special;
	if (argv[1][0] >= '0' && argv[1][0] <= '9')
	{
		special = ParseNumber(argv[1]);
		if (special > 255)
		{
			Printf("Bad special number\n");
			return;
		}
	}
	else
	{
		int min_args;
		special = P_FindLineSpecial(argv[1], &min_args);
		if (special == 0 || min_args < 0)
		{
			Printf("Unknown special\n");
			return;
		}
		if (argc - 2 < min_args)
		{
			Printf("%s needs at least %d argument%s\n", argv[1], min_args, min_args == 1 ? "" : "s");
			return;
		}
	}

	Net_WriteByte(DEM_RUNSPECIAL);
	Net_WriteWord(int16_t(special));
	Net_WriteByte(uint8_t(argc - 2));
	for (int i = 2; i < argc; ++i)
		Net_WriteLong(ParseNumber(argv[i]));
}

CCMD(error)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: error <error text>\n");
		return;
	}
	I_Error("%s", argv[1]);
}

UNSAFE_CCMD(error_fatal)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: error_fatal <error text>\n");
		return;
	}
	I_FatalError("%s", argv[1]);
}

// An abnormal end for testing the crash report: the signal an invalid memory
// access raises, sent without touching memory.
UNSAFE_CCMD(crashout)
{
	raise(SIGSEGV);
}

UNSAFE_CCMD(dir)
{
	C_ListDirectory(argv.argc() > 1 ? argv[1] : nullptr);
}

CCMD(warp)
{
	if (CheckCheatmode())
		return;
	if (gamestate != InLevel)
	{
		Printf("You can only warp inside a level.\n");
		return;
	}
	int argc = argv.argc();
	if (argc < 3 || argc > 4)
	{
		Printf("Usage: warp <x> <y> [z]\n");
		return;
	}
	// Without z the actor lands on the floor: -32768 says so.
	int x = ParseNumber(argv[1]);
	int y = ParseNumber(argv[2]);
	int z = argc == 4 ? ParseNumber(argv[3]) : INT16_MIN;
	if (!FitsWord(x) || !FitsWord(y) || !FitsWord(z))
	{
		Printf("Usage: warp <x> <y> [z]\n");
		return;
	}
	Net_WriteByte(DEM_WARPCHEAT);
	Net_WriteWord(int16_t(x));
	Net_WriteWord(int16_t(y));
	Net_WriteWord(int16_t(z));
}

UNSAFE_CCMD(load)
{
	if (argv.argc() != 2)
	{
		Printf("usage: load <filename>\n");
		return;
	}
	if (netgame)
	{
		Printf("cannot load during a network game\n");
		return;
	}
	FString fname = argv[1];
	DefaultExtension(fname, ".qvs");
	G_LoadGame(fname);
}

UNSAFE_CCMD(save)
{
	if (argv.argc() < 2 || argv.argc() > 3)
	{
		Printf("usage: save <filename> [description]\n");
		return;
	}
	FString fname = argv[1];
	DefaultExtension(fname, ".qvs");
	G_SaveGame(fname, argv.argc() > 2 ? argv[2] : argv[1]);
}

CCMD(wdir)
{
	if (argv.argc() != 2)
	{
		Printf("usage: wdir <wadfile>\n");
		return;
	}
	int wadnum = Wads.CheckIfWadLoaded(argv[1]);
	if (wadnum < 0)
	{
		Printf("%s must be loaded to view its directory.\n", argv[1]);
		return;
	}
	for (int i = 0; i < Wads.GetNumLumps(); ++i)
	{
		if (Wads.GetLumpFile(i) == wadnum)
			Printf("%s\n", Wads.GetLumpFullName(i));
	}
}

CCMD(linetarget)
{
	PrintInfoOfTarget(argv, false, false, "No target found\n");
}

CCMD(info)
{
	PrintInfoOfTarget(argv, true, true,
	    "No target found. Info cannot find actors that have the NOBLOCKMAP flag or have height/radius of 0.\n");
}

CCMD(myinfo)
{
	if (CheckCheatmode() || players[consoleplayer].mo == nullptr)
		return;
	C_PrintInfo(players[consoleplayer].mo, true);
}

CCMD(actorlist)
{
	ListActors(argv, EActorListing::Actors, false);
}

CCMD(actornum)
{
	ListActors(argv, EActorListing::Actors, true);
}

CCMD(monster)
{
	ListActors(argv, EActorListing::Monsters, false);
}

CCMD(monsternum)
{
	ListActors(argv, EActorListing::Monsters, true);
}

CCMD(items)
{
	ListActors(argv, EActorListing::Items, false);
}

CCMD(itemsnum)
{
	ListActors(argv, EActorListing::Items, true);
}

CCMD(countitems)
{
	ListActors(argv, EActorListing::CountItems, false);
}

CCMD(countitemsnum)
{
	ListActors(argv, EActorListing::CountItems, true);
}

CCMD(changesky)
{
	if (netgame || argv.argc() < 2)
		return;
	const char *skyname = argv[1];
	if (skyname[0] != '\0')
	{
		// A wall texture; flags 6 let replacements count and take the first
		// texture of the name.
		FTextureID newsky = TexMan.GetTexture(skyname, TEXUSE_Wall, 6);
		if (newsky.Exists())
			sky1texture = level.Sky1Texture = newsky;
		else
			Printf("changesky: Texture '%s' not found\n", skyname);
	}
	R_InitSkyMap();
}

CCMD(thaw)
{
	SendGenericCheat(CHT_CLEARFROZENPROPS);
}

CCMD(nextmap)
{
	if (netgame)
	{
		Printf("Use \034+changemap\034- instead. \034+Nextmap\034- is for single-player only.\n");
		return;
	}
	if (IsPlayableMap(level.NextMap))
		G_DeferedInitNew(level.NextMap);
	else
		Printf("no next map!\n");
}

CCMD(nextsecret)
{
	if (netgame)
	{
		Printf("Use \034+changemap\034- instead. \034+Nextsecret\034- is for single-player only.\n");
		return;
	}
	if (IsPlayableMap(level.NextSecretMap))
		G_DeferedInitNew(level.NextSecretMap);
	else
		Printf("no next secret map!\n");
}

CCMD(currentpos)
{
	AActor *mo = players[consoleplayer].mo;
	if (mo == nullptr)
	{
		Printf("You are not in game!\n");
		return;
	}
	Printf("Current player position: (%1.3f,%1.3f,%1.3f), angle: %1.3f, floorheight: %1.3f, sector:%d, lightlevel: %d\n",
	    mo->pos.X, mo->pos.Y, mo->pos.Z, mo->angle.Normalized360().Degrees, mo->floorz, mo->Sector->sectornum,
	    mo->Sector->lightlevel);
}

CCMD(secret)
{
	C_PrintSecrets(argv.argc() < 2 ? level.MapName.GetChars() : argv[1]);
}

// How a degree value becomes a 32-bit binary angle three ways, for checking
// the rounding conversion against the truncating casts.
CCMD(angleconvtest)
{
	Printf("Testing degrees to angle conversion:\n");
	for (int step = -20; step < 20; step++)
	{
		double degrees = step * 45.;
		double value = degrees * 11930464.711111112;

		// 1.5 * 2^52 added leaves the rounded integer in the low bits of
		// the mantissa.
		double shifted = value + 6755399441055744.0;
		uint64_t bits;
		memcpy(&bits, &shifted, sizeof(bits));
		uint32_t rounded = uint32_t(bits);

		uint32_t unsignedcast = uint32_t(int64_t(value));

		// Out of range, the processor's conversion gives its integer-
		// indefinite value; C++ leaves it undefined, so it is built here.
		uint32_t signedcast = value > -2147483649.0 && value < 2147483648.0 ? uint32_t(int32_t(value)) : 0x80000000u;

		Printf("Angle = %.5f: xs_RoundToInt = %08x, unsigned cast = %08x, signed cast = %08x\n", degrees, rounded,
		    unsignedcast, signedcast);
	}
}
