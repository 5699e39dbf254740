#pragma once
// Prediction of the console player between confirmed tics.

struct player_t;

// Runs the console player ahead through the commands built but not yet
// confirmed by every node, so that the view answers input at once.
void P_PredictPlayer(player_t *player);
// Puts the console player back where the confirmed tics left it.
void P_UnPredictPlayer();
