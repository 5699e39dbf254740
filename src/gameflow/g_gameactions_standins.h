#pragma once
// Until demos exist, the game ticker's demo
// actions are least versions: each records its call in
// StandInLog and ends the action, or leaves what GameFlowStandIn names.

#include "core/fstring.h"
#include "gameflow/g_game.h"

struct FGameFlowStandIn
{
	// The action each least version leaves pending when it returns.
	EGameAction AfterPlayDemo = EGameAction::Nothing;
	// The least version of this name ("G_DoLoadGame", say) fails with a
	// recoverable error instead of returning; empty for none.
	FString FailIn;
};
extern FGameFlowStandIn GameFlowStandIn;
