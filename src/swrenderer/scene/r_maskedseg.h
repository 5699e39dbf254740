#pragma once
// The wall pieces seen through, drawn by the masked pass among the sprites:
// masked middle textures (fences, grates, panes), fog boundaries and the
// sides of 3D floors, each over a column range of its draw segment.

#include <cstdint>

class FTexture;
struct F3DFloor;
struct drawseg_t;

// Per screen column: the scale and the 16.16 texture column of the segment
// being drawn (copied out of the openings pool, so indexed by column).
extern float *MaskedSWall;
extern int32_t *MaskedLWall;
// Texture rows per world unit of the middle texture, negative when it is
// drawn upside down; the wall sprites' vertical scale.
extern float MaskedScaleY;
// The change of spryscale from one column to the next.
extern double MaskedScaleStep;

// Columns x1 .. x2 - 1 of the segment's fog boundary, masked middle
// texture and 3D-floor sides.
void R_RenderMaskedSegRange(drawseg_t *ds, int x1, int x2);
// The one 3D-floor side that shows in the current slice, if any.
void R_RenderFakeWallRange(drawseg_t *ds, int x1, int x2);
// One 3D floor's side over the range, with rw_pic.
void R_RenderFakeWall(drawseg_t *ds, int x1, int x2, F3DFloor *floor);
// Narrows wallupper and walllower to the front sector's planes.
void ClipMidtex(int x1, int x2);
// Column dc_x of a single-height masked middle texture.
void R_DrawMaskedSegColumn(FTexture *tex, bool useRt);
