// The scoreboard on a recording canvas of 640 x 400 with clean factors of 2
// and fonts of fixed glyph widths: when it draws, the order of its rows,
// the measures and positions of every item, team scores, the time left and
// the row colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/hu_scores.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "platform/d_gamecvars.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

// Every character reports the same width, Width, and the height is fixed at construction, so text
// measures in these tests follow from character counts alone; the fixture uses 8 by 7 and 10 by
// 12.
class ScoresFixedFont : public FFont
{
public:
	ScoresFixedFont(int width, int height) : Width(width) { Height = height; }
	int GetCharWidth(int) const override { return Width; }
	int Width;
};

// Chooses the UCVarValue field and type tag from the C++ type of value at compile time: bool goes
// as CVT_Bool, float as CVT_Float, and anything else through AsInt as CVT_Int, so a double such as
// 20.0 would be truncated to an int; float values must be written as 0.f or held in a float.
template<class CVar, class V> void ScoresSet(CVar &var, V value)
{
	UCVarValue v;
	if constexpr (std::is_same_v<V, bool>)
	{
		v.AsBool = value;
		var.ForceSet(v, CVT_Bool);
	}
	else if constexpr (std::is_same_v<V, float>)
	{
		v.AsFloat = value;
		var.ForceSet(v, CVT_Float);
	}
	else
	{
		v.AsInt = value;
		var.ForceSet(v, CVT_Int);
	}
}

// Brace order is Name, Frags, Kills, Team, Dead, so {"few", 90, 1} means 90 frags and 1 kill; Team
// 255 is what the tests use for a player on neither of the two teams SetUp creates.
struct ScoresPlayer
{
	const char *Name;
	int Frags = 0;
	int Kills = 0;
	int Team = 255;
	bool Dead = false;
};

