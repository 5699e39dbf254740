#pragma once
// The player slots.

#include "console/g_state.h"
#include "player/d_player.h"

extern player_t players[MAXPLAYERS];
extern bool playeringame[MAXPLAYERS];
// The player class each slot is given at its next spawn, by slot.
extern int SinglePlayerClass[MAXPLAYERS];

// The players in the game as collector roots, with what a running prediction
// keeps, and as a place of pointer substitution.
void MarkPlayers();
int SubstituteInPlayers(DObject *old, DObject *notOld, bool scandefaults);
// Forgets every slot's pending weapon before the class system shuts down.
void ClearPlayersPendingWeapons();
