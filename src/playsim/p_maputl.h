#pragma once
// Map geometry tests of the play simulation.

struct line_t;

// The side of the line (0 or 1) on which the point lies, by the fixed-point
// test of the older engines: maps made for them expect its rounding.
int P_VanillaPointOnLineSide(double x, double y, const line_t *line);
