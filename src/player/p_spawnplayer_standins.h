#pragma once
// What spawning a player's body asks of the player code. Until players live
// and fight for real, these least versions record their calls in
// StandInLog.

#include "gameflow/g_players.h"

class AActor;

// Forgets the smoothing of the local player's predicted movement.
void P_PredictionLerpReset();
// Damage from a hard landing.
void P_FallingDamage(AActor *actor);
