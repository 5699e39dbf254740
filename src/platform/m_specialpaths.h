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
