// The console command "playerinfo": the players in the game, or one
// player's user information.

#include <cstdlib>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "textures/r_sprites.h"

namespace
{

// Names keep the spelling they are first made with, and registering this
// file's command makes the name "playerinfo". The script struct PlayerInfo,
// which script messages show by its name, shares it: its spelling is made
// first, before the command below registers.
[[maybe_unused]] const FName PlayerInfoStructName("PlayerInfo");

// A copy that has a number and the text it stands for, shown as both.
struct FNumberedKey
{
	const char *Label;
	const char *(*Text)(int value);
};

// A saved team that is neither 255 nor a team now (team play off) names
// nothing, and shows as none like no team.
const char *TeamText(int team)
{
	return TeamLibrary.IsValidTeam(unsigned(team)) ? Teams[unsigned(team)].GetName() : "None";
}

// Numbers outside the tables (a savegame's, or before skins and classes
// are set up) show as none rather than reading past the table.
const char *SkinText(int skin)
{
	return skin >= 0 && unsigned(skin) < Skins.Size() ? Skins[unsigned(skin)].SkinName.GetChars() : "None";
}

const char *GenderText(int gender)
{
	return gender >= 0 && gender < 3 ? GenderNames[gender] : "None";
}

const char *PlayerClassText(int num)
{
	if (num == -1)
		return "Random";
	if (num < 0 || unsigned(num) >= PlayerClasses.Size() || PlayerClasses[unsigned(num)].Type == nullptr)
		return "None";
	return PlayerClasses[unsigned(num)].Type->DisplayName.GetChars();
}

const FNumberedKey NumberedKeys[] = {
    {"Team", TeamText},
    {"Skin", SkinText},
    {"Gender", GenderText},
    {"PlayerClass", PlayerClassText},
};

bool IsNumberedKey(FName key)
{
	for (const FNumberedKey &numbered : NumberedKeys)
	{
		if (key == FName(numbered.Label))
			return true;
	}
	return key == NAME_Name;
}

// The player's name; empty while the slot has no copies yet, so that a
// console command never takes the program down over a missing copy.
const char *UserName(const userinfo_t &info)
{
	FBaseCVar *const *cvar = info.CheckKey(NAME_Name);
	return cvar != nullptr && (*cvar)->GetRealType() == CVT_String ? info.GetName() : "";
}

// The player's user information, the labels right-aligned in 20 columns.
// Only the copies the player has are shown.
void PrintUserInfo(const userinfo_t &info)
{
	Printf("%20s: %s\n", "Name", UserName(info));
	for (const FNumberedKey &numbered : NumberedKeys)
	{
		FBaseCVar *const *cvar = info.CheckKey(FName(numbered.Label));
		if (cvar == nullptr)
			continue;
		const int value = (*cvar)->GetGenericRep(CVT_Int).AsInt;
		Printf("%20s: %s (%d)\n", numbered.Label, numbered.Text(value), value);
	}
	for (const auto &pair : info)
	{
		if (!IsNumberedKey(pair.Key))
			Printf("%20s: %s\n", pair.Key.GetChars(), pair.Value->GetHumanString());
	}
}

} // namespace

CCMD(playerinfo)
{
	if (argv.argc() < 2)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				Printf("%d. %s\n", i, UserName(players[i].userinfo));
		}
		return;
	}
	const int i = atoi(argv[1]);
	if (i < 0 || i >= MAXPLAYERS)
	{
		Printf("Bad player number\n");
		return;
	}
	if (!playeringame[i])
	{
		// Escape 034 and the colour letter 'I' colour the line.
		Printf("\034IPlayer %d is not in the game\n", i);
		return;
	}
	PrintUserInfo(players[i].userinfo);
	if (argv.argc() > 2)
		PrintMiscActorInfo(players[i].mo);
}
