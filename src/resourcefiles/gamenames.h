#pragma once
// The names of the games, by game type. They name a game's own folders in
// archives and its sections in definition lumps, so the resource files, the
// map loader and the game flow all look them up.

// The game types (gameinfo_t::gametype), one bit each.
enum
{
	GAME_Yelk = 1,
	GAME_Valtrin = 2,
	GAME_Orsek = 4,
	GAME_Calvur = 8,
	GAME_Quon = 16,
};

// Indexed by game type: the name of each game, null for every other index.
extern const char *GameNames[17];

// The name of game type type, or null when the type names no game (any
// type outside the table included).
const char *GameTypeName(int type);
