// The player code's boundary interfaces, checked complete at start-up.

#include "core/hooktable.h"
#include "player/d_player.h"
#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"

// Checks at start-up that every entry of the two hook tables the player code calls through is
// present, naming each table so that a report says where. The first table holds the pawn's queries
// about the level, the game mode, saving, skins, intermissions and the net arbitrator. The second
// holds what the per-tic player thinking reads, such as the game tic, demo and net state, level
// flags and movement permissions, together with the view interpolation calls. An entry added to
// either hook struct has to be listed here as well, or it goes unchecked.
void P_CheckHooks()
{
	I_CheckHookTable("PlayerPawnHooks", {
	    HOOK_ENTRY(PlayerPawnHooks, LevelTime),
	    HOOK_ENTRY(PlayerPawnHooks, LevelAirSupply),
	    HOOK_ENTRY(PlayerPawnHooks, LevelFrozen),
	    HOOK_ENTRY(PlayerPawnHooks, DeathSequence),
	    HOOK_ENTRY(PlayerPawnHooks, Multiplayer),
	    HOOK_ENTRY(PlayerPawnHooks, SaveFull),
	    HOOK_ENTRY(PlayerPawnHooks, ConsolePlayer),
	    HOOK_ENTRY(PlayerPawnHooks, PlayerNumber),
	    HOOK_ENTRY(PlayerPawnHooks, StartIntermission),
	    HOOK_ENTRY(PlayerPawnHooks, FlashItem),
	    HOOK_ENTRY(PlayerPawnHooks, SkinCount),
	    HOOK_ENTRY(PlayerPawnHooks, SkinName),
	    HOOK_ENTRY(PlayerPawnHooks, NetArbitrator)});
	I_CheckHookTable("PlayerThinkHooks", {
	    HOOK_ENTRY(PlayerThinkHooks, GameTic),
	    HOOK_ENTRY(PlayerThinkHooks, TitleLevel),
	    HOOK_ENTRY(PlayerThinkHooks, NetGame),
	    HOOK_ENTRY(PlayerThinkHooks, Multiplayer),
	    HOOK_ENTRY(PlayerThinkHooks, DemoPlayback),
	    HOOK_ENTRY(PlayerThinkHooks, AlwaysApplyDMFlags),
	    HOOK_ENTRY(PlayerThinkHooks, LevelFlags),
	    HOOK_ENTRY(PlayerThinkHooks, LevelFlags2),
	    HOOK_ENTRY(PlayerThinkHooks, AirControl),
	    HOOK_ENTRY(PlayerThinkHooks, CrouchingAllowed),
	    HOOK_ENTRY(PlayerThinkHooks, JumpingAllowed),
	    HOOK_ENTRY(PlayerThinkHooks, FreelookAllowed),
	    HOOK_ENTRY(PlayerThinkHooks, ChangedMusic),
	    HOOK_ENTRY(PlayerThinkHooks, ClearLocalViewPitch),
	    HOOK_ENTRY(PlayerThinkHooks, DebugFile),
	    HOOK_ENTRY(PlayerThinkHooks, MakeTic),
	    HOOK_ENTRY(PlayerThinkHooks, TicDup),
	    HOOK_ENTRY(PlayerThinkHooks, LocalCmd),
	    HOOK_ENTRY(PlayerThinkHooks, SkinSprites),
	    HOOK_ENTRY(PlayerThinkHooks, ViewInterpolationSuppressed),
	    HOOK_ENTRY(PlayerThinkHooks, RebuildViewInterpolation)});
}