class ScoresTest : public ::testing::Test
{
protected:
	// Replaces the canvas, both fonts, the clean scale, the status bar top, the team list and the
	// in-game flags, saving the fonts, teams and flags first so TearDown can put them back.
	void SetUp() override
	{
		screen = new TestFrameBuffer(640, 400);
		SavedSmall = SmallFont;
		SavedBig = BigFont;
		SmallFont = &Small;
		BigFont = &Big;
		// With a factor of 2 every clean measure doubles: 8-wide glyphs draw 16 wide and 7-high
		// ones 14 high, and 368 is the status bar top the board is fitted above.
		CleanXfac = CleanYfac = 2;
		gST_Y = 368;
		SavedTeams = Teams;
		Teams.Clear();
		// Team indices 0 and 1 are Red and Blue; ScoresPlayer::Team refers to these.
		const char *names[] = {"Red", "Blue"};
		const char *colors[] = {"[Red]", "[Blue]"};
		for (int i = 0; i < 2; i++)
		{
			FTeam t;
			t.mName = names[i];
			t.mTextColorSpec = colors[i];
			Teams.Push(t);
		}
		multiplayer = true;
		consoleplayer = 0;
		// No one is in the game until Place marks them, so only placed players are drawn.
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			SavedInGame[i] = playeringame[i];
			playeringame[i] = false;
		}
	}
	// Undoes every global the fixture or a test may change; pawns are destroyed after each
	// player's mo and camera links are cleared, and the canvas goes last.
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo = userinfo_t();
			players[i].fragcount = players[i].killcount = 0;
			players[i].playerstate = EPlayerState::Live;
			players[i].camera = nullptr;
			players[i].mo = nullptr;
			playeringame[i] = SavedInGame[i];
			nodeforplayer[i] = 0;
		}
		// Layout fills netdelay, so every node's history is zeroed for the next test.
		for (auto &node : netdelay)
			std::fill(std::begin(node), std::end(node), 0);
		// Only pawns still listed are destroyed; a test that destroys one itself empties Pawns
		// afterwards.
		for (APlayerPawn *pawn : Pawns)
			pawn->Destroy();
		Teams = SavedTeams;
		ScoresSet(deathmatch, 0);
		ScoresSet(teamplay, false);
		ScoresSet(timelimit, 0.f);
		sb_cooperative_enable.ResetToDefault();
		sb_deathmatch_enable.ResetToDefault();
		sb_teamdeathmatch_enable.ResetToDefault();
		multiplayer = false;
		demoplayback = false;
		SB_ForceActive = false;
		gamestate = Startup;
		level.maptime = 0;
		CleanXfac = CleanYfac = 1;
		gST_Y = 0;
		SmallFont = SavedSmall;
		BigFont = SavedBig;
		screen->Destroy();
		screen = nullptr;
	}

	// Fills slots 0 to set.size()-1 in order; slots that a larger earlier set filled stay in the
	// game with their old names and scores, which NameOrder ignores because it looks only for the
	// set's own names.
	void Place(const std::vector<ScoresPlayer> &set)
	{
		for (size_t i = 0; i < set.size(); i++)
		{
			player_t &p = players[i];
			playeringame[i] = true;
			p.userinfo.Reset();
			UCVarValue v;
			v.AsText = set[i].Name;
			(*p.userinfo.CheckKey(NAME_Name))->SetGenericRep(v, CVT_String);
			v.AsInt = set[i].Team;
			(*p.userinfo.CheckKey(NAME_Team))->SetGenericRep(v, CVT_Int);
			p.fragcount = set[i].Frags;
			p.killcount = set[i].Kills;
			p.playerstate = set[i].Dead ? EPlayerState::Dead : EPlayerState::Live;
		}
	}

	// Returns a reference to the canvas's own record, so the next Draw clears and refills what an
	// earlier result refers to; each result must be read before drawing again.
	const TArray<FDrawCall> &Draw()
	{
		screen->ClearDrawCalls();
		// Pictures are drawn into the canvas as well as recorded.
		screen->Lock(true);
		// The board is drawn from the console player's view, player 0 after SetUp.
		HU_DrawScores(&players[consoleplayer]);
		screen->Unlock();
		return screen->DrawCalls;
	}

	// The texts drawn at one x, top to bottom.
	static std::vector<std::string> Column(const TArray<FDrawCall> &calls, double x)
	{
		std::vector<std::string> texts;
		for (const FDrawCall &c : calls)
		{
			// X is compared exactly, which works because the clean factor keeps every position
			// whole.
			if (c.Kind == DRAWCALL_Text && c.X == x)
				texts.push_back(c.Text.GetChars());
		}
		return texts;
	}
	// Returns the first text call equal to text, or null; with repeated texts such as "0" the
	// earliest drawn wins.
	static const FDrawCall *FindText(const TArray<FDrawCall> &calls, const char *text)
	{
		for (const FDrawCall &c : calls)
		{
			if (c.Kind == DRAWCALL_Text && c.Text.Compare(text) == 0)
				return &c;
		}
		return nullptr;
	}
	// The names in the order drawn.
	std::vector<std::string> NameOrder(const std::vector<ScoresPlayer> &set)
	{
		std::vector<std::string> order;
		for (const FDrawCall &c : Draw())
		{
			for (const ScoresPlayer &p : set)
			{
				if (c.Kind == DRAWCALL_Text && c.Text.Compare(p.Name) == 0)
					order.push_back(p.Name);
			}
		}
		return order;
	}

	// Links pawn and player both ways and keeps the pawn for TearDown; a default FTextureID gives
	// a pawn with no icon.
	APlayerPawn *PawnWithIcon(int player, FTextureID icon)
	{
		APlayerPawn *pawn = new APlayerPawn;
		pawn->ScoreIcon = icon;
		pawn->player = &players[player];
		players[player].mo = pawn;
		Pawns.push_back(pawn);
		return pawn;
	}

	// When the manager is empty a null texture is added first, so an icon never takes the first
	// slot; every pixel is 1, and scale and offsets are set before the texture is registered.
	static FTextureID AddIcon(const char *name, int width, int height, double scale, int left = 0, int top = 0)
	{
		if (TexMan.NumTextures() == 0)
			TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		auto *tex = new FTestTexture(name, TEXUSE_MiscPatch, width, height, std::vector<uint8_t>(size_t(width * height), 1));
		tex->ScaleX = tex->ScaleY = scale;
		tex->OffsetX = int16_t(left);
		tex->OffsetY = int16_t(top);
		return TexMan.AddTexture(tex);
	}

	ScoresFixedFont Small{8, 7};
	ScoresFixedFont Big{10, 12};
	FFont *SavedSmall = nullptr, *SavedBig = nullptr;
	TArray<FTeam> SavedTeams;
	bool SavedInGame[MAXPLAYERS] = {};
	std::vector<APlayerPawn *> Pawns;
};

