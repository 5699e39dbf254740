// The game flow's boundary interfaces, checked complete at start-up.

#include "core/hooktable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_inputhooks.h"
#include "gameflow/g_levelhooks.h"
#include "gameflow/g_playerhooks.h"

// Hands each of the three boundary tables, with the entries it must provide, to I_CheckHookTable
// at start-up. A new member of one of these hook structs is covered by this check only once it is
// listed here as well.
void G_CheckHooks()
{
	// The input hooks include the net writers and tic counters, along with the responders and
	// menu, sound and status bar calls used while building tic commands and handling events.
	I_CheckHookTable("InputHooks", {
	    HOOK_ENTRY(InputHooks, Net_WriteByte),
	    HOOK_ENTRY(InputHooks, Net_WriteLong),
	    HOOK_ENTRY(InputHooks, Net_WriteString),
	    HOOK_ENTRY(InputHooks, MakeTic),
	    HOOK_ENTRY(InputHooks, TicDup),
	    HOOK_ENTRY(InputHooks, MouseSensitivity),
	    HOOK_ENTRY(InputHooks, OpenMainMenu),
	    HOOK_ENTRY(InputHooks, AM_Responder),
	    HOOK_ENTRY(InputHooks, F_Responder),
	    HOOK_ENTRY(InputHooks, LocalSound),
	    HOOK_ENTRY(InputHooks, UpdateSounds),
	    HOOK_ENTRY(InputHooks, ShowNameTag),
	    HOOK_ENTRY(InputHooks, AttachStatusBar),
	    HOOK_ENTRY(InputHooks, ShowPlayerName)});
	// The hooks used while loading a level: sky set-up, status bar, automap, sound, bots, user
	// info and the level's scripts.
	I_CheckHookTable("LevelLoadHooks", {
	    HOOK_ENTRY(LevelLoadHooks, skyflatnum),
	    HOOK_ENTRY(LevelLoadHooks, sky1texture),
	    HOOK_ENTRY(LevelLoadHooks, sky2texture),
	    HOOK_ENTRY(LevelLoadHooks, R_InitSkyMap),
	    HOOK_ENTRY(LevelLoadHooks, setsizeneeded),
	    HOOK_ENTRY(LevelLoadHooks, ST_SetNeedRefresh),
	    HOOK_ENTRY(LevelLoadHooks, ReplaceStatusBar),
	    HOOK_ENTRY(LevelLoadHooks, CustomStatusBarGameType),
	    HOOK_ENTRY(LevelLoadHooks, AttachStatusBar),
	    HOOK_ENTRY(LevelLoadHooks, DetachAllMessages),
	    HOOK_ENTRY(LevelLoadHooks, automapactive),
	    HOOK_ENTRY(LevelLoadHooks, AM_LevelInit),
	    HOOK_ENTRY(LevelLoadHooks, S_ResumeSound),
	    HOOK_ENTRY(LevelLoadHooks, BotInit),
	    HOOK_ENTRY(LevelLoadHooks, D_SetupUserInfo),
	    HOOK_ENTRY(LevelLoadHooks, Net_WriteByte),
	    HOOK_ENTRY(LevelLoadHooks, StartTypedScripts),
	    HOOK_ENTRY(LevelLoadHooks, P_ClearACSVars),
	    HOOK_ENTRY(LevelLoadHooks, P_DoDeferedScripts)});
	// The player-flow table has three entries: stopping a player's scripts, starting typed scripts
	// and the skin scale.
	I_CheckHookTable("PlayerFlowHooks", {
	    HOOK_ENTRY(PlayerFlowHooks, StopMyScripts),
	    HOOK_ENTRY(PlayerFlowHooks, StartTypedScripts),
	    HOOK_ENTRY(PlayerFlowHooks, SkinScale)});
}
