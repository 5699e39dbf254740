#pragma once
// Runs a level-end statistics screen that has started to its end, as the
// players would: each player in the game presses a button every other tic
// (the screen takes buttons from the tic commands) until the screen hands
// over to G_WorldDone. The screen's tics are run directly, so that nothing
// else of the game moves meanwhile.

#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "screens/wi_stuff.h"

// The tics the screen took; 0 when none was running.
inline int RunLevelEndScreen(int limit = 2000)
{
	int tic = 0;
	for (; tic < limit && gamestate == Intermission && gameaction != EGameAction::WorldDone; tic++)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].cmd.ucmd.buttons = playeringame[i] && tic % 2 == 1 ? BT_USE : 0;
		WI_Ticker();
	}
	for (player_t &player : players)
		player.cmd.ucmd.buttons = 0;
	return tic;
}