TEST_F(ScoresTest, TheVariablesAndTheirDefaults)
{
	struct Case
	{
		const char *Name;
		const char *Default;
	} cases[] = {
	    {"sb_cooperative_enable", "true"},
	    {"sb_cooperative_headingcolor", "6"},
	    {"sb_cooperative_yourplayercolor", "3"},
	    {"sb_cooperative_otherplayercolor", "2"},
	    {"sb_deathmatch_enable", "true"},
	    {"sb_deathmatch_headingcolor", "6"},
	    {"sb_deathmatch_yourplayercolor", "3"},
	    {"sb_deathmatch_otherplayercolor", "2"},
	    {"sb_teamdeathmatch_enable", "true"},
	    {"sb_teamdeathmatch_headingcolor", "6"},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.Name, nullptr);
		ASSERT_NE(var, nullptr) << c.Name;
		// Apart from CVF_ATDEFAULT, archive must be the only flag each variable carries.
		EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), uint32_t(CVF_ARCHIVE)) << c.Name;
		EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, c.Default) << c.Name;
	}
}

TEST_F(ScoresTest, WhenTheBoardDraws)
{
	Place({{"one"}, {"two"}});
	const struct
	{
		bool Multi;
		int Deathmatch;
		bool Teamplay;
		bool CoopOn, DmOn, TeamOn;
		bool Drawn;
	} cases[] = {
	    {false, 0, false, true, true, true, false}, // single player never draws
	    {true, 0, false, true, true, true, true},
	    {true, 0, false, false, true, true, false},
	    {true, 0, true, false, true, true, false},
	    {true, 1, false, false, true, true, true},
	    {true, 1, false, true, false, true, false},
	    {true, 1, true, true, false, true, true},
	    {true, 1, true, true, true, false, false},
	    {false, 1, false, false, true, false, true}, // deathmatch needs no multiplayer flag
	};
	// Read together, the rows show which switch governs: cooperative play follows
	// sb_cooperative_enable, deathmatch without teamplay sb_deathmatch_enable, and deathmatch with
	// teamplay sb_teamdeathmatch_enable alone, while teamplay without deathmatch counts as
	// cooperative.
	for (const auto &c : cases)
	{
		multiplayer = c.Multi;
		ScoresSet(deathmatch, c.Deathmatch);
		ScoresSet(teamplay, c.Teamplay);
		ScoresSet(sb_cooperative_enable, c.CoopOn);
		ScoresSet(sb_deathmatch_enable, c.DmOn);
		ScoresSet(sb_teamdeathmatch_enable, c.TeamOn);
		// Any recorded call counts as drawn.
		EXPECT_EQ(Draw().Size() != 0, c.Drawn) << c.Multi << c.Deathmatch << c.Teamplay;
	}
}

TEST_F(ScoresTest, TogglescoreboardFlipsTheForcedBoard)
{
	// The game state is set to the full console around the command and restored after; two calls
	// return the flag to off.
	const int saved = gamestate;
	gamestate = FullConsole;
	C_DoCommand("togglescoreboard");
	EXPECT_TRUE(SB_ForceActive);
	C_DoCommand("togglescoreboard");
	EXPECT_FALSE(SB_ForceActive);
	gamestate = saved;
}

