#pragma once
// Prediction of the console player between confirmed tics.

#include "core/vectors.h"

class AActor;
struct player_t;

// Runs the console player ahead through the commands built but not yet
// confirmed by every node, so that the view answers input at once.
void P_PredictPlayer(player_t *player);
// Puts the console player back where the confirmed tics left it.
void P_UnPredictPlayer();
// Forgets the smoothing of a correction.
void P_PredictionLerpReset();

// A predicted position and the tic it belongs to.
struct PredictPos
{
	int gametic = 0;
	DVector3 point = DVector3(0, 0, 0);
};
// One smoothing step: result is the pawn's position moved by the part of
// the way from from to to that scale leaves (through line portals); true
// while the remaining offset is above the threshold and scale at most 1.
bool P_LerpCalculate(AActor *pmo, const PredictPos &from, const PredictPos &to, PredictPos &result, float scale);

// Marks what only the saved record and pawn of a running prediction still
// refer to, so that the restore never writes back a freed object.
void P_MarkPredictionRoots();
