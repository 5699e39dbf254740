// Weapon sprites, voxel models and fog boundaries are drawn by code that is
// not built yet. Until then the masked pass draws none of them; a fog
// boundary still leaves the light table of its leftmost column selected, as
// the masked wall drawn over it expects.

#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_scenehooks.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"

void R_DrawPlayerSprites()
{
}

void R_DrawVisVoxel(vissprite_t *, int, int, int16_t *, int16_t *)
{
}

void R_DrawFogBoundary(int x1, int x2, int16_t *, int16_t *)
{
	if (x1 < x2 && SceneHooks.SetColorMapLight != nullptr)
		SceneHooks.SetColorMapLight(basecolormap, rw_light, wallshade);
}