TEST_F(ScoresTest, RowOrder)
{
	struct Case
	{
		int Deathmatch;
		bool Teamplay;
		std::vector<ScoresPlayer> Set;
		std::vector<std::string> Order;
	};
	// In deathmatch frags decide, and the tie at 5 puts alice before Bob, so ties are not in plain
	// byte order, where 'B' sorts first; with teamplay team 0 comes before team 1 and the unteamed
	// player last despite 50 frags; in cooperative play kills decide and frags are ignored.
	const Case cases[] = {
	    {1, false, {{"Bob", 5}, {"alice", 5}, {"carl", 9}}, {"carl", "alice", "Bob"}},
	    {1, true, {{"low", 1, 0, 0}, {"high", 20, 0, 1}, {"mid", 7, 0, 0}, {"none", 50, 0, 255}},
	        {"mid", "low", "high", "none"}},
	    {0, false, {{"few", 90, 1}, {"many", 0, 12}, {"some", 0, 4}}, {"many", "some", "few"}},
	};
	for (const Case &c : cases)
	{
		ScoresSet(deathmatch, c.Deathmatch);
		ScoresSet(teamplay, c.Teamplay);
		Place(c.Set);
		EXPECT_EQ(NameOrder(c.Set), c.Order) << c.Deathmatch << c.Teamplay;
	}

	ScoresSet(deathmatch, 1);
	Place({{"alice", 5}, {"Bob", 5}});
	// comparepoints is a strict order, true one way for the tie and false the other, and
	// compareteams of a player with itself is false.
	EXPECT_TRUE(comparepoints(&players[0], &players[1]));
	EXPECT_FALSE(comparepoints(&players[1], &players[0]));
	EXPECT_FALSE(compareteams(&players[0], &players[0]));
}

TEST_F(ScoresTest, Layout)
{
	Place({{"alice", 0, 3}, {"Bob", 0, 1, 255, true}});
	nodeforplayer[1] = 3;
	for (int i = 0; i < BACKUPTICS; i++)
		netdelay[3][i] = i; // sum 630, 17 a tic
	const TArray<FDrawCall> &calls = Draw();

	// Font height 14; rows 14 high with the text at offset 0.
	const int top = std::max(96, (368 - 8 * (14 + 2 + 1)) / 2);
	// top = max(96, (368 - 8 * 17) / 2) = max(96, 116) = 116.
	ASSERT_EQ(top, 116);
	// Each column is its heading width plus 8, doubled; the name column is 40 because "alice",
	// five glyphs of 8, is wider than the other names, and x0 centres the whole table, delay
	// heading included, on 320.
	const int colorWidth = (Small.StringWidth(GStrings("SCORE_COLOR")) + 8) * 2;
	const int iconX = colorWidth + (Small.StringWidth(GStrings("SCORE_KILLS")) + 8) * 2;
	const int nameX = iconX; // no icons
	const int delayX = nameX + (40 + 8) * 2;
	const int x0 = 320 - ((Small.StringWidth(GStrings("SCORE_DELAY")) * 2 + delayX) >> 1);

	const FDrawCall *heading = FindText(calls, GStrings("SCORE_NAME"));
	ASSERT_NE(heading, nullptr);
	EXPECT_EQ(heading->X, x0 + nameX);
	EXPECT_EQ(heading->Y, top);
	// 6, 3 and 2 here are the defaults of the cooperative heading, your-player and other-player
	// colours.
	EXPECT_EQ(heading->Color, 6);
	EXPECT_TRUE(heading->HasTag(DTA_CleanNoMove));

	EXPECT_EQ(Column(calls, x0 + nameX), (std::vector<std::string>{GStrings("SCORE_NAME"), "alice", "Bob"}));
	// Rows are 16 apart: font height 14 plus 2.
	EXPECT_EQ(FindText(calls, "alice")->Y, 142);
	EXPECT_EQ(FindText(calls, "Bob")->Y, 158);
	EXPECT_EQ(FindText(calls, "alice")->Color, 3);
	EXPECT_EQ(FindText(calls, "Bob")->Color, 2);
	// In cooperative play the dead Bob's kills column reads DEAD.
	EXPECT_EQ(Column(calls, x0 + colorWidth), (std::vector<std::string>{GStrings("SCORE_KILLS"), "3", "DEAD"}));
	// Player 0 keeps node 0, whose delays are all zero.
	EXPECT_EQ(Column(calls, x0 + delayX), (std::vector<std::string>{GStrings("SCORE_DELAY"), "0", "476"}));

	int dims = 0, boxes = 0;
	for (const FDrawCall &c : calls)
	{
		// The single dim band sits behind the viewed row, one pixel above alice's text and 16
		// high, from 24 clean pixels left of the table to past the delay column.
		if (c.Kind == DRAWCALL_Dim)
		{
			dims++;
			EXPECT_EQ(c.Rect[0], x0 - 24);
			EXPECT_EQ(c.Rect[1], 141);
			EXPECT_EQ(c.Rect[2], delayX + (40 + 24) * 2);
			EXPECT_EQ(c.Rect[3], 16);
			EXPECT_EQ(c.DimColor.r, 0xC8);
			EXPECT_EQ(c.DimColor.g, 0xF5);
			EXPECT_EQ(c.DimColor.b, 0xFF);
			EXPECT_FLOAT_EQ(c.DimAmount, 0.125f);
		}
		// Each row gets an opaque colour box at the table's left edge, 48 wide and 14 high,
		// starting level with the row's text.
		if (c.Kind == DRAWCALL_Clear)
		{
			EXPECT_EQ(c.Rect[0], x0);
			EXPECT_EQ(c.Rect[1], boxes == 0 ? 142 : 158);
			EXPECT_EQ(c.Rect[2], x0 + 48);
			EXPECT_EQ(c.Rect[3], (boxes == 0 ? 142 : 158) + 14);
			EXPECT_EQ(c.RGB >> 24, 0xFFu);
			boxes++;
		}
	}
	EXPECT_EQ(dims, 1);
	EXPECT_EQ(boxes, 2);

	// In deathmatch a dead player still shows frags.
	ScoresSet(deathmatch, 1);
	// Each Draw below starts from a fresh record.
	players[1].fragcount = 4;
	EXPECT_NE(FindText(Draw(), "4"), nullptr);
	EXPECT_EQ(FindText(Draw(), "DEAD"), nullptr);
}

