// Teams over the user information: the random pick for a player who needs
// a team, team changes, team frag counts and the colour a player is drawn
// in.

#include <algorithm>
#include <climits>
#include <cstdio>

#include "actors/info.h"
#include "actors/worldimports.h"
#include "console/c_console.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "player/r_playertranslate.h"
#include "playsim/actor.h"
#include "video/v_palette.h"

FRandom pr_pickteam("PickRandomTeam");

namespace
{

// With fewer than two teams taken and none free, no draw can end: the
// first team with the fewest players takes the player.
int TeamWithFewestPlayers()
{
	// The strict comparison gives ties to the lowest index: counts {2, 1, 1} pick team 1.
	int best = 0;
	for (unsigned i = 1; i < Teams.Size(); i++)
	{
		if (Teams[i].mPickCount < Teams[unsigned(best)].mPickCount)
			best = int(i);
	}
	return best;
}

} // namespace

int D_PickRandomTeam()
{
	// 255 is the number this file uses for no team.
	if (Teams.Size() == 0)
		return 255;

	// mPickCount and mPickSlot are scratch fields, rebuilt on every call.
	for (FTeam &t : Teams)
	{
		t.mPickCount = 0;
		t.mPickSlot = 0;
	}
	int populated = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		const int teamnum = players[i].userinfo.GetTeam();
		// The post-increment is zero only for a team's first player, so populated counts teams
		// with at least one member; players with no valid team are not counted.
		if (TeamLibrary.IsValidTeam(unsigned(teamnum)) && Teams[unsigned(teamnum)].mPickCount++ == 0)
			populated++;
	}

	if (populated < 2)
	{
		if (populated == int(Teams.Size()))
			return TeamWithFewestPlayers();
		// This loop ends because populated is below Teams.Size() here, so at least one team is
		// empty. Example: four teams with only team 2 taken draw until 0, 1 or 3 comes up.
		for (;;)
		{
			const unsigned drawn = unsigned(pr_pickteam()) % Teams.Size();
			if (Teams[drawn].mPickCount == 0)
				return int(drawn);
		}
	}

	// Empty teams are not candidates once two or more teams are taken. Counts {3, 1, 0, 1} give
	// fewest 1.
	int fewest = INT_MAX;
	for (const FTeam &t : Teams)
	{
		if (t.mPickCount > 0)
			fewest = std::min(fewest, t.mPickCount);
	}
	// The candidates are listed in the teams' own slots, in team order.
	unsigned candidates = 0;
	for (unsigned i = 0; i < Teams.Size(); i++)
	{
		if (Teams[i].mPickCount == fewest)
			Teams[candidates++].mPickSlot = int(i);
	}
	// With one candidate no number is drawn, so pr_pickteam advances only when there is a choice.
	if (candidates == 1)
		return Teams[0].mPickSlot;
	return Teams[unsigned(pr_pickteam()) % candidates].mPickSlot;
}

void D_PickRandomTeam(int player)
{
	char str[40];
	// The pick is applied through the same backslash-separated user-information reader that
	// handles received changes.
	snprintf(str, sizeof(str), "\\team\\%d", D_PickRandomTeam());
	uint8_t *stream = reinterpret_cast<uint8_t *>(str);
	D_ReadUserInfoStrings(player, &stream, teamplay);
}

void D_ChangePlayerTeam(int player, int teamnum, bool notify)
{
	userinfo_t &info = players[player].userinfo;
	const int oldteam = info.GetTeam();
	// The lock applies only to a player already on a valid team; a player with no team can still
	// join one.
	if ((dmflags2 & DF2_NO_TEAM_SWITCH) && (alwaysapplydmflags || deathmatch) && TeamLibrary.IsValidTeam(unsigned(oldteam)))
	{
		Printf("Team changing has been disabled!\n");
		return;
	}

	// Invalid numbers become 255. The messages and checks below use the value TeamChanged returns
	// rather than teamnum.
	const int stored = info.TeamChanged(TeamLibrary.IsValidTeam(unsigned(teamnum)) ? teamnum : 255);
	const bool valid = TeamLibrary.IsValidTeam(unsigned(stored));
	if (stored != oldteam && notify)
	{
		if (valid)
			Printf("%s joined the %s team\n", info.GetName(), Teams[unsigned(stored)].GetName());
		else
			Printf("%s is now a loner\n", info.GetName());
	}

	// The translation is rebuilt even when the team did not change, and the status bar is
	// reattached if it shows this player.
	R_BuildPlayerTranslation(player);
	if (WorldImports.StatusBar.GetPlayer() == player)
		WorldImports.StatusBar.AttachToPlayer(&players[player]);

	// Out of team play a number that names no team means none.
	if (!valid && stored != 255)
	{
		if (FBaseCVar *const *copy = info.CheckKey(NAME_Team))
		{
			UCVarValue none;
			none.AsInt = 255;
			(*copy)->SetGenericRep(none, CVT_Int);
		}
	}
}

int D_GetFragCount(player_t *player)
{
	const int teamnum = player->userinfo.GetTeam();
	// In team play a player's frag count is the team's total, the player's own frags included.
	if (!teamplay || !TeamLibrary.IsValidTeam(unsigned(teamnum)))
		return player->fragcount;
	int count = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].userinfo.GetTeam() == teamnum)
			count += players[i].fragcount;
	}
	return count;
}

namespace
{

void PackedToHSV(uint32_t color, float *h, float *s, float *v)
{
	RGBtoHSV(((color >> 16) & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, (color & 0xFF) / 255.f, h, s, v);
}

} // namespace

void D_GetPlayerColor(int player, float *h, float *s, float *v, FPlayerColorSet **colorset)
{
	const userinfo_t &info = players[player].userinfo;
	AActor *pawn = players[player].mo;
	// Without a pawn there is no colour set, and the user's own colour is used.
	FPlayerColorSet *set = pawn != nullptr ? GetColorSet(static_cast<PClassActor *>(pawn->GetClass()), info.GetColorSet()) : nullptr;
	uint32_t color = uint32_t(info.GetColor());
	if (set != nullptr)
	{
		// The set's representative palette index goes through DrawRemap to get the RGB value.
		const PalEntry entry = GPalette.Colors[GPalette.DrawRemap[set->RepresentativeColor]];
		color = uint32_t(entry.r) << 16 | uint32_t(entry.g) << 8 | entry.b;
	}
	PackedToHSV(color, h, s, v);

	const int teamnum = info.GetTeam();
	if (teamplay && TeamLibrary.IsValidTeam(unsigned(teamnum)) && !Teams[unsigned(teamnum)].GetAllowCustomPlayerColor())
	{
		// The team's hue, with a little of the player's own shade.
		float ts, tv;
		// Saturation stays within 0.075 of the team's and value within 0.25 of it. Example: a team
		// saturation of 0.8 becomes 0.875 for a player at 1 and 0.725 for a player at 0.
		PackedToHSV(uint32_t(Teams[unsigned(teamnum)].GetPlayerColor()), h, &ts, &tv);
		*s = std::clamp(ts + *s * 0.15f - 0.075f, 0.f, 1.f);
		*v = std::clamp(tv + *v * 0.5f - 0.25f, 0.f, 1.f);
		// A team-coloured player reports no colour set, so callers use the HSV values.
		set = nullptr;
	}
	if (colorset != nullptr)
		*colorset = set;
}
