#pragma once
// The video-mode menu: its resolution lines filled from the display's mode
// list, the bit depths on offer, and the test of a mode that the event loop
// ends.

#include "console/c_cvars.h"

class DOptionMenuDescriptor;

// Rebuilds the list of modes and the table of depths.
void M_InitVideoModesMenu();
// Marks the mode of `screen` in the list.
void M_RefreshModesList();
// Refreshes the video-mode menu before it opens.
void M_InitVideoModes();

// The monitor is a flat panel, so 5:4 modes keep their own aspect.
EXTERN_CVAR(Bool, vid_tft)
// The aspect ratio the menu lists, -1 for all.
EXTERN_CVAR(Int, menu_screenratios)

// 0 while no mode is being tested, 1 to keep the tested mode now, else the
// tic at which the test ends.
extern int testingmode;
// Keeps the tested mode as the default.
void M_SetDefaultMode();
// Goes back to the mode before the test.
void M_RestoreMode();

// The "VideoModeMenu" descriptor when it is an option menu, else null.
DOptionMenuDescriptor *GetVideoModeMenu();
// Applies the selected resolution for good.
void M_SetVideoMode();
// Tests the selected resolution for five seconds; false when none can be
// read.
bool M_SetSelectedSize();

// The depths with at least one mode, in increasing order; the count.
int M_VideoModeDepths(const unsigned char **depths);
// The position of the depth in use in that table.
int M_VideoModeDepthIndex();
