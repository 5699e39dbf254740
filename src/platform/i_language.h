#pragma once
// The user's language as the string table sees it.

// Sets all four LanguageIDs from the "language" variable.
void SetLanguageIDs();
