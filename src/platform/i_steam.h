#pragma once
// Folders of the game stores where base games are installed.

#include <cstddef>

#include "core/fstring.h"
#include "core/tarray.h"

// The store has no client on this platform: always empty.
TArray<FString> I_GetGogPaths();
// The existing install folders of the base games in the libraries that the
// store client's configuration lists, and in the client's own library.
TArray<FString> I_GetSteamPath();
// The same search over the given install folder names, in their order.
TArray<FString> I_GetSteamPath(const char *const *installfolders, size_t count);
