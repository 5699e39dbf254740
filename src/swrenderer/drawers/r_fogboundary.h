#pragma once
// The fog boundary: the pixels already drawn behind a segment between
// sectors of different fade colour are darkened through the fog colormap at
// the segment's light, as horizontal runs of equal light.

#include <cstdint>

// Columns x1 up to x2 (exclusive), each from its top row up to its bottom
// row (exclusive), with the light of rw_light and rw_lightstep under
// wallshade through basecolormap. Leaves dc_colormap at the light table of
// the leftmost column.
void R_DrawFogBoundary(int x1, int x2, int16_t *uclip, int16_t *dclip);
// The open runs of rows y1 up to y2 (exclusive), from column x to spanend,
// each darkened through the current dc_colormap.
void R_DrawFogBoundarySection(int y1, int y2, int x);
