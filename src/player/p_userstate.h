#pragma once
// The game and level state the player's thinking reads, through the
// entries of WorldImports the program fills; each answers as a plain
// single-player game while its entry is empty.

#include <cstdint>

#include "actors/worldimports.h"

inline int UserGameTic()
{
	return WorldImports.PlayerThink.GameTic != nullptr ? WorldImports.PlayerThink.GameTic() : 0;
}

inline int UserLevelTime()
{
	return WorldImports.PlayerPawn.LevelTime != nullptr ? WorldImports.PlayerPawn.LevelTime() : 0;
}

inline bool UserTitleLevel()
{
	return WorldImports.PlayerThink.TitleLevel != nullptr && WorldImports.PlayerThink.TitleLevel();
}

inline bool UserMultiplayer()
{
	return WorldImports.PlayerThink.Multiplayer != nullptr && WorldImports.PlayerThink.Multiplayer();
}

inline uint32_t UserLevelFlags()
{
	return WorldImports.PlayerThink.LevelFlags != nullptr ? WorldImports.PlayerThink.LevelFlags() : 0;
}

inline uint32_t UserLevelFlags2()
{
	return WorldImports.PlayerThink.LevelFlags2 != nullptr ? WorldImports.PlayerThink.LevelFlags2() : 0;
}

// A level rule asked through its entry; allowed while the entry is empty.
inline bool UserLevelAllows(bool (*rule)())
{
	return rule == nullptr || rule();
}

// The level flag (second word) that lets a single player respawn.
constexpr uint32_t UserAllowRespawnFlag = 0x20000;
