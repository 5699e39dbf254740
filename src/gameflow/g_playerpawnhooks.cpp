// The pawn's view of the level, the game mode and the players.

#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "player/p_playerpawn_hooks.h"

namespace
{

// Its one instance, built during static initialization, fills the pawn's hooks; each lambda
// captures nothing and reads the globals at call time, so it sees whatever level is current.
struct PlayerPawnGameFlowHooks
{
	PlayerPawnGameFlowHooks()
	{
		PlayerPawnHooks.LevelTime = [] { return level.time; };
		PlayerPawnHooks.LevelAirSupply = [] { return level.airsupply; };
		PlayerPawnHooks.LevelFrozen = [] { return (level.flags2 & LEVEL2_FROZEN) != 0; };
		PlayerPawnHooks.DeathSequence = [] { return level.info != nullptr ? level.info->DeathSequence : FName(NAME_None); };
		PlayerPawnHooks.Multiplayer = [] { return multiplayer; };
		PlayerPawnHooks.SaveFull = [] { return save_full; };
		PlayerPawnHooks.ConsolePlayer = []() -> const player_t * { return &players[consoleplayer]; };
		// The slot number by pointer difference: &players[2] gives 2, so the pointer must point
		// into players.
		PlayerPawnHooks.PlayerNumber = [](const player_t *player) { return int(player - players); };
	}
} playerPawnGameFlowHooks;

} // namespace
