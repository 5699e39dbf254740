#pragma once
// Map geometry tests of the play simulation.

struct line_t;

// The side of the line (0 or 1) on which the point lies, by the fixed-point
// test of the older engines: maps made for them expect its rounding.
int P_VanillaPointOnLineSide(double x, double y, const line_t *line);

struct sector_t;

// The sector of the point by the older engines' walk of the game BSP in
// fixed point, which map things were placed by: a point on a diagonal
// partition may fall on the other side than P_PointInSubsector puts it.
sector_t *P_PointInSectorBuggy(double x, double y);
