// The console commands of the engine the legacy scripts come from, as maps
// pass them in "consolecmd" and scripts in "runcommand": the few such maps
// use are mapped onto this engine's settings and commands, and the rest are
// skipped.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_dispatch.h"
#include "core/sc_man.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "quilletscript/qs_functions.h"
#include "swrenderer/view/r_renderer.h"

namespace
{

// What "GIMME" gives, by the first characters of a word, tested in order.
const struct
{
	const char *prefix;
	const char *item;
} GimmeItems[] = {
    {"health", "health"},
    {"ammo", "ammo"},
    {"armor", "greenarmor"},
    {"keys", "keys"},
    {"weapons", "weapons"},
    {"chainsaw", "chainsaw"},
    {"shotgun", "shotgun"},
    {"supershotgun", "supershotgun"},
    {"rocket", "rocketlauncher"},
    {"plasma", "plasmarifle"},
    {"bfg", "BFG9000"},
    {"chaingun", "chaingun"},
    {"berserk", "Berserk"},
    {"map", "Allmap"},
    {"fullmap", "Allmap"},
};

PalEntry ColorOf(uint32_t argb)
{
	return PalEntry{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}

void SkipToSemicolon(FScanner &sc)
{
	while (sc.GetString() && strcmp(sc.TokenText, ";") != 0)
	{
	}
}

void Gimme(FScanner &sc)
{
	while (sc.GetString() && strcmp(sc.TokenText, ";") != 0)
	{
		for (const auto &entry : GimmeItems)
		{
			if (strncasecmp(sc.TokenText, entry.prefix, strlen(entry.prefix)) == 0)
			{
				AddCommandString(FStringf("give %.72s", entry.item).GetChars());
				break;
			}
		}
	}
}

void ViewHeight(double height)
{
	for (player_t &player : players)
	{
		APlayerPawn *mo = player.mo;
		if (mo != nullptr)
			mo->ViewHeight = height;
		player.viewheight = height;
		if (player.crouchfactor != 1)
		{
			player.crouching = 0;
			player.crouchdir = 0;
			player.crouchfactor = 1;
			player.crouchoffset = 0;
			player.crouchviewdelta = 0;
			player.viewheight = mo != nullptr ? mo->ViewHeight : 0;
		}
	}
}

} // namespace

// The map change takes the rest of the text.
void QS_MapCmd(FScanner &sc)
{
	sc.MustGetString();
	const FString mapname(sc.TokenText, strnlen(sc.TokenText, 8));
	int flags = 0x22;
	if (dmflags & DF_NO_MONSTERS)
		flags |= 0x04;
	int skill = -1;
	while (sc.GetString())
	{
		if (strcasecmp(sc.TokenText, "-skill") == 0)
		{
			sc.MustGetNumber();
			skill = sc.IntValue - 1;
			const int last = int(AllSkills.Size()) - 1;
			if (skill > last)
				skill = last;
			if (skill < 0)
				skill = 0;
		}
		else if (strcasecmp(sc.TokenText, "-monsters") == 0)
		{
			sc.MustGetNumber();
			if (sc.IntValue != 0)
				flags &= ~0x04;
			else
				flags |= 0x04;
		}
		else if (strcasecmp(sc.TokenText, "-noresetplayers") == 0)
		{
			flags &= ~0x22;
		}
	}
	G_ChangeLevel(mapname.GetChars(), 0, flags, skill);
}

namespace
{

// The scanner's plain mode takes a ";" for the start of a comment, while the
// old commands are separated by it: each ";" outside quotes is handed over
// quoted, so that it reads as a string of its own.
FString QuoteSeparators(const char *string)
{
	FString text;
	bool quoted = false;
	for (const char *p = string; *p != '\0'; p++)
	{
		if (*p == '"')
			quoted = !quoted;
		if (*p == ';' && !quoted)
			text += "\";\"";
		else
			text += *p;
	}
	return text;
}

} // namespace

void QS_EmulateCmd(const char *string)
{
	const FString text = QuoteSeparators(string);
	FScanner sc;
	sc.OpenMem("RUNCMD", text.GetChars(), text.Len());
	while (sc.GetString())
	{
		const char *command = sc.TokenText;
		if (strcasecmp(command, "GIMME") == 0)
		{
			Gimme(sc);
		}
		else if (strcasecmp(command, "ALLOWJUMP") == 0)
		{
			sc.MustGetNumber();
			if (sc.IntValue != 0)
				dmflags = dmflags & ~DF_NO_JUMP;
			else
				dmflags = dmflags | DF_NO_JUMP;
			SkipToSemicolon(sc);
		}
		else if (strcasecmp(command, "gravity") == 0)
		{
			sc.MustGetFloat();
			level.gravity = float(sc.FloatValue * 800);
			SkipToSemicolon(sc);
		}
		else if (strcasecmp(command, "viewheight") == 0)
		{
			sc.MustGetFloat();
			ViewHeight(sc.FloatValue);
			SkipToSemicolon(sc);
		}
		else if (strcasecmp(command, "map") == 0)
		{
			QS_MapCmd(sc);
			return;
		}
		else if (strcasecmp(command, "gr_fogdensity") == 0)
		{
			sc.MustGetNumber();
			// The software renderer keeps the base's operation, which
			// changes nothing.
			if (Renderer != nullptr)
				Renderer->SetFogParams(sc.IntValue * 70 / 400, ColorOf(0xff000000), 0, 0);
		}
		else if (strcasecmp(command, "gr_fogcolor") == 0)
		{
			sc.MustGetString();
			level.FadeColor = ColorOf(uint32_t(strtoul(sc.TokenText, nullptr, 16)));
		}
		else
		{
			SkipToSemicolon(sc);
		}
	}
}
