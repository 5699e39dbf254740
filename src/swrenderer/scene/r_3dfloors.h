#pragma once
// The 3D-floor state of a pass: the stack of heights, the clip copies and
// the skybox levels that portal and skybox passes enter and leave.

#include "console/c_cvars.h"

// The 3D floor being drawn (bit flags), and the kind of pass over them.
extern int fakeActive;
extern int fake3D;
// Skybox and portal passes entered and not yet left.
extern int CurrentSkybox;

struct F3DFloor;
// The 3D floor of the current 3D-floor pass, null otherwise, and its
// opacity in 16.16.
extern F3DFloor *fakeFloor;
extern int fakeAlpha;
// Top and bottom heights of the slice the masked pass draws.
extern double sclipTop;
extern double sclipBottom;
// 0 turns the 3D-floor passes off.
EXTERN_CVAR(Int, r_3dfloors)

// Frees the clip copies of the current level.
void R_3D_ResetClip();
// Saves the heights and clips of the current level and starts a new one.
void R_3D_EnterSkybox();
// Returns to the saved level; with none saved the list stays empty and the
// depth still goes down.
void R_3D_LeaveSkybox();
void R_3D_DeleteHeights();
