// The message setting of player deaths.

#include "console/c_cvars.h"

CVAR(Bool, show_obituaries, true, CVF_ARCHIVE)
