#pragma once
// Horizontal movement of actors.

#include "core/vectors.h"

class AActor;

// One tic of horizontal movement with the carry of scrolling floors added;
// returns the floorz the actor had on entry. May destroy the actor.
double P_XYMovement(AActor *mo, DVector2 scroll);
