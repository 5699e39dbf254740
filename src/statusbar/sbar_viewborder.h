#pragma once
// The border around a reduced 3D view, down to the top of the status bar:
// the level's or the game's flat and the game's bevel pieces.

// The border flat over a rectangle of the screen, and the bevel around a
// view rectangle.
void V_DrawBorder(int x1, int y1, int x2, int y2);
void V_DrawFrame(int left, int top, int width, int height);
// Once per frame: repaints what the border requests ask for.
void V_RefreshViewBorder();
