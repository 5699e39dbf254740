#pragma once
// Keyboard and mouse input.

class FTexture;

// Makes the texture the mouse cursor; null (or the null texture) gives back
// the system's cursor. False when the picture is larger than 32 x 32.
bool I_SetCursor(FTexture *cursorpic);
// The picture last made the cursor, null for the system's. Until the window
// has an SDL cursor of its own, this is all a cursor is.
extern FTexture *CursorPicture;

// Once per frame in which a tic ran: samples the joysticks.
void I_StartFrame();
// Once per tic: reads the window's input and posts it as events.
void I_StartTic();
