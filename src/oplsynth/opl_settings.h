#pragma once
// The emulator core and the number of chips the OPL emulators are built
// with.

#include "console/c_cvars.h"

EXTERN_CVAR(Int, opl_core)
EXTERN_CVAR(Int, opl_numchips)
EXTERN_CVAR(Bool, opl_fullpan)
EXTERN_CVAR(Bool, opl_singlevoice)
