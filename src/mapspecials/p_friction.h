#pragma once
// Friction of sector planes: how much of its speed an actor on them keeps
// per tic, and how strongly its own thrust acts there.

#include "console/c_cvars.h"

// Variable friction: ice, sludge and friction sectors take effect.
EXTERN_CVAR(Bool, var_friction)

// The move factor that goes with a friction.
double FrictionToMoveFactor(double friction);
// The friction and move factor of a friction special's amount (100 is
// normal, less is sludge, more is ice).
void P_FrictionOfAmount(int amount, double &friction, double &movefactor);
// Gives the tagged sectors the friction of the amount; alterFlag also turns
// their friction flag on, or off for the normal friction.
void P_SetSectorFriction(int tag, int amount, bool alterFlag);
