// Prediction runs only in network games, which the player code does not
// predict yet: both steps only note their call, so that the order of the
// tic runner can be seen.

#include "core/calltrace.h"
#include "player/p_predict.h"

void P_PredictPlayer(player_t *)
{
	CallTrace.Note("P_PredictPlayer");
}

void P_UnPredictPlayer()
{
	CallTrace.Note("P_UnPredictPlayer");
}
