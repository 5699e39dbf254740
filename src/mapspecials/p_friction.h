#pragma once
// Friction of sector planes: how much of its speed an actor on them keeps
// per tic, and how strongly its own thrust acts there.

#include "console/c_cvars.h"

// Variable friction: ice, sludge and friction sectors take effect.
EXTERN_CVAR(Bool, var_friction)

// The move factor that goes with a friction.
double FrictionToMoveFactor(double friction);
