// The game ticker: the deferred game actions, then the ticker of the game
// state. Of the actions only the full console is carried out so far; the
// others are dropped as they come, as their code does not exist yet.

#include "console/c_console.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "platform/d_title.h"

namespace
{

void RunGameAction()
{
	if (gameaction == EGameAction::FullConsole)
		C_FullConsole();
	gameaction = EGameAction::Nothing;
}

} // namespace

void G_Ticker()
{
	if (gameaction == EGameAction::NewGameNextTic)
	{
		gameaction = EGameAction::NewGame;
	}
	else
	{
		while (gameaction != EGameAction::Nothing)
		{
			RunGameAction();
			C_AdjustBottom();
			if (gameaction == EGameAction::NewGameNextTic)
			{
				gameaction = EGameAction::NewGame;
				break;
			}
		}
	}

	switch (gamestate)
	{
	case DemoScreen:
		D_PageTicker();
		break;
	case Startup:
		// Nothing asked for a game by the first tic: the console takes the
		// screen.
		if (gameaction == EGameAction::Nothing)
		{
			gamestate = FullConsole;
			gameaction = EGameAction::FullConsole;
		}
		break;
	default:
		break;
	}
}

// Every slot leaves the game, dead, and the console player is slot 0.
void G_NewInit()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		playeringame[i] = false;
		players[i].playerstate = EPlayerState::Dead;
	}
	consoleplayer = 0;
	paused = 0;
}
