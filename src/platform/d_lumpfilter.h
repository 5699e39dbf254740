#pragma once
// The filter name of the chosen base game: its auto-name followed by a '.',
// set by the start-up code before the lump directory is built. Path-based
// archives apply their "filter/" folders for each dotted prefix of it.

#include "core/fstring.h"

// Empty until a base game is chosen.
extern FString LumpFilterIWAD;
