#pragma once
// A screenshot requested by a command or a key, taken by the game ticker on
// its next tic, outside drawing.

#include "console/c_cvars.h"
#include "core/fstring.h"

// The file name of the pending screenshot; empty for a dated name.
extern FString shotfile;

// Stores the name (null for a dated name) and requests the screenshot.
void G_ScreenShot(const char *filename);

// Messages name files with their full paths; without it a screenshot
// message names the file alone.
EXTERN_CVAR(Bool, longsavemessages)
