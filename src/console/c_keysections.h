#pragma once
// Key sections: named groups of bindable actions that a mod's KEYCONF lumps
// declare with "addkeysection" and "addmenukey". The controls menu shows
// them; the bindings of their commands are saved in sections of their own.

#include <cstddef>

#include "core/fstring.h"
#include "core/tarray.h"

class FConfigFile;

struct FKeyAction
{
	FString mTitle;   // the description shown in the menu
	FString mAction;  // the console command bound to keys
};
template<> struct IsRelocatable<FKeyAction> : std::true_type {};

struct FKeySection
{
	FString mTitle;    // the menu title
	FString mSection;  // the configuration name, at most 32 characters
	TArray<FKeyAction> mActions;
};
template<> struct IsRelocatable<FKeySection> : std::true_type {};

extern TArray<FKeySection> KeySections;
// The section "addmenukey" adds to; -1 before the first "addkeysection".
extern int CurrentKeySection;

// The weapon-slot command lines met while the key-configuration lumps ran;
// emptied before every run of them. The weapon slots' commands fill it and
// play it back.
extern TArray<FString> KeyConfWeapons;

// Runs every KEYCONF lump, in load order, as console command lines.
void D_LoadWadSettings();
// Writes the bindings of each key section's actions into
// "<section><name>.Bindings" and "<section><name>.DoubleBindings": section
// holds the game prefix, subsection points behind it with sublen characters
// of room.
void M_SaveCustomKeys(FConfigFile *config, char *section, char *subsection, size_t sublen);
