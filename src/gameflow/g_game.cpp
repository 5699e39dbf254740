/*
 * Defines the game-flow globals and console settings that g_game.h declares, and turns a load
 * request into a pending game action that the ticker carries out later.
 */
#include "gameflow/g_game.h"

#include "console/g_state.h"

// Starts as Nothing, so the ticker has no pending action until something requests one.
EGameAction gameaction = EGameAction::Nothing;
bool usergame;
bool insave;
FString savegamefile;
FString savedescription;
bool sendsave;
bool sendpause;
bool sendturn180;
bool SendLand;
AInventory *SendItemUse;
AInventory *SendItemDrop;
int SendItemDropAmount;
FString savename;
FString BackupSaveName;

CVAR(Int, deathmatch, 0, CVF_SERVERINFO | CVF_LATCH)
CVAR(Bool, teamplay, false, CVF_SERVERINFO)
CVAR(Bool, chasedemo, false, 0)
// The deathmatch rules of dmflags apply outside deathmatch too.
CVAR(Bool, alwaysapplydmflags, false, CVF_SERVERINFO)
FIntCVar gameskill("skill", 2, CVF_SERVERINFO | CVF_LATCH);

void G_LoadGame(const char *name, bool hideconsole)
{
	// A null name returns without touching savename or the pending action.
	if (name == nullptr)
		return;
	savename = name;
	// Only the file name and the action are recorded here; the load happens later, when the ticker
	// runs the pending action.
	gameaction = hideconsole ? EGameAction::LoadGameHideConsole : EGameAction::LoadGame;
}
