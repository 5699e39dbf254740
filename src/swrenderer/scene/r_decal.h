#pragma once
// Decals on wall sides, drawn over the range a wall just stored.

struct drawseg_t;
struct side_t;

// Draws the side's decals clipped to the record's range.
void R_RenderWallDecals(side_t *wall, drawseg_t *draw_segment);
