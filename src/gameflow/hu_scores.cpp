/*
 * Draws the multiplayer scoreboard and keeps the sort orders and row colours it uses.
 * HU_DrawScores checks the enable setting of the current mode, puts every player slot in one array
 * and sorts it. It then measures the frame through ScoreboardLayout and ScoreboardColumns. It
 * draws the time left and the team totals where the mode has them, then the heading and one row
 * per player in the game. Each row takes its colour from HU_GetRowColor and its colour box from
 * HU_DrawColorBar, and all positions are screen pixels scaled by the clean factors.
 */
#include "gameflow/hu_scores.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "actors/worldimports.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "platform/d_gamecvars.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// The colour settings are passed straight to DrawText as text colour range numbers.
CVAR(Bool, sb_cooperative_enable, true, CVF_ARCHIVE)
CVAR(Int, sb_cooperative_headingcolor, 6, CVF_ARCHIVE)
CVAR(Int, sb_cooperative_yourplayercolor, 3, CVF_ARCHIVE)
CVAR(Int, sb_cooperative_otherplayercolor, 2, CVF_ARCHIVE)
CVAR(Bool, sb_deathmatch_enable, true, CVF_ARCHIVE)
CVAR(Int, sb_deathmatch_headingcolor, 6, CVF_ARCHIVE)
CVAR(Int, sb_deathmatch_yourplayercolor, 3, CVF_ARCHIVE)
CVAR(Int, sb_deathmatch_otherplayercolor, 2, CVF_ARCHIVE)
CVAR(Bool, sb_teamdeathmatch_enable, true, CVF_ARCHIVE)
CVAR(Int, sb_teamdeathmatch_headingcolor, 6, CVF_ARCHIVE)

CCMD(togglescoreboard)
{
	// The flag is reached through a reference, so the toggle writes to the status bar's own value.
	bool &SB_ForceActive = *WorldImports.StatusBar.SB_ForceActive;
	SB_ForceActive = !SB_ForceActive;
}

