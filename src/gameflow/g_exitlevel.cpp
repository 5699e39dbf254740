#include "gameflow/g_game.h"
#include "gameflow/g_level.h"

// The level-end sequence reads the pending action; the start spot and the
// facing are for the next map's set-up, which does not exist yet.
void G_ExitLevel(int, bool)
{
	gameaction = EGameAction::Completed;
}
