// The player's choice of trails behind rockets and grenades.

#include "combat/p_effects.h"

CVAR(Int, cl_rockettrails, 1, CVF_ARCHIVE)
