#pragma once
// The game and level state the player's thinking reads, through the hooks
// the later folders fill; each answers as a plain single-player game while
// its hook is empty.

#include <cstdint>

#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"

inline int UserGameTic()
{
	return PlayerThinkHooks.GameTic != nullptr ? PlayerThinkHooks.GameTic() : 0;
}

inline int UserLevelTime()
{
	return PlayerPawnHooks.LevelTime != nullptr ? PlayerPawnHooks.LevelTime() : 0;
}

inline bool UserTitleLevel()
{
	return PlayerThinkHooks.TitleLevel != nullptr && PlayerThinkHooks.TitleLevel();
}

inline bool UserMultiplayer()
{
	return PlayerThinkHooks.Multiplayer != nullptr && PlayerThinkHooks.Multiplayer();
}

inline uint32_t UserLevelFlags()
{
	return PlayerThinkHooks.LevelFlags != nullptr ? PlayerThinkHooks.LevelFlags() : 0;
}

inline uint32_t UserLevelFlags2()
{
	return PlayerThinkHooks.LevelFlags2 != nullptr ? PlayerThinkHooks.LevelFlags2() : 0;
}

// A level rule asked through its hook; allowed while the hook is empty.
inline bool UserLevelAllows(bool (*rule)())
{
	return rule == nullptr || rule();
}

// The level flag (second word) that lets a single player respawn.
constexpr uint32_t UserAllowRespawnFlag = 0x20000;
