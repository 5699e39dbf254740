#pragma once
// The user's language as the string table sees it.

#include "console/c_cvars.h"

// The user's language code, "auto" by default; defined beside the string
// table's LANGUAGE reader, which it reloads.
EXTERN_CVAR(String, language)

// Sets all four LanguageIDs from the "language" variable.
void SetLanguageIDs();
