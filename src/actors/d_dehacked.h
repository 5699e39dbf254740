#pragma once
// DeHackEd and BEX patches applied to the actor classes.

#include "actors/dehacked/dehinfo.h"

// Applies a patch file; true when it was read and applied.
bool D_LoadDehFile(const char *patchfile);

// Applies the DEHACKED lumps of the base game (source 0) or of the other
// files (source 1).
void D_LoadDehLumps(int source);
// Completes the patched actor classes.
void FinishDehPatch();
