#pragma once
// The player slots.

#include "console/g_state.h"
#include "player/d_player.h"

extern player_t players[MAXPLAYERS];
extern bool playeringame[MAXPLAYERS];
// The player class each slot is given at its next spawn, by slot.
extern int SinglePlayerClass[MAXPLAYERS];
