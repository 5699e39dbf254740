// The players as collector roots and places of pointer substitution.

#include "gameflow/g_players.h"
#include "objects/dobject.h"
#include "player/p_predict.h"

void MarkPlayers()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			players[i].PropagateMark();
	}
	// A running prediction keeps what only its saved copies refer to.
	P_MarkPredictionRoots();
}

int SubstituteInPlayers(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			changed += players[i].FixPointers(old, notOld);
	}
	return changed;
}
