#pragma once
// DeHackEd and BEX patches applied to the actor classes.

// Applies a patch file; true when it was read and applied.
bool D_LoadDehFile(const char *patchfile);

// The settings that patches change; the members come with the patch reader.
struct DehInfo
{
};
extern DehInfo deh;
// Applies the DEHACKED lumps of the base game (source 0) or of the other
// files (source 1).
void D_LoadDehLumps(int source);
// Completes the patched actor classes.
void FinishDehPatch();
