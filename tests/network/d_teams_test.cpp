// Teams over the user information (the random pick, team changes, team
// frags, the colour a player is drawn in) and server settings as net
// commands 9 and 33.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "video/v_palette.h"

namespace
{

// Sets up three teams, and only Gold, at index 2, forbids custom colours. Each test starts with no
// players in the game, reset user info, zero frags and an empty local stream, so it sees only the
// net commands it writes.
class TeamsFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedTeams = Teams;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			SavedInGame[i] = playeringame[i];
			playeringame[i] = false;
			players[i].userinfo.Reset();
			players[i].fragcount = 0;
		}
		Teams.Clear();
		const char *names[] = {"Red", "Blue", "Gold"};
		const int colors[] = {0xff0000, 0x0000ff, 0xffd700};
		for (int i = 0; i < 3; i++)
		{
			FTeam t;
			t.mName = names[i];
			t.mRGBColor = colors[i];
			t.mCustomColorsAllowed = i != 2;
			Teams.Push(t);
		}
		// Commands queued by an earlier test would otherwise run in RunLocalNetCommands here.
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			// Each player's user info and frags are reset and their in-game flags restored before
			// the teams and variables are put back.
			players[i].userinfo = userinfo_t();
			players[i].fragcount = 0;
			playeringame[i] = SavedInGame[i];
		}
		Teams = SavedTeams;
		TeamsSetBool(teamplay, false);
		TeamsSetInt(deathmatch, 0);
		TeamsSetInt(dmflags2, 0);
		TeamsSetBool(alwaysapplydmflags, false);
		netgame = false;
		gamestate = Startup;
		Net_ResetLocalStream();
	}

	// The tests read the variable right after these helpers set it, so ForceSet has to apply the
	// value at once.
	static void TeamsSetBool(FBoolCVar &var, bool value)
	{
		UCVarValue v;
		v.AsBool = value;
		var.ForceSet(v, CVT_Bool);
	}
	static void TeamsSetInt(FIntCVar &var, int value)
	{
		UCVarValue v;
		v.AsInt = value;
		var.ForceSet(v, CVT_Int);
	}

	// Puts player i in the game on team teams[i] (255: none).
	static void TeamsPlace(const std::vector<int> &teams)
	{
		// Only the first teams.size() players are touched. A test that places players twice clears
		// playeringame first.
		for (size_t i = 0; i < teams.size(); i++)
		{
			playeringame[i] = true;
			UCVarValue v;
			v.AsInt = teams[i];
			(*players[i].userinfo.CheckKey(NAME_Team))->SetGenericRep(v, CVT_Int);
		}
	}

	static void TeamsSeed(uint32_t seed)
	{
		// Reseeding the named generator makes the draw in D_PickRandomTeam reproducible.
		FRandom::StaticFindRNG("PickRandomTeam")->Init(seed);
	}

	TArray<FTeam> SavedTeams;
	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(TeamsFixture, ThePickFillsTheTeamWithFewestPlayers)
{
	struct Case
	{
		std::vector<int> placed;
		int expected;
	};
	// An empty team is not picked while two or more teams have players. For 0 0 1 the pick is team
	// 1, not the empty team 2. For 0 1 2 2 0 1 0 2 the counts are 3, 2 and 3, so it is team 1.
	// Loners, at 255, are not counted.
	const Case cases[] = {
	    {{0, 0, 1}, 1},
	    {{1, 1, 0}, 0},
	    {{0, 1, 2, 2, 0, 1, 0, 2}, 1},
	    {{255, 0, 0, 255, 2}, 2},
	};
	for (const Case &c : cases)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		TeamsPlace(c.placed);
		EXPECT_EQ(D_PickRandomTeam(), c.expected) << c.placed.size();
	}
}

TEST_F(TeamsFixture, ATieIsDrawnByAByteModuloTheCandidates)
{
	// Teams 0 and 2 have one player each, team 1 two.
	TeamsPlace({0, 1, 1, 2});
	for (uint32_t seed : {1u, 2u, 3u, 77u, 1000u})
	{
		// The generator's first byte is read after seeding, then it is seeded again so
		// D_PickRandomTeam draws that same byte. The candidates are 0 and 2 in team order, so an
		// even byte picks 0.
		TeamsSeed(seed);
		const int byte = (*FRandom::StaticFindRNG("PickRandomTeam"))();
		TeamsSeed(seed);
		EXPECT_EQ(D_PickRandomTeam(), byte % 2 == 0 ? 0 : 2) << seed;
	}
}