// Watching another player through their camera makes theirs the viewed
// row: dimmed and in the "your player" colour.
TEST_F(ScoresTest, TheCamerasPlayerIsTheViewedOne)
{
	Place({{"me", 0, 9}, {"them", 0, 1}});
	// The camera is player 1's pawn, so player 1's row becomes the viewed one; the pawn has no
	// icon.
	players[0].camera = PawnWithIcon(1, FTextureID());
	const TArray<FDrawCall> &calls = Draw();
	const FDrawCall *them = FindText(calls, "them");
	ASSERT_NE(them, nullptr);
	EXPECT_EQ(them->Color, 3);
	EXPECT_EQ(FindText(calls, "me")->Color, 2);
	int dims = 0;
	for (const FDrawCall &c : calls)
	{
		if (c.Kind == DRAWCALL_Dim)
		{
			dims++;
			EXPECT_EQ(c.Rect[1], them->Y - 1);
		}
	}
	EXPECT_EQ(dims, 1);

	// A destroyed camera leaves the console player viewed.
	players[0].camera->Destroy();
	// The camera's pawn was destroyed here, so TearDown must not destroy it again.
	Pawns.clear();
	EXPECT_EQ(FindText(Draw(), "me")->Color, 3);
	// After drawing, the console player's camera reads null.
	EXPECT_EQ(players[0].camera, nullptr);
}

TEST_F(ScoresTest, RowsStopAboveTheStatusBar)
{
	Place({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}});
	// top 96 (the screen is short), rows from 122 every 16; bottom 176.
	gST_Y = 190;
	// One colour box is drawn per row, so counting Clear calls counts rows.
	int rows = 0;
	for (const FDrawCall &c : Draw())
		rows += c.Kind == DRAWCALL_Clear;
	EXPECT_EQ(rows, 4); // 122, 138, 154, 170; the next, 186, is below 176
}

