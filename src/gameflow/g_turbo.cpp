#include "gameflow/g_game.h"

// Movement is not scaled yet; the value is only kept.
CVAR(Float, turbo, 100.f, 0)