TEST_F(TeamsFixture, WithFewerThanTwoTeamsTakenThePickIsAnEmptyTeam)
{
	// No one on a team, only loners, and one team taken (once or twice) all leave fewer than two
	// teams taken. Over 20 seeds, the pick must be a team no listed player is on.
	const std::vector<int> placements[] = {{}, {255, 255}, {1}, {1, 1, 255}};
	for (const std::vector<int> &placed : placements)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		TeamsPlace(placed);
		for (uint32_t seed = 1; seed <= 20; seed++)
		{
			TeamsSeed(seed);
			const int picked = D_PickRandomTeam();
			ASSERT_TRUE(picked >= 0 && picked < 3) << picked;
			EXPECT_EQ(std::count(placed.begin(), placed.end(), picked), 0) << picked;
		}
	}
}

TEST_F(TeamsFixture, ThePickEndsWithoutTeamsOrWithoutAnEmptyOne)
{
	// Every team taken by one player, fewer than two teams taken: the one
	// team. No teams at all: no team.
	Teams.Resize(1);
	// With one team, taken by both players, no empty team exists, so the one team is returned.
	// With no teams the result is 255.
	TeamsPlace({0, 0});
	EXPECT_EQ(D_PickRandomTeam(), 0);
	Teams.Clear();
	EXPECT_EQ(D_PickRandomTeam(), 255);
}

TEST_F(TeamsFixture, APlayerGivenARandomTeamIsAnnouncedInTeamPlay)
{
	// Team 0 has two players and team 2 one, so player 3 fills Gold. The message is printed
	// because team play is on.
	TeamsPlace({0, 0, 2, 255});
	TeamsSetBool(teamplay, true);
	FPrintCapture capture;
	D_PickRandomTeam(3);
	EXPECT_EQ(players[3].userinfo.GetTeam(), 2);
	EXPECT_EQ(capture.Text(), "Player joined the Gold team\n");
}

TEST_F(TeamsFixture, ChangingTeamsAndTheNoSwitchingRule)
{
	TeamsPlace({0, 255});
	struct Case
	{
		int player;
		int team;
		bool notify;
		int stored;
		const char *printed;
	};
	// A repeated join and a join without notification print nothing. Team 9 is not one of the
	// three teams, so the player becomes a loner, 255. A loner set to 255 again prints nothing.
	const Case cases[] = {
	    {0, 1, true, 1, "Player joined the Blue team\n"},
	    {0, 1, true, 1, ""},
	    {0, 2, false, 2, ""},
	    {0, 9, true, 255, "Player is now a loner\n"},
	    {1, 255, true, 255, ""},
	};
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		D_ChangePlayerTeam(c.player, c.team, c.notify);
		EXPECT_EQ(players[c.player].userinfo.GetTeam(), c.stored) << c.team;
		EXPECT_EQ(capture.Text(), c.printed) << c.team;
	}

	// With no switching in a deathmatch, a player on a team stays and one
	// without may join.
	TeamsSetInt(dmflags2, DF2_NO_TEAM_SWITCH);
	// With team switching off in deathmatch, player 0, already on team 0, is refused with a
	// message, while player 1, a loner, may still join.
	TeamsSetInt(deathmatch, 1);
	TeamsPlace({0, 255});
	{
		FPrintCapture capture;
		D_ChangePlayerTeam(0, 1, true);
		EXPECT_EQ(capture.Text(), "Team changing has been disabled!\n");
	}
	EXPECT_EQ(players[0].userinfo.GetTeam(), 0);
	D_ChangePlayerTeam(1, 2, false);
	EXPECT_EQ(players[1].userinfo.GetTeam(), 2);
	// Out of deathmatch the rule applies only when the rules always apply.
	TeamsSetInt(deathmatch, 0);
	// Outside deathmatch the rule is ignored, so player 0 moves to team 1. With alwaysapplydmflags
	// it holds again, and player 0 stays on 1.
	D_ChangePlayerTeam(0, 1, false);
	EXPECT_EQ(players[0].userinfo.GetTeam(), 1);
	TeamsSetBool(alwaysapplydmflags, true);
	D_ChangePlayerTeam(0, 2, false);
	EXPECT_EQ(players[0].userinfo.GetTeam(), 1);
}

