// The game state and level that a player's thinking reads.

#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_state.h"
#include "player/p_user_hooks.h"

namespace
{

// Its one instance, built during static initialization, points the player-think hooks at the game
// state and the level; the lambdas hold no state and read the globals on each call.
struct PlayerThinkGameFlowHooks
{
	PlayerThinkGameFlowHooks()
	{
		PlayerThinkHooks.GameTic = [] { return gametic; };
		PlayerThinkHooks.TitleLevel = [] { return gamestate == TitleLevel; };
		PlayerThinkHooks.NetGame = [] { return netgame; };
		PlayerThinkHooks.Multiplayer = [] { return multiplayer; };
		PlayerThinkHooks.DemoPlayback = [] { return demoplayback; };
		PlayerThinkHooks.AlwaysApplyDMFlags = [] { return bool(alwaysapplydmflags); };
		PlayerThinkHooks.LevelFlags = [] { return level.flags; };
		PlayerThinkHooks.LevelFlags2 = [] { return level.flags2; };
		PlayerThinkHooks.AirControl = [] { return level.aircontrol; };
		PlayerThinkHooks.CrouchingAllowed = [] { return level.IsCrouchingAllowed(); };
		PlayerThinkHooks.JumpingAllowed = [] { return level.IsJumpingAllowed(); };
		PlayerThinkHooks.FreelookAllowed = [] { return level.IsFreelookAllowed(); };
		// Null when no level info is loaded or the level's music changes have no entry for that
		// number; otherwise that entry's name text.
		PlayerThinkHooks.ChangedMusic = [](int number) -> const char * {
			if (level.info == nullptr)
				return nullptr;
			const FName *music = level.info->MusicChanges.CheckKey(number);
			return music != nullptr ? music->GetChars() : nullptr;
		};
		// The only hook here that writes: it sets the local view pitch back to 0.
		PlayerThinkHooks.ClearLocalViewPitch = [] { LocalViewPitch = 0; };
	}
} playerThinkGameFlowHooks;

} // namespace
