#include "gameflow/g_screenshot.h"

#include "gameflow/g_game.h"

FString shotfile;

CVAR(Bool, longsavemessages, true, CVF_ARCHIVE | CVF_GLOBAL)

void G_ScreenShot(const char *filename)
{
	shotfile = filename != nullptr ? filename : "";
	gameaction = EGameAction::Screenshot;
}
