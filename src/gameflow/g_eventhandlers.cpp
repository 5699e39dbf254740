// What the script event handlers read of the game flow: the handler class
// lists of the game and of the current map, and the state of the level.

#include "gameflow/g_level.h"
#include "console/g_state.h"
#include "scripting/vm/events.h"
#include "video/gi.h"

namespace
{

const TArray<FString> *GameHandlerNames()
{
	return &gameinfo.EventHandlers;
}

const TArray<FString> *MapHandlerNames()
{
	return level.info != nullptr ? &level.info->EventHandlers : nullptr;
}

struct FGameFlowEventRows
{
	FGameFlowEventRows()
	{
		EventHandlerHooks.GameHandlerNames = GameHandlerNames;
		EventHandlerHooks.MapHandlerNames = MapHandlerNames;
		EventHandlerHooks.SaveGameRestore = &savegamerestore;
		EventHandlerHooks.LevelReopened = &level.restoredFromSnapshot;
		EventHandlerHooks.GameState = &gamestate;
		EventHandlerHooks.FinishState = &finishstate;
	}
} GameFlowEventRows;

} // namespace