TEST_F(ScoresTest, IconMeasures)
{
	Place({{"a"}, {"b"}, {"c"}});
	int name, iconw, iconh;
	// With no icons the name column is the heading's width, since single letters are narrower, and
	// both icon measures are 0.
	HU_GetPlayerWidths(name, iconw, iconh);
	EXPECT_EQ(name, Small.StringWidth("Name"));
	EXPECT_EQ(iconw, 0);
	EXPECT_EQ(iconh, 0);

	// 21 / 2 rounds up to 11, offset 3 / 2 to 2: 11 - 2 + 2; 15 / 2 is 8.
	PawnWithIcon(0, AddIcon("ICONA", 21, 15, 2.0, 3, 0));
	PawnWithIcon(1, AddIcon("ICONB", 10, 4, 1.0));
	// A pawn without an icon adds nothing to the measures.
	PawnWithIcon(2, FTextureID());
	HU_GetPlayerWidths(name, iconw, iconh);
	EXPECT_EQ(iconw, 12);
	EXPECT_EQ(iconh, 8);

	// Rows are as tall as the tallest icon; the icon column is as wide as
	// the widest.
	const TArray<FDrawCall> &calls = Draw();
	int icons = 0;
	for (const FDrawCall &c : calls)
		icons += c.Kind == DRAWCALL_Texture;
	// Only the two pawns with icons draw a texture.
	EXPECT_EQ(icons, 2);
	const double ya = FindText(calls, "a")->Y, yb = FindText(calls, "b")->Y;
	EXPECT_EQ(yb - ya, 16 + 2);
	// "0" is a's kills, the first zero drawn, so the gap is the kills column plus the doubled
	// 12-wide icon column.
	EXPECT_EQ(FindText(calls, "a")->X - FindText(calls, "0")->X,
	    (Small.StringWidth(GStrings("SCORE_KILLS")) + 8) * 2 + 12 * 2);
	// Text sits in the middle of the taller row, (16 - 14 + 1) / 2 below
	// its top, where the colour box starts.
	std::vector<double> boxes;
	for (const FDrawCall &c : calls)
	{
		if (c.Kind == DRAWCALL_Clear)
			boxes.push_back(c.Rect[1]);
	}
	ASSERT_EQ(boxes.size(), 3u);
	EXPECT_EQ(boxes[0] + 1, ya);
	EXPECT_EQ(boxes[1] + 1, yb);
}

TEST_F(ScoresTest, TimeLeft)
{
	Place({{"a"}, {"b"}});
	ScoresSet(deathmatch, 1);
	gamestate = InLevel;
	const struct
	{
		float Limit;
		int Played;
		const char *Text;
	} cases[] = {
	    {20, 70, "Level ends in 19:58"},
	    {90, 35 * 60, "Level ends in 1:29:00"},
	    {1, 35 * 61, "Level ends in 0:00"},
	};
	// Maptime is in tics at 35 a second: 70 tics under a 20 minute limit leave 1198 seconds,
	// 19:58; 60 seconds under 90 minutes leave 89 minutes, shown with hours as 1:29:00; 61 seconds
	// under 1 minute would go below zero and shows 0:00.
	for (const auto &c : cases)
	{
		ScoresSet(timelimit, c.Limit);
		level.maptime = c.Played;
		const FDrawCall *line = FindText(Draw(), c.Text);
		ASSERT_NE(line, nullptr) << c.Text;
		EXPECT_EQ(line->Color, 2);
		// The line sits one 14-pixel row above the status bar top and is centred: a string of n
		// glyphs is n * 8 * 2 wide.
		EXPECT_EQ(line->Y, 368 - 14);
		EXPECT_EQ(line->X, 320 - int(strlen(c.Text)) * 8 / 2 * 2);
	}
	gamestate = Intermission;
	// In the intermission state the line is not drawn.
	EXPECT_EQ(FindText(Draw(), "Level ends in 0:00"), nullptr);
}

