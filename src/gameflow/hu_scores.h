#pragma once
// The multiplayer scoreboard drawn over the view, and the measures and
// colours the level-end screen shares with it.

#include "console/c_cvars.h"

struct player_t;

// Draws the board for the console player, when the mode's enable variable
// allows it.
void HU_DrawScores(player_t *player);
// Over the players in the game: the widest name (at least the width of
// "Name"), and the widest and tallest score icon as drawn.
void HU_GetPlayerWidths(int &maxNameWidth, int &maxIconWidth, int &maxIconHeight);
// The text colour range of a player's row; highlight marks the viewed
// player's.
int HU_GetRowColor(player_t *player, bool highlight);
// A box of the player's colour, 24 clean pixels wide.
void HU_DrawColorBar(int x, int y, int height, int playernum);

// Orders for std::sort: true when a comes before b. Points first (frags in
// deathmatch, kills otherwise), then the name without case; compareteams
// puts the lower team number before both.
bool comparepoints(player_t *a, player_t *b);
bool compareteams(player_t *a, player_t *b);

EXTERN_CVAR(Bool, sb_cooperative_enable)
EXTERN_CVAR(Int, sb_cooperative_headingcolor)
EXTERN_CVAR(Int, sb_cooperative_yourplayercolor)
EXTERN_CVAR(Int, sb_cooperative_otherplayercolor)
EXTERN_CVAR(Bool, sb_deathmatch_enable)
EXTERN_CVAR(Int, sb_deathmatch_headingcolor)
EXTERN_CVAR(Int, sb_deathmatch_yourplayercolor)
EXTERN_CVAR(Int, sb_deathmatch_otherplayercolor)
EXTERN_CVAR(Bool, sb_teamdeathmatch_enable)
EXTERN_CVAR(Int, sb_teamdeathmatch_headingcolor)
