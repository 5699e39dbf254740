#pragma once
// The player slots.

#include "player/d_player.h"

extern player_t players[MAXPLAYERS];
extern bool playeringame[MAXPLAYERS];
extern int consoleplayer;
