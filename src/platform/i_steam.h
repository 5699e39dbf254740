#pragma once
// Folders of the game stores where base games are installed.

#include "core/fstring.h"
#include "core/tarray.h"

// The store has no client on this platform: always empty.
TArray<FString> I_GetGogPaths();
// The library folders of the store client's configuration; empty until the
// client's configuration is read.
TArray<FString> I_GetSteamPath();
