#pragma once
// The console variables of the start-up module that are not rule or
// compatibility words.

#include "console/c_cvars.h"

// A deathmatch ends when a player reaches this many frags; 0 for no limit.
EXTERN_CVAR(Int, fraglimit)
// Minutes a deathmatch level lasts; 0 for no limit.
EXTERN_CVAR(Float, timelimit)
// The screen wipe: 0 none, 1 melt, 2 burn, 3 crossfade.
EXTERN_CVAR(Int, wipetype)
EXTERN_CVAR(Int, snd_drawoutput)
// The mouse cursor's texture; "None" takes the game's own cursor picture.
EXTERN_CVAR(String, vid_cursor)
// Skips the automatic loading of the autoload sections' files.
EXTERN_CVAR(Bool, disableautoload)
// The quit screen to show, 0 to 2.
EXTERN_CVAR(Int, showenyelk)
