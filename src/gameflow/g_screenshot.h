#pragma once
// A screenshot requested by a command or a key, taken by the game ticker on
// its next tic, outside drawing.

#include "console/c_cvars.h"
#include "core/fstring.h"

// The file name of the pending screenshot; empty for a dated name.
extern FString shotfile;

// Stores the name (null for a dated name) and requests the screenshot; while
// another game action is pending, the request waits for it.
void G_ScreenShot(const char *filename);

// Once no game action is pending, turns a waiting screenshot request into
// the pending action; true when it did.
bool G_ResumeDeferredScreenShot();

// Messages name files with their full paths; without it a screenshot
// message names the file alone.
EXTERN_CVAR(Bool, longsavemessages)