TEST_F(TeamsFixture, TurningTeamPlayOnGivesEveryLonerATeam)
{
	TeamsPlace({0, 0, 1, 255, 255});
	gamestate = InLevel;
	FBaseCVar *tp = &teamplay;
	UCVarValue on;
	on.AsBool = true;
	// Set through the base class while in a level, the value is queued as one net command rather
	// than applied.
	tp->SetGenericRep(on, CVT_Bool);
	EXPECT_FALSE(*teamplay) << "applied when the command runs";
	FPrintCapture capture;
	EXPECT_EQ(RunLocalNetCommands(), 1);
	EXPECT_TRUE(*teamplay);
	// In slot order: player 3 fills the smaller team, then player 4 draws
	// between the two equal ones.
	EXPECT_EQ(players[0].userinfo.GetTeam(), 0);
	EXPECT_EQ(players[2].userinfo.GetTeam(), 1);
	EXPECT_EQ(players[3].userinfo.GetTeam(), 1);
	const int last = players[4].userinfo.GetTeam();
	ASSERT_TRUE(last == 0 || last == 1) << last;
	EXPECT_EQ(capture.Text(), std::string("Player joined the Blue team\nPlayer joined the ") + (last == 0 ? "Red" : "Blue") +
	    " team\n");
}

TEST_F(TeamsFixture, TeamFragsCountInTeamPlay)
{
	TeamsPlace({0, 0, 1, 255});
	// Team 0 is players 0 and 1 (3 + 4 = 7), team 1 is player 2 alone (5), and player 3 is a loner
	// (6).
	const int frags[] = {3, 4, 5, 6};
	for (int i = 0; i < 4; i++)
		players[i].fragcount = frags[i];
	EXPECT_EQ(D_GetFragCount(&players[0]), 3);
	TeamsSetBool(teamplay, true);
	EXPECT_EQ(D_GetFragCount(&players[0]), 7);
	EXPECT_EQ(D_GetFragCount(&players[1]), 7);
	EXPECT_EQ(D_GetFragCount(&players[2]), 5);
	EXPECT_EQ(D_GetFragCount(&players[3]), 6);
	// A teammate out of the game is not counted, so player 0's team score drops back to 3.
	playeringame[1] = false;
	EXPECT_EQ(D_GetFragCount(&players[0]), 3);
}

TEST_F(TeamsFixture, ATeamWithoutCustomColoursImposesItsHue)
{
	TeamsPlace({2, 1});
	TeamsSetBool(teamplay, true);
	float th, ts, tv;
	// Gold, 0xffd700, converted to HSV, gives the hue that is forced on its players.
	RGBtoHSV(1.f, 0xd7 / 255.f, 0.f, &th, &ts, &tv);

	for (uint32_t color : {0x40cf00u, 0x000000u, 0xffffffu})
	{
		players[0].userinfo.ColorChanged(color);
		float ph, ps, pv;
		RGBtoHSV(((color >> 16) & 255) / 255.f, ((color >> 8) & 255) / 255.f, (color & 255) / 255.f, &ph, &ps, &pv);
		float h, s, v;
		// set starts as a non-null pointer, so the test can see that D_GetPlayerColor writes null
		// into it.
		FPlayerColorSet *set = reinterpret_cast<FPlayerColorSet *>(1);
		D_GetPlayerColor(0, &h, &s, &v, &set);
		EXPECT_FLOAT_EQ(h, th) << color;
		// The player's own saturation and value only shift the team's: s = ts + ps * 0.15 - 0.075
		// and v = tv + pv * 0.5 - 0.25, each clamped to 0 to 1.
		EXPECT_FLOAT_EQ(s, std::clamp(ts + ps * 0.15f - 0.075f, 0.f, 1.f)) << color;
		EXPECT_FLOAT_EQ(v, std::clamp(tv + pv * 0.5f - 0.25f, 0.f, 1.f)) << color;
		EXPECT_EQ(set, nullptr);
	}
	// Pure black: the team's saturation less 0.075, its value less 0.25.
	players[0].userinfo.ColorChanged(0u);
	float h, s, v;
	D_GetPlayerColor(0, &h, &s, &v, nullptr);
	// Gold's saturation and value are both 1, so black gives 0.925 and 0.75.
	EXPECT_FLOAT_EQ(s, ts - 0.075f);
	EXPECT_FLOAT_EQ(v, tv - 0.25f);

	// A team that allows its players' colours, and no team play, leave the
	// player's own.
	players[1].userinfo.ColorChanged(0x102030u);
	float ph, ps, pv;
	RGBtoHSV(0x10 / 255.f, 0x20 / 255.f, 0x30 / 255.f, &ph, &ps, &pv);
	D_GetPlayerColor(1, &h, &s, &v, nullptr);
	EXPECT_FLOAT_EQ(h, ph);
	EXPECT_FLOAT_EQ(s, ps);
	TeamsSetBool(teamplay, false);
	// Without team play, player 0's own black comes through, with a value of 0.
	D_GetPlayerColor(0, &h, &s, &v, nullptr);
	EXPECT_FLOAT_EQ(v, 0.f);
}

