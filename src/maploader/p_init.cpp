// The play code's start-up and exit.

#include "maploader/p_setup.h"

#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "objects/dthinker.h"
#include "platform/i_system.h"
#include "player/a_keys.h"
#include "player/p_pspr.h"
#include "quilletscript/qs_script.h"
#include "scripting/vm/events.h"

void P_Init()
{
	addterm(P_Shutdown, "P_Shutdown");
	P_InitEffects();
	P_InitTerrainTypes();
	P_InitKeyMessages();
	WorldImports.Renderer.R_InitSprites();
}

void P_Shutdown()
{
	// The static thinkers go with the static handlers, before the level
	// they may point into.
	DThinker::DestroyThinkersInList(DThinker::Thinkers[STAT_STATIC]);
	DThinker::DestroyThinkersInList(DThinker::FreshThinkers[STAT_STATIC]);
	E_Shutdown(false);
	P_DeinitKeyMessages();
	P_FreeLevelData();
	P_FreeExtraLevelData();
	WorldImports.StatusBar.ST_Clear();
	QS_Close();
	// The records outlive the final collection, so their layers go now.
	for (player_t &player : players)
		player.DestroyPSprites();
}
