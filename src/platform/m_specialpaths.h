#pragma once
// The per-user files of the program: everything lives in
// "~/.config/thyrrel/", which is created (or moved there from the older
// "~/.thyrrel/") on first use.

#include "core/fstring.h"

// The user folder followed by the file name, after making sure the folder
// exists.
FString GetUserFile(const char *path);
// The user's "thyrrel.ini"; the flag is not used.
FString M_GetConfigPath(bool for_reading);
// The user's "autoexec.cfg".
FString M_GetAutoexecPath();
// A bot definition file: the user's own when present, else the system-wide
// one in "/usr/local/share/", else empty.
FString M_GetCajunPath(const char *file);
// The node builder's cache, kept under the parent engine's name; created
// with its parents when create is set.
FString M_GetCachePath(bool create);
// The folder screenshots go into, with a trailing '/'.
FString M_GetScreenshotsPath();
// The folder savegames go into, without a trailing '/'.
FString M_GetSavegamesPath();
