#include "gameflow/g_game.h"

// Demos cannot be recorded or played yet.
bool G_CheckDemoStatus()
{
	return false;
}