namespace
{

// Text colour ranges the board uses by number: the time left and rows
// without a valid team in range 2, the console player's row of a demo in 5.
constexpr int ScoreboardGrey = 2;
constexpr int ScoreboardDemoRow = 5;

// Every item is placed in screen pixels and scaled by the clean factors.
#define SCOREBOARD_TAGS {FDrawTag(DTA_CleanNoMove, true)}

// The texture of a score icon, or null when the number names none.
FTexture *ScoreIconTexture(const player_t &p)
{
	// A player without a pawn has no icon, and a number past the texture count gives null instead
	// of an index outside TexMan.
	if (p.mo == nullptr)
		return nullptr;
	const FTextureID icon = p.mo->ScoreIcon;
	if (!icon.isValid() || icon.GetIndex() >= TexMan.NumTextures())
		return nullptr;
	return TexMan[icon];
}

// The sort covers the empty slots too, whose user information may hold no
// name: they sort as an empty one, which only moves rows that are skipped.
const char *ScoreboardSortName(const player_t *p)
{
	return playeringame[p - players] ? p->userinfo.GetName() : "";
}

int ScoreboardNameCompare(player_t *a, player_t *b)
{
	// Names that differ only in case compare equal, so both orders of such a pair return false.
	return strcasecmp(ScoreboardSortName(a), ScoreboardSortName(b));
}

// The board's frame: the measures of the players and the vertical layout.
struct FScoreboardLayout
{
	// The name and icon measures are unscaled and multiplied by the clean factors where used; the
	// vertical values are already scaled.
	int maxNameWidth, maxIconWidth, maxIconHeight;
	int fontHeight, lineHeight, textOffset, top, bottom;
};

FScoreboardLayout ScoreboardLayout()
{
	FScoreboardLayout l;
	HU_GetPlayerWidths(l.maxNameWidth, l.maxIconWidth, l.maxIconHeight);
	l.fontHeight = SmallFont->GetHeight() * CleanYfac;
	l.lineHeight = std::max(l.maxIconHeight * CleanYfac, l.fontHeight);
	l.textOffset = (l.lineHeight - l.fontHeight + 1) / 2;
	const int gST_Y = *WorldImports.StatusBar.gST_Y;
	// The top is at least 48 clean units down, or else centres room for eight text lines above the
	// status bar. With CleanYfac 2, font 16 and gST_Y 400, that is (400-152)/2 = 124, above the
	// minimum of 96.
	l.top = std::max(48 * CleanYfac, (gST_Y - 8 * (l.fontHeight + CleanYfac + 1)) / 2);
	// The bottom is one font height above the status bar. The time left is drawn there, and rows
	// stop once they pass it.
	l.bottom = gST_Y - l.fontHeight;
	return l;
}

void ScoreboardTimeLeft(const FScoreboardLayout &l)
{
	// The time limit counts minutes and a second is 35 tics, so a limit of 10 gives 21000 tics; an
	// overrun shows 0:00.
	const int left = TruncToInt32(timelimit * 35 * 60) - level.maptime;
	char text[80];
	if (left < 0)
	{
		snprintf(text, sizeof(text), "Level ends in %d:%02d", 0, 0);
	}
	else
	{
		// An hour is 126000 tics and a minute 2100. For 130235 tics left that gives 1 hour, then
		// 4235 tics giving 2 minutes, then 35 tics giving 1 second: "1:02:01".
		const int hours = left / 126000;
		const int minutes = (left % 126000) / 2100;
		const int seconds = ((left % 126000) % 2100) / 35;
		if (hours != 0)
			snprintf(text, sizeof(text), "Level ends in %d:%02d:%02d", hours, minutes, seconds);
		else
			snprintf(text, sizeof(text), "Level ends in %d:%02d", minutes, seconds);
	}
	// The text width is halved before scaling, so the text is centred on the screen's middle.
	screen->DrawText(SmallFont, ScoreboardGrey, screen->GetWidth() / 2 - SmallFont->StringWidth(text) / 2 * CleanXfac,
	    l.bottom, text, SCOREBOARD_TAGS);
}

void ScoreboardTeamScores(const FScoreboardLayout &l, player_t *const *sorted)
{
	// The team totals sit in the big font one line plus 8 units above the heading.
	const int teamY = l.top - CleanYfac * (BigFont->GetHeight() + 8);
	for (FTeam &team : Teams)
	{
		// The shown counts live in the shared Teams entries, so each draw first resets them.
		team.mShownPlayers = 0;
		team.mShownScore = 0;
	}
	int teamsWithPlayers = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		player_t *p = sorted[i];
		const int pnum = int(p - players);
		const unsigned teamnum = unsigned(p->userinfo.GetTeam());
		if (!playeringame[pnum] || !TeamLibrary.IsValidTeam(teamnum))
			continue;
		// The post-increment counts a team once, when its first player is seen.
		if (Teams[teamnum].mShownPlayers++ == 0)
			teamsWithPlayers++;
		Teams[teamnum].mShownScore += p->fragcount;
	}
	// Dividing by at least 8 keeps a few teams close to the centre. At width 640 with 2 teams,
	// spacing is 80 and x starts at 280, so the totals land at 280 and 360.
	const int spacing = screen->GetWidth() / std::max(8, teamsWithPlayers);
	int x = (screen->GetWidth() - (teamsWithPlayers - 1) * spacing) / 2;
	for (const FTeam &team : Teams)
	{
		if (team.mShownPlayers == 0)
			continue;
		char score[16];
		snprintf(score, sizeof(score), "%d", team.mShownScore);
		screen->DrawText(BigFont, team.GetTextColor(), x - (BigFont->StringWidth(score) * CleanXfac) / 2, teamY,
		    score, SCOREBOARD_TAGS);
		x += spacing;
	}
}

// The columns, left to right: colour box, score, icon, name, delay.
struct FScoreboardColumns
{
	int colorWidth, iconX, nameX, delayX, x0;
};

FScoreboardColumns ScoreboardColumns(const FScoreboardLayout &l)
{
	FScoreboardColumns c;
	const char *scoreHeading = GStrings(deathmatch ? "SCORE_FRAGS" : "SCORE_KILLS");
	c.colorWidth = (SmallFont->StringWidth(GStrings("SCORE_COLOR")) + 8) * CleanXfac;
	c.iconX = c.colorWidth + (SmallFont->StringWidth(scoreHeading) + 8) * CleanXfac;
	c.nameX = c.iconX + l.maxIconWidth * CleanXfac;
	c.delayX = c.nameX + (l.maxNameWidth + 8) * CleanXfac;
	// The columns are offsets from x0, and x0 centres the whole block, from the colour column to
	// the end of the delay heading, on the screen.
	c.x0 = (screen->GetWidth() >> 1) - ((SmallFont->StringWidth(GStrings("SCORE_DELAY")) * CleanXfac + c.delayX) >> 1);
	return c;
}

