#pragma once
// What a new game and a level load ask of the views and of their neighbours
// in the world: the renderer's sky, the status bar, the automap, sound, the
// bot manager, user information, the net command stream and the script
// interpreter. The program fills every entry at start-up
// (D_FillInterfaces); none is optional, and G_CheckHooks stops a program
// that lacks one.

#include <cstdint>

#include "textures/textures.h"

class AActor;
struct player_t;

struct FLevelLoadHooks
{
	// The renderer: the sky flat and the two sky textures, set before its
	// sky map is set up, and the request for a view-size recalculation.
	FTextureID *skyflatnum = nullptr;
	FTextureID *sky1texture = nullptr;
	FTextureID *sky2texture = nullptr;
	void (*R_InitSkyMap)() = nullptr;
	bool *setsizeneeded = nullptr;

	// The status bar: a refresh request; a new bar for a new game (the
	// old one destroyed), chosen for a title level or for the game; the
	// game type of the custom SBARINFO script (-1 without one); attaching
	// the bar to the local player; dropping its HUD messages.
	void (*ST_SetNeedRefresh)() = nullptr;
	void (*ReplaceStatusBar)(bool bTitleLevel) = nullptr;
	int (*CustomStatusBarGameType)() = nullptr;
	void (*AttachStatusBar)(player_t *player) = nullptr;
	void (*DetachAllMessages)() = nullptr;

	// The automap.
	bool *automapactive = nullptr;
	void (*AM_LevelInit)() = nullptr;

	// Sound.
	void (*S_ResumeSound)(bool pausableOnly) = nullptr;

	// The bot manager's reset, and the local user information set up again.
	void (*BotInit)() = nullptr;
	void (*D_SetupUserInfo)() = nullptr;
	// Appends a byte to the local net command stream.
	void (*Net_WriteByte)(uint8_t byte) = nullptr;

	// The script interpreter: typed scripts, the world and global
	// variables, and the deferred actions of the current map.
	void (*StartTypedScripts)(uint16_t type, AActor *activator, bool always) = nullptr;
	void (*P_ClearACSVars)(bool alsoGlobal) = nullptr;
	void (*P_DoDeferedScripts)() = nullptr;
};
inline FLevelLoadHooks LevelLoadHooks;

// Calls the hook when it is set.
template<class F, class... Args>
inline void CallLevelLoadHook(F *hook, Args... args)
{
	if (hook != nullptr)
		hook(args...);
}
