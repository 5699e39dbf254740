#pragma once
// Game-wide settings of the running game.

struct gameinfo_t
{
	// The game as one bit: 1, 2, 4, 8 or 16 for the five games, 0 before a
	// base game is chosen.
	int gametype = 0;
};

extern gameinfo_t gameinfo;

// Indexed by game type: the name of each game, null for every other index.
extern const char *GameNames[17];
