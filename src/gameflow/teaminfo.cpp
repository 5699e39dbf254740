/*
 * Reads team definitions from every TEAMINFO lump into the global Teams array, where a team's
 * index is its number. ParseTeamInfo walks the lumps in load order: ClearTeams empties the list,
 * and each Team block appends at most one team through ParseTeamDefinition. Only after all lumps
 * is the count checked, and fewer than 2 or more than MaxTeams end the program. A block is kept
 * when it has no Game option or one naming "Any" or the running game. GetTextColor turns the
 * stored bracketed colour name into a text colour range, and the teamlist command prints each
 * index with its name.
 */
#include "gameflow/teaminfo.h"

#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/v_getcolor.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

FTeam TeamLibrary;
TArray<FTeam> Teams;

// Null-terminated for the scanner's matching.
const char *const TeamOptionNames[18] = {
    "Game", "PlayerColor", "TextColor", "Logo", "AllowCustomPlayerColor", "RailColor", "FlagItem", "SkullItem",
    "PlayerStartThingNumber", "SmallFlagHUDIcon", "SmallSkullHUDIcon", "LargeFlagHUDIcon", "LargeSkullHUDIcon",
    "WinnerPic", "LoserPic", "WinnerTheme", "LoserTheme", nullptr,
};

namespace
{

// Values are indexes into TeamOptionNames as MatchString returns them. Only options with their own
// handling are named; the explicit 8 keeps PlayerStartThingNumber aligned with the name list, and
// the other indexes fall to the default branch.
enum ETeamOption
{
	TEAMINFO_Game,
	TEAMINFO_PlayerColor,
	TEAMINFO_TextColor,
	TEAMINFO_Logo,
	TEAMINFO_AllowCustomPlayerColor,
	TEAMINFO_PlayerStartThingNumber = 8,
};

constexpr unsigned MaxTeams = 16;

// Whether a "Game" value names the game being played, or any game.
bool TeamGameMatches(const char *game)
{
	if (strcasecmp(game, "Any") == 0)
		return true;
	// When GameTypeName gives null, only "Any" matches.
	const char *running = GameTypeName(gameinfo.gametype);
	return running != nullptr && strcasecmp(game, running) == 0;
}

} // namespace

void FTeam::ParseTeamInfo()
{
	ClearTeams();
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("TEAMINFO", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
		{
			if (sc.Compare("ClearTeams"))
				ClearTeams();
			else if (sc.Compare("Team"))
				ParseTeamDefinition(sc);
			else
				sc.ScriptError("ParseTeamInfo: Unknown team command '%s'.\n", sc.TokenText);
		}
	}

	// Because ClearTeams in a later lump discards earlier teams, the lumps read after it must
	// supply enough teams on their own.
	if (Teams.Size() < 2)
		I_FatalError("ParseTeamInfo: At least two teams must be defined in TEAMINFO.");
	else if (Teams.Size() > MaxTeams)
		I_FatalError("ParseTeamInfo: Too many teams defined. (Maximum: %d)", int(MaxTeams));
}

void FTeam::ParseTeamDefinition(FScanner &sc)
{
	FTeam team;
	// A block without "Game" options is always wanted; with them, one match
	// is enough.
	bool hasgame = false;
	bool wanted = false;
	sc.MustGetString();
	team.mName = sc.TokenText;
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		const int option = sc.MatchString(TeamOptionNames);
		if (option < 0)
			sc.ScriptError("ParseTeamDefinition: Unknown team option '%s'.\n", sc.TokenText);
		switch (option)
		{
		case TEAMINFO_Game:
			sc.MustGetString();
			hasgame = true;
			// Several Game options widen the match: with "Game Doom" and "Game Heretic" while
			// Heretic runs, wanted becomes true.
			wanted |= TeamGameMatches(sc.TokenText);
			break;
		case TEAMINFO_PlayerColor:
			sc.MustGetString();
			team.mRGBColor = V_GetColor(nullptr, sc);
			break;
		case TEAMINFO_TextColor:
			sc.MustGetString();
			// Each TextColor option appends, so two give "[a][b]", and GetTextColor uses only the
			// first.
			team.mTextColorSpec.AppendFormat("[%s]", sc.TokenText);
			break;
		case TEAMINFO_Logo:
			sc.MustGetString();
			team.mLogoPic = sc.TokenText;
			break;
		case TEAMINFO_AllowCustomPlayerColor:
			team.mCustomColorsAllowed = true;
			break;
		case TEAMINFO_PlayerStartThingNumber:
			// The number is read only to step past it.
			sc.MustGetNumber();
			break;
		default:
			// Options of game modes this engine does not play.
			sc.MustGetString();
			break;
		}
	}
	if (!hasgame || wanted)
		Teams.Push(team);
}

void FTeam::ClearTeams()
{
	Teams.Clear();
}

bool FTeam::IsValidTeam(unsigned int team) const
{
	return team < Teams.Size();
}

int FTeam::GetTextColor() const
{
	// For example, "[Red]" gives the Red range, while an unknown name yields CR_UNDEFINED and
	// falls back to untranslated.
	if (mTextColorSpec.IsEmpty())
		return CR_UNTRANSLATED;
	const uint8_t *cp = reinterpret_cast<const uint8_t *>(mTextColorSpec.GetChars());
	const int color = V_ParseFontColor(cp, 0, 0);
	return color == CR_UNDEFINED ? int(CR_UNTRANSLATED) : color;
}

CCMD(teamlist)
{
	Printf("Defined teams are as follows:\n");
	for (unsigned i = 0; i < Teams.Size(); i++)
		Printf("%d : %s\n", int(i), Teams[i].GetName());
	Printf("End of team list.\n");
}
