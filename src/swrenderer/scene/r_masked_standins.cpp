// Voxel models are drawn by code that is not built yet. Until then the
// masked pass draws none of them.

#include "swrenderer/scene/r_things.h"

void R_DrawVisVoxel(vissprite_t *, int, int, int16_t *, int16_t *)
{
}
