#include "gameflow/g_screenshot.h"

#include "gameflow/g_game.h"

FString shotfile;

CVAR(Bool, longsavemessages, true, CVF_ARCHIVE | CVF_GLOBAL)

// A screenshot asked for while another game action waits (the level's end a
// command just requested, a load, a save) must not take that action's place:
// the key pressed in that tic would drop the level's end for good. It waits
// until the actions of the tic have run.
static bool deferredshot;

void G_ScreenShot(const char *filename)
{
	shotfile = filename != nullptr ? filename : "";
	if (gameaction == EGameAction::Nothing || gameaction == EGameAction::Screenshot)
		gameaction = EGameAction::Screenshot;
	else
		deferredshot = true;
}

bool G_ResumeDeferredScreenShot()
{
	if (!deferredshot || gameaction != EGameAction::Nothing)
		return false;
	deferredshot = false;
	gameaction = EGameAction::Screenshot;
	return true;
}
