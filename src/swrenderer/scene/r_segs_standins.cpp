// Least wall scan of a sky segment until the wall column texturing exists:
// each column of the plane between uwal and dwal gets the fetched texture
// column, sampled from dc_texturemid by swal x yrepeat per row, wrapped at
// the texture's height. Writes the render target directly.

#include "swrenderer/scene/r_segs.h"

#include <cmath>

#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_planehooks.h"
#include "swrenderer/scene/r_scenehooks.h"

float swall[MAXWIDTH];
int32_t lwall[MAXWIDTH];
FTexture *rw_pic;
int rw_offset;

void R_DrawSkySegment(visplane_s *pl, int16_t *uwal, int16_t *dwal, float *swal, int32_t *lwal, double yrepeat,
                      const uint8_t *(*getcol)(FTexture *tex, int col))
{
	if (rw_pic == nullptr || rw_pic->Height == 0 || SceneHooks.dc_destorg == nullptr ||
	    PlaneHooks.dc_texturemid == nullptr)
		return;
	// Nothing queued may paint after these pixels.
	if (SceneHooks.WaitForWorkers != nullptr)
		SceneHooks.WaitForWorkers();
	uint8_t *dest = *SceneHooks.dc_destorg;
	const int *rows = SceneHooks.ylookup;
	const double height = rw_pic->Height;
	for (int x = pl->left; x < pl->right; x++)
	{
		if (uwal[x] >= dwal[x])
			continue;
		const uint8_t *col = getcol(rw_pic, (lwal[x] + rw_offset) >> 16);
		const double step = double(swal[x]) * yrepeat;
		for (int y = uwal[x]; y < dwal[x]; y++)
		{
			double v = std::fmod(*PlaneHooks.dc_texturemid + (y + 0.5 - CenterY) * step, height);
			if (!(v >= 0))
				v = std::isnan(v) ? 0 : v + height;
			dest[rows[y] + x] = col[std::min(int(v), rw_pic->Height - 1)];
		}
	}
}
