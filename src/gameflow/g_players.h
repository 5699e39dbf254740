#pragma once
// The player slots.

#include "network/d_netinfo.h"

constexpr int MAXPLAYERS = 8;

class APlayerPawn;

struct player_t
{
	APlayerPawn *mo = nullptr;         // the player's pawn
	bool settings_controller = false;  // may change server settings in a network game
	userinfo_t userinfo;
};

extern player_t players[MAXPLAYERS];
extern bool playeringame[MAXPLAYERS];
extern int consoleplayer;
