#pragma once
// Decals on wall sides, drawn over the range a wall just stored, clipped to
// the wall part each one belongs to.

struct drawseg_t;
struct side_t;

// Draws the side's decals clipped to the record's column range; WallC is the
// same after the call as before it.
void R_RenderWallDecals(side_t *wall, drawseg_t *draw_segment);
