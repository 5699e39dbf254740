#pragma once
// DeHackEd and BEX patches applied to the actor classes at start-up.

#include "actors/dehacked/dehinfo.h"

// Where D_LoadDehLumps takes its DEHACKED lumps from.
enum DehLumpSource
{
	FromIWAD = 0,  // the engine's and the base game's files (0 and 1)
	FromPWADs = 1, // every later file
};

// Applies the DEHACKED lumps of the source; the number applied.
int D_LoadDehLumps(DehLumpSource source);
// Applies a patch from a disk file, else from a lump of that path or base
// name: 1 applied, 0 not.
int D_LoadDehFile(const char *patchfile);
// Applies the patch files that follow the option on the command line (each
// found as ".deh", else ".bex"); true when at least one follows it.
bool ConsiderPatches(const char *arg);

// Applies one lump by number: 1 applied, 0 not.
int D_LoadDehLump(int lumpnum);
// Completes the patched actor classes, after the last patch.
void FinishDehPatch();
// What patches changed outside the classes, back to a fresh process's
// values; at the start of every start and restart, so that a restart
// behaves as a fresh start with the same files.
void ResetDehackedState();
