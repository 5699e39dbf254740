#pragma once
// Keyboard and mouse input.

struct SDL_Surface;
class FTexture;

// Input goes to a user interface (menu, console, chat line or a script UI
// handler) rather than to play.
extern bool GUICapture;
// The mouse is not grabbed.
extern bool MouseReleased;

// Makes the texture the mouse cursor; null (or the null texture) gives back
// the system's cursor. False when the picture is larger than 32 x 32.
bool I_SetCursor(FTexture *cursorpic);
// The picture last made the cursor, null for the system's.
extern FTexture *CursorPicture;
// The 32 x 32 surface the cursor is made from; null without a cursor picture.
SDL_Surface *I_CursorSurface();

// The menus capture the mouse themselves; capturing drops the motion made
// before it.
void I_SetMouseCapture();
void I_ReleaseMouseCapture();

// Engine key code of an SDL key code or scancode; -1 when the map has none.
int I_TranslateKeyCode(int sdlkey);
int I_TranslateScanCode(int scancode);
// Forgets the previous motion that the mouse filter averages with.
void I_ResetMouseFilter();

// Once per frame in which a tic ran: samples the joysticks.
void I_StartFrame();
// Once per tic: reads the window's input and posts it as events.
void I_StartTic();