void ScoreboardHeading(const FScoreboardColumns &c, int top)
{
	// Team deathmatch, deathmatch and cooperative play each have their own heading colour.
	const int color = deathmatch ? (teamplay ? *sb_teamdeathmatch_headingcolor : *sb_deathmatch_headingcolor)
	                             : *sb_cooperative_headingcolor;
	screen->DrawText(SmallFont, color, c.x0, top, GStrings("SCORE_COLOR"), SCOREBOARD_TAGS);
	screen->DrawText(SmallFont, color, c.x0 + c.colorWidth, top, GStrings(deathmatch ? "SCORE_FRAGS" : "SCORE_KILLS"),
	    SCOREBOARD_TAGS);
	screen->DrawText(SmallFont, color, c.x0 + c.nameX, top, GStrings("SCORE_NAME"), SCOREBOARD_TAGS);
	screen->DrawText(SmallFont, color, c.x0 + c.delayX, top, GStrings("SCORE_DELAY"), SCOREBOARD_TAGS);
}

// The delay of the player's node over the last 36 tics, in milliseconds.
int ScoreboardDelay(int pnum)
{
	const int node = nodeforplayer[pnum];
	// A player with no node, or with a node out of range, reports 0.
	if (node < 0 || node >= MAXNETNODES)
		return 0;
	int sum = 0;
	for (int i = 0; i < BACKUPTICS; i++)
		sum += netdelay[node][i];
	// The division comes first, so the remainder is dropped and an average below 1 gives 0.
	return sum / BACKUPTICS * ticdup * 28;
}

void ScoreboardTeamLogo(const player_t &p, int x0, int y)
{
	const unsigned teamnum = unsigned(p.userinfo.GetTeam());
	// A logo is shown only in team play for a valid team with a logo that names an existing
	// texture.
	if (!teamplay || !TeamLibrary.IsValidTeam(teamnum))
		return;
	const FString logo = Teams[teamnum].GetLogo();
	if (logo.IsEmpty())
		return;
	const FTextureID id = TexMan.GetTexture(logo.GetChars(), TEXUSE_MiscPatch);
	FTexture *pic = id.isValid() ? TexMan[id] : nullptr;
	if (pic == nullptr)
		return;
	// The logo is drawn to the left of the row, ending 2 units before x0.
	screen->DrawTexture(pic, x0 - (pic->GetScaledWidth() + 2) * CleanXfac, y, SCOREBOARD_TAGS);
}

void ScoreboardRow(const FScoreboardLayout &l, const FScoreboardColumns &c, player_t *p, bool viewed, int y)
{
	const int pnum = int(p - players);
	if (viewed)
	{
		// The viewed player's row gets a light tint that reaches 12 units left of the row and past
		// the delay column.
		screen->Dim(PalEntry{0xFF, 0xF5, 0xC8, 0}, 0.125f, c.x0 - 12 * CleanXfac, y - 1,
		    c.delayX + (l.maxNameWidth + 24) * CleanXfac, l.lineHeight + 2);
	}
	const int color = HU_GetRowColor(p, viewed);
	HU_DrawColorBar(c.x0, y, l.lineHeight, pnum);

	char text[32];
	// In cooperative play a dead player shows "DEAD" in place of kills; deathmatch always shows
	// frags.
	if (!deathmatch && p->playerstate == EPlayerState::Dead)
		snprintf(text, sizeof(text), "DEAD");
	else
		snprintf(text, sizeof(text), "%d", deathmatch ? p->fragcount : p->killcount);
	screen->DrawText(SmallFont, color, c.x0 + c.colorWidth, y + l.textOffset, text, SCOREBOARD_TAGS);

	if (FTexture *icon = ScoreIconTexture(*p))
		screen->DrawTexture(icon, c.x0 + c.iconX, y, SCOREBOARD_TAGS);

	screen->DrawText(SmallFont, color, c.x0 + c.nameX, y + l.textOffset, p->userinfo.GetName(), SCOREBOARD_TAGS);

	snprintf(text, sizeof(text), "%d", ScoreboardDelay(pnum));
	screen->DrawText(SmallFont, color, c.x0 + c.delayX, y + l.textOffset, text, SCOREBOARD_TAGS);

	ScoreboardTeamLogo(*p, c.x0, y);
}

} // namespace

bool comparepoints(player_t *a, player_t *b)
{
	// The points are frags in deathmatch and kills otherwise. More points sort first, and equal
	// points fall back to the name order.
	const int pa = deathmatch ? a->fragcount : a->killcount;
	const int pb = deathmatch ? b->fragcount : b->killcount;
	if (pa != pb)
		return pa > pb;
	return ScoreboardNameCompare(a, b) < 0;
}

