#pragma once
// The wall code's pools and clip arrays: the draw segments and openings
// that grow during a frame, and the per-column clip of the current pass.

#include <cstdint>

#include "swrenderer/scene/r_main.h"

class FTexture;
struct drawseg_t;
struct visplane_s;

// Pools of the wall code, grown with realloc and freed at shut-down; null
// until the first wall is stored.
extern drawseg_t *drawsegs;
extern int16_t *openings;
// Per column: the last row covered from above and the first row covered
// from below.
extern int16_t ceilingclip[MAXWIDTH];
extern int16_t floorclip[MAXWIDTH];

// Per column: the texture-space vertical step source and the 16.16
// horizontal texture position of the wall (or sky) being scanned.
extern float swall[MAXWIDTH];
extern int32_t lwall[MAXWIDTH];
// The texture being drawn and its 16.16 horizontal offset.
extern FTexture *rw_pic;
extern int rw_offset;

// Scans the plane's columns between uwal and dwal with the column getter,
// which is called as getcol(rw_pic, texture column).
void R_DrawSkySegment(visplane_s *pl, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
                      const uint8_t *(*getcol)(FTexture *tex, int col));