TEST_F(ScoresTest, TeamScoresAndLogos)
{
	ScoresSet(deathmatch, 1);
	ScoresSet(teamplay, true);
	// Team 0 totals 3 + 4 = 7 and team 1 10; d, on neither team, adds to no total.
	Place({{"a", 3, 0, 0}, {"b", 4, 0, 0}, {"c", 10, 0, 1}, {"d", 99, 0, 255}});
	// Preset to 1000 so the check at the end shows the score is recomputed on each draw, not added
	// to.
	Teams[0].mShownScore = 1000;
	const TArray<FDrawCall> &calls = Draw();
	const FDrawCall *red = FindText(calls, "7");
	const FDrawCall *blue = FindText(calls, "10");
	ASSERT_NE(red, nullptr);
	ASSERT_NE(blue, nullptr);
	EXPECT_EQ(red->Font, &Big);
	// 640 / 8 apart, centred on 320.
	EXPECT_EQ(red->X, 280 - 10);
	// Centres are 280 and 360; "7", one 20-wide Big glyph, starts 10 left of its centre and "10",
	// two glyphs, 20 left.
	EXPECT_EQ(blue->X, 360 - 20);
	const int top = std::max(96, (368 - 8 * (14 + 2 + 1)) / 2);
	// Big text is 12 high; with 8 more, doubled, 40 above top 116 gives 76.
	EXPECT_EQ(red->Y, top - 2 * (12 + 8));
	EXPECT_EQ(red->Color, Teams[0].GetTextColor());
	EXPECT_EQ(blue->Color, Teams[1].GetTextColor());
	EXPECT_EQ(Teams[0].mShownPlayers, 2);
	EXPECT_EQ(Teams[0].mShownScore, 7);

	// Rows of a team in the team's colour, without one in range 2.
	EXPECT_EQ(FindText(calls, "c")->Color, Teams[1].GetTextColor());
	EXPECT_EQ(FindText(calls, "d")->Color, 2);

	// A team logo left of the row.
	const FTextureID logo = AddIcon("TLOGO", 9, 9, 2.0);
	Teams[1].mLogoPic = "TLOGO";
	const TArray<FDrawCall> &withlogo = Draw();
	const FDrawCall *row = FindText(withlogo, "c");
	int logos = 0;
	for (const FDrawCall &c : withlogo)
	{
		if (c.Kind == DRAWCALL_Texture && c.Texture == TexMan[logo])
		{
			logos++;
			EXPECT_EQ(c.Y, row->Y);
			// 9 / 2 rounds to 5.
			EXPECT_EQ(c.X, FindText(withlogo, GStrings("SCORE_COLOR"))->X - (5 + 2) * 2);
		}
	}
	EXPECT_EQ(logos, 1);
}

TEST_F(ScoresTest, RowColours)
{
	Place({{"a"}, {"b"}});
	ScoresSet(deathmatch, 1);
	// The second argument marks the highlighted row, which gets the your-player colour 3; in
	// deathmatch other rows get 2.
	EXPECT_EQ(HU_GetRowColor(&players[0], true), 3);
	EXPECT_EQ(HU_GetRowColor(&players[1], false), 2);
	ScoresSet(deathmatch, 0);
	demoplayback = true;
	// In cooperative demo playback the console player's row, when not highlighted, gets 5 rather
	// than the other-player colour.
	EXPECT_EQ(HU_GetRowColor(&players[0], false), 5);
	EXPECT_EQ(HU_GetRowColor(&players[0], true), 3);
	EXPECT_EQ(HU_GetRowColor(&players[1], false), 2);
	ScoresSet(sb_cooperative_otherplayercolor, 9);
	demoplayback = false;
	// Outside playback that row follows sb_cooperative_otherplayercolor, set to 9 here; TearDown
	// does not reset this variable, so the test does.
	EXPECT_EQ(HU_GetRowColor(&players[0], false), 9);
	sb_cooperative_otherplayercolor.ResetToDefault();
}

} // namespace
