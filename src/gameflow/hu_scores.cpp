#include "gameflow/hu_scores.h"

FScoresStandIn ScoresStandIn;

void HU_DrawScores(player_t *player)
{
	ScoresStandIn.Drawn++;
	ScoresStandIn.Player = player;
}
