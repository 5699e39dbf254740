#pragma once
// What a player's pawn asks of the game flow, the network and the views:
// the level's clock, air supply and freeze, the map's death sequence, the
// game mode, the console player, the intermission screens, the status bar,
// the skins and the network arbitrator. The program fills every entry at
// start-up (D_FillInterfaces); none is optional, and P_CheckHooks stops a
// program that lacks one.

#include "core/name.h"

class PClass;
struct player_t;

struct FPlayerPawnHooks
{
	// The level (game flow).
	int (*LevelTime)() = nullptr;
	int (*LevelAirSupply)() = nullptr;      // tics; 0 none
	bool (*LevelFrozen)() = nullptr;
	FName (*DeathSequence)() = nullptr;     // of the current map; None none
	bool (*Multiplayer)() = nullptr;
	bool (*SaveFull)() = nullptr;           // savegames write every key
	const player_t *(*ConsolePlayer)() = nullptr;
	int (*PlayerNumber)(const player_t *player) = nullptr;
	// The screens, the status bar, the skins and the network.
	void (*StartIntermission)(FName sequence, int state) = nullptr;
	void (*FlashItem)(const PClass *itemtype) = nullptr;
	unsigned (*SkinCount)() = nullptr;
	const char *(*SkinName)(unsigned skin) = nullptr;
	int (*NetArbitrator)() = nullptr;
};
extern FPlayerPawnHooks PlayerPawnHooks;