bool compareteams(player_t *a, player_t *b)
{
	// Teams sort by ascending number, then by frags descending, then by name.
	const int ta = a->userinfo.GetTeam();
	const int tb = b->userinfo.GetTeam();
	if (ta != tb)
		return ta < tb;
	if (a->fragcount != b->fragcount)
		return a->fragcount > b->fragcount;
	return ScoreboardNameCompare(a, b) < 0;
}

void HU_GetPlayerWidths(int &maxNameWidth, int &maxIconWidth, int &maxIconHeight)
{
	// The name width starts at the width of "Name", so the name column is never narrower than that
	// text.
	maxNameWidth = SmallFont->StringWidth("Name");
	maxIconWidth = 0;
	maxIconHeight = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		maxNameWidth = std::max(maxNameWidth, SmallFont->StringWidth(players[i].userinfo.GetName()));
		if (FTexture *icon = ScoreIconTexture(players[i]))
		{
			// Icon width is counted past its left offset plus a 2 unit gap, and height past its
			// top offset.
			maxIconWidth = std::max(maxIconWidth, icon->GetScaledWidth() - icon->GetScaledLeftOffset() + 2);
			maxIconHeight = std::max(maxIconHeight, icon->GetScaledHeight() - icon->GetScaledTopOffset());
		}
	}
}

int HU_GetRowColor(player_t *player, bool highlight)
{
	// In team deathmatch the team colour wins even for the viewed row, and a player without a
	// valid team is grey.
	if (deathmatch && teamplay)
	{
		const unsigned teamnum = unsigned(player->userinfo.GetTeam());
		return TeamLibrary.IsValidTeam(teamnum) ? Teams[teamnum].GetTextColor() : ScoreboardGrey;
	}
	if (highlight)
		return deathmatch ? *sb_deathmatch_yourplayercolor : *sb_cooperative_yourplayercolor;
	// During demo playback the console player's row gets its own colour range.
	if (demoplayback && player == &players[consoleplayer])
		return ScoreboardDemoRow;
	return deathmatch ? *sb_deathmatch_otherplayercolor : *sb_cooperative_otherplayercolor;
}

void HU_DrawColorBar(int x, int y, int height, int playernum)
{
	float h, s, v, r, g, b;
	D_GetPlayerColor(playernum, &h, &s, &v, nullptr);
	HSVtoRGB(&r, &g, &b, h, s, v);
	// Each channel is clamped to 0..255 before it is packed with full alpha.
	auto channel = [](float c) { return uint32_t(std::clamp(TruncToInt32(c * 255), 0, 255)); };
	const uint32_t rgb = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
	// The colour box is 24 clean units wide and as tall as the row.
	screen->Clear(x, y, x + 24 * CleanXfac, y + height, -1, rgb);
}

void HU_DrawScores(player_t *player)
{
	if (deathmatch)
	{
		// Each mode has its own enable setting, and the cooperative board appears only in
		// multiplayer.
		if (teamplay ? !sb_teamdeathmatch_enable : !sb_deathmatch_enable)
			return;
	}
	else if (!sb_cooperative_enable || !multiplayer)
	{
		return;
	}

	// Reading the camera drops a destroyed one.
	AActor *camera = player->camera;
	player_t *viewed = camera != nullptr && camera->player != nullptr ? camera->player : player;

	player_t *sorted[MAXPLAYERS];
	int n = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (&players[i] != viewed)
			sorted[n++] = &players[i];
	}
	// The viewed player goes into the last slot; the sort then places it by its points like any
	// other.
	sorted[n] = viewed;
	std::sort(sorted, sorted + MAXPLAYERS, deathmatch && teamplay ? compareteams : comparepoints);

	const FScoreboardLayout l = ScoreboardLayout();
	if (deathmatch && timelimit != 0 && gamestate == InLevel)
		ScoreboardTimeLeft(l);
	if (deathmatch && teamplay)
		ScoreboardTeamScores(l, sorted);

	const FScoreboardColumns c = ScoreboardColumns(l);
	ScoreboardHeading(c, l.top);
	int y = l.top + l.fontHeight + 6 * CleanYfac;
	// Empty slots are skipped without using space, and rows past the bottom are not drawn.
	for (int i = 0; i < MAXPLAYERS && y <= l.bottom; i++)
	{
		player_t *p = sorted[i];
		if (!playeringame[p - players])
			continue;
		ScoreboardRow(l, c, p, p == viewed, y);
		y += l.lineHeight + CleanYfac;
	}
	V_SetBorderNeedRefresh();
}
