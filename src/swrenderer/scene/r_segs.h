#pragma once
// The wall code's pools and clip arrays: the draw segments and openings
// that grow during a frame, and the per-column clip of the current pass.

#include <cstdint>

#include "swrenderer/scene/r_main.h"

struct drawseg_t;

// Pools of the wall code, grown with realloc and freed at shut-down; null
// until the first wall is stored.
extern drawseg_t *drawsegs;
extern int16_t *openings;
// Per column: the last row covered from above and the first row covered
// from below.
extern int16_t ceilingclip[MAXWIDTH];
extern int16_t floorclip[MAXWIDTH];