TEST_F(TeamsFixture, BlackOnADarkTeamClampsAtZero)
{
	// 0x202000 has saturation 1 but a value of about 0x20 / 255 = 0.125. For black, 0.125 - 0.25
	// goes below zero and is clamped to 0, while the saturation is 1 - 0.075.
	Teams[2].mRGBColor = 0x202000;
	TeamsPlace({2});
	TeamsSetBool(teamplay, true);
	players[0].userinfo.ColorChanged(0u);
	float h, s, v;
	D_GetPlayerColor(0, &h, &s, &v, nullptr);
	EXPECT_FLOAT_EQ(s, 0.925f);
	EXPECT_FLOAT_EQ(v, 0.f);
}

std::vector<uint8_t> TeamsStream()
{
	// Copies the local stream so its bytes can be compared with a vector.
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

TEST_F(TeamsFixture, ServerChangesRunOnEveryMachineAndReportInANetGame)
{
	FIntCVar var("test_team_srv", 1, CVF_SERVERINFO);
	// The change is only queued, so the value stays 1 until the local commands run. Outside a net
	// game they print nothing.
	D_SendServerInfoChange(&var, FBaseCVar::FromInt(42, CVT_Int), CVT_Int);
	EXPECT_EQ(*var, 1);
	{
		FPrintCapture capture;
		RunLocalNetCommands();
		EXPECT_EQ(capture.Text(), "");
	}
	EXPECT_EQ(*var, 42);

	netgame = true;
	D_SendServerInfoChange(&var, FBaseCVar::FromInt(7, CVT_Int), CVT_Int);
	FPrintCapture capture;
	// In a net game, running the change also prints the new value.
	RunLocalNetCommands();
	EXPECT_EQ(capture.Text(), "test_team_srv changed to 7\n");
}

TEST_F(TeamsFixture, TypesWithoutACodeTravelAsText)
{
	FColorCVar var("test_team_colour", 0, CVF_SERVERINFO);
	UCVarValue v;
	v.AsInt = 0x102030;
	D_SendServerInfoChange(&var, v, CVT_Color);
	const std::string text = "10 20 30";
	// After the command byte comes a header whose low six bits hold the name length, 16, and whose
	// top two bits hold 3 for a text value, against 1 for an integer. Then come the name, the text
	// "10 20 30" and one NUL.
	std::vector<uint8_t> expected = {DEM_SINFCHANGED, uint8_t(16 | 3 << 6)};
	for (char c : std::string("test_team_colour") + text)
		expected.push_back(uint8_t(c));
	expected.push_back(0);
	EXPECT_EQ(TeamsStream(), expected);
	RunLocalNetCommands();
	EXPECT_EQ(*var, 0x102030);
}

TEST_F(TeamsFixture, FlagChangesNeedAnIntegerVariable)
{
	FFloatCVar notint("test_team_float", 1.5f, CVF_SERVERINFO);
	FIntCVar host("test_team_host", 0x3, CVF_SERVERINFO);
	// Aimed at a float and at a name nothing has: nothing changes, the
	// bytes are consumed, and the next command still runs.
	const std::vector<uint8_t> commands = {
	    DEM_SINFCHANGEDXOR, 15, 't', 'e', 's', 't', '_', 't', 'e', 'a', 'm', '_', 'f', 'l', 'o', 'a', 't', 0x20 | 4,
	    DEM_SINFCHANGEDXOR, 4, 'n', 'o', 'n', 'e', 0x20 | 1,
	    DEM_SINFCHANGEDXOR, 14, 't', 'e', 's', 't', '_', 't', 'e', 'a', 'm', '_', 'h', 'o', 's', 't', 0,
	    DEM_SINFCHANGEDXOR, 14, 't', 'e', 's', 't', '_', 't', 'e', 'a', 'm', '_', 'h', 'o', 's', 't', 0x20 | 31,
	};
	// The commands are written directly into the local stream, so the runner decodes exactly these
	// bytes.
	Net_WriteBytes(commands.data(), int(commands.size()));
	EXPECT_EQ(RunLocalNetCommands(), 4);
	EXPECT_EQ(*notint, 1.5f);
	// Starting from 0x3, bit 0 is cleared and bit 31 is set, giving 0x80000002.
	EXPECT_EQ(uint32_t(*host), 0x80000002u);
}

TEST_F(TeamsFixture, AMaskVariableSendsOneCommandPerBit)
{
	FIntCVar host("test_team_bits", 0, CVF_SERVERINFO);
	// The mask covers bits 2 to 4 of the host variable.
	FMaskCVar mask("test_team_mask", host, 0x1c);
	gamestate = InLevel;
	mask.SetGenericRep(FBaseCVar::FromInt(5, CVT_Int), CVT_Int);
	const std::vector<uint8_t> name = {'t', 'e', 's', 't', '_', 't', 'e', 'a', 'm', '_', 'b', 'i', 't', 's'};
	std::vector<uint8_t> expected;
	// 5 is 101 in binary, spread over bits 2, 3 and 4: bit 2 set, bit 3 cleared and bit 4 set.
	// Each bit is sent as its own command, even when it is cleared.
	for (uint8_t bit : {uint8_t(2 | 0x20), uint8_t(3), uint8_t(4 | 0x20)})
	{
		expected.push_back(DEM_SINFCHANGEDXOR);
		expected.push_back(uint8_t(name.size()));
		expected.insert(expected.end(), name.begin(), name.end());
		expected.push_back(bit);
	}
	EXPECT_EQ(TeamsStream(), expected);
	EXPECT_EQ(RunLocalNetCommands(), 3);
	// 5 << 2 = 0x14 lands in the host variable.
	EXPECT_EQ(*host, 0x14);
}

TEST_F(TeamsFixture, NamesTooLongForTheHeaderAreNotSent)
{
	const std::string longname = "test_team_" + std::string(54, 'n');
	ASSERT_EQ(longname.size(), 64u);
	// Server variables cannot be made with such a name; the senders refuse
	// whatever reaches them all the same.
	FIntCVar var(longname.c_str(), 1, 0);
	FPrintCapture capture;
	// Both senders refuse a 64-character name, since the length has only six bits. Each prints a
	// message and writes nothing.
	D_SendServerInfoChange(&var, FBaseCVar::FromInt(2, CVT_Int), CVT_Int);
	D_SendServerFlagChange(&var, 3, true);
	EXPECT_EQ(capture.Text(), "Cannot send " + longname + ": name longer than 63 characters\n" + "Cannot send " +
	    longname + ": name longer than 63 characters\n");
	EXPECT_TRUE(TeamsStream().empty());
	EXPECT_EQ(*var, 1);

	// 63 characters still fit.
	FIntCVar fits(longname.substr(0, 63).c_str(), 1, 0);
	D_SendServerInfoChange(&fits, FBaseCVar::FromInt(2, CVT_Int), CVT_Int);
	// Byte 1 is the header: the largest length, 63, with type code 1 in the top two bits.
	EXPECT_EQ(TeamsStream()[1], 63 | 1 << 6);
	RunLocalNetCommands();
	EXPECT_EQ(*fits, 2);
}

} // namespace
