#pragma once
// The scoreboard.

struct player_t;

// Draws the scoreboard as the player sees it.
void HU_DrawScores(player_t *player);

// Until the scoreboard's layout exists, HU_DrawScores draws nothing and
// counts the frames it was asked to draw, with the player of the last one.
struct FScoresStandIn
{
	int Drawn = 0;
	player_t *Player = nullptr;
};
extern FScoresStandIn ScoresStandIn;
