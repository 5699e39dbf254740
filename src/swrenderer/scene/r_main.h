#pragma once
// The drawer state the scene shares with the column drawers.

#include <cstdint>

// The widest screen the renderer draws to; column clip arrays hold one entry
// per column.
constexpr int MAXWIDTH = 5760;

// The screen row the view's horizon is on; 2D drawing sets it to 0.
extern int CenterY;
// A colormap that replaces all lighting, or null.
extern uint8_t *fixedcolormap;
// Entry i is i.
extern uint8_t identitymap[256];
// A column clip array of zeros.
extern int16_t zeroarray[MAXWIDTH];

// The column being drawn and how: its light table, its texture step per
// screen row and the texture row at the centre row, both 16.16.
extern int dc_x;
extern uint8_t *dc_colormap;
extern int32_t dc_iscale;
extern int32_t dc_texturemid;
// The top left pixel of the target.
extern uint8_t *dc_destorg;
