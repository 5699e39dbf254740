#pragma once
// The video-mode menu as far as the frame buffer code drives it.

#include "console/c_cvars.h"

// Rebuilds the list of modes.
void M_InitVideoModesMenu();
// Marks the mode of `screen` in the list.
void M_RefreshModesList();
// Refreshes the video-mode menu before it opens.
void M_InitVideoModes();

// The monitor is a flat panel, so 5:4 modes keep their own aspect.
EXTERN_CVAR(Bool, vid_tft)

// 0 while no mode is being tested, 1 to keep the tested mode now, else the
// tic at which the test ends.
extern int testingmode;
// Keeps the tested mode as the default.
void M_SetDefaultMode();
// Goes back to the mode before the test.
void M_RestoreMode();
