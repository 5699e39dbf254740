#pragma once
// The game options of the command line: rules, skill and start map.

#include "core/fstring.h"

// The map a direct start begins at; may be a warp-translation reference
// ("&wt@01") that is resolved when the game starts.
extern FString startmap;
// The command line asks for a direct start at startmap instead of the
// title loop.
extern bool autostart;
// "-devparm": the developer flag.
extern bool devparm;

// Reads the rule, skill, warp, map, turbo and timer options of Args into
// their variables and reports them on the start-up screen. "+map" is taken
// out of the argument list.
void D_DoGameOptions();
