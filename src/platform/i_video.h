#pragma once
// The video-mode layer between the frame buffer interface and the display
// provider `Video`.

class DFrameBuffer;

// Makes `Video`; a fatal error when there is no display.
void I_InitGraphics();
// Replaces the size by the nearest listed mode; unchanged when it is listed
// or nothing is.
void I_ClosestResolution(int *width, int *height, int bits);
// True when the mode list of that depth holds exactly that size.
bool I_CheckResolution(int width, int height, int bits);
// A frame buffer of that size from `Video`, or null.
DFrameBuffer *I_SetMode(int &width, int &height, DFrameBuffer *old);

// Creates the renderer on the first start; it lives until the exit
// functions run.
void I_CreateRenderer();
