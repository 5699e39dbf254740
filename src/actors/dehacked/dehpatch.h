#pragma once
// The patch reader: the text being read, its line reader and the section
// handlers it dispatches to.

#include "console/c_cvars.h"

// The patch being read. An include saves and restores them around the
// included patch.
extern char *PatchText;       // new[]: PatchLength bytes and a NUL
extern int PatchLength;
extern char *PatchCursor;
extern char *PatchSourceName; // new[]: the path or lump path, for messages
extern char *LineKey;
extern char *LineValue;
extern int PatchFormat;       // -1 until read; 6 for BEX
extern int GameVersionIndex;  // 0 to 4; -1 until read
extern bool IncludeActive;
extern bool IncludeNoText;

EXTERN_CVAR(Int, dehload)

// 0 end of text, 1 a key line (LineKey = LineValue), 2 a section line
// (its first word, then the rest).
int ReadPatchLine();
// Reads the text the loaders placed in PatchText and frees it and
// PatchSourceName; false when it was not applied.
bool ApplyDehPatch();

// strtol as a 32-bit long gave it: results beyond the 32-bit range saturate.
int DehStrtol(const char *text, char **end = nullptr, int base = 10);
// Cuts blanks (characters up to 32, bytes of 128 and more among them) off
// the end of the text in place.
void StripTrailingBlanks(char *text);
// Skips the key lines of a section; the kind of the next other line.
int SkipSectionKeys();

// The section handlers: each takes the section's number, reads its key
// lines and returns the kind of the first line it does not own.
int ReadThingSection(int num);
int ReadSoundSection(int num);
int ReadFrameSection(int num);
int ReadSpriteSection(int num);
int ReadAmmoSection(int num);
int ReadWeaponSection(int num);
int ReadPointerSection(int num);
int ReadCheatSection(int num);
int ReadMiscSection(int num);
int ReadTextSection(int num);
int ReadIncludeDirective(int num);
int ReadStringsSection(int num);
int ReadParsSection(int num);
int ReadCodePtrSection(int num);
int ReadMusicSection(int num);
