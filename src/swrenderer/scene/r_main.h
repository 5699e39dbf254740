#pragma once
// The scene's projection and light globals that the drawers read.

#include <cstdint>

struct FDynamicColormap;

// The widest screen the renderer draws to; column clip arrays hold one entry
// per column.
constexpr int MAXWIDTH = 5760;

// The screen row the view's horizon is on; 2D drawing sets it to 0.
extern int CenterY;
// A colormap that replaces all lighting, or null.
extern uint8_t *fixedcolormap;
// A fixed light offset into the colormap in bytes, or negative for none.
extern int fixedlightlev;
// The lighting colormap of what is being drawn.
extern FDynamicColormap *basecolormap;
// A column clip array of zeros.
extern int16_t zeroarray[MAXWIDTH];
