// Until wall decals are drawn a wall has none to show.

#include "swrenderer/scene/r_decal.h"

void R_RenderWallDecals(side_t *, drawseg_t *)
{
}
