#pragma once
// The 3D-floor state of a pass: the stack of heights, the clip copies and
// the skybox levels that portal and skybox passes enter and leave.

// The 3D floor being drawn (bit flags), and the kind of pass over them.
extern int fakeActive;
extern int fake3D;
// The opacity of the 3D floor being drawn, 16.16.
extern int fakeAlpha;
// Skybox and portal passes entered and not yet left.
extern int CurrentSkybox;

// Frees the clip copies of the current level.
void R_3D_ResetClip();
// Saves the heights and clips of the current level and starts a new one.
void R_3D_EnterSkybox();
// Returns to the saved level; with none saved the list stays empty and the
// depth still goes down.
void R_3D_LeaveSkybox();
void R_3D_DeleteHeights();
