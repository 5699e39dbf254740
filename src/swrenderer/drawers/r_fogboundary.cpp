#include "swrenderer/drawers/r_fogboundary.h"

#include <algorithm>
#include <cmath>

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_segs.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// The light table number of a light value under wallshade; the value stays
// in double precision along the range, as the runs are merged by it.
int FogBoundaryLevel(double light)
{
	const double value = std::isnan(light) ? 0. : std::clamp(light, -32768., 24.);
	const int64_t level = (int64_t(wallshade) - int64_t(std::nearbyint(value * 65536))) >> 16;
	return int(std::clamp<int64_t>(level, 0, 31));
}

// The run of row y that ends at spanend[y] starts at column x.
void FogBoundaryLine(int y, int x)
{
	DrawerCommandQueue::QueueCommand<DrawFogBoundaryLinePalCommand>(y, x, int(spanend[y]));
}

void FogBoundaryOpen(int y1, int y2, int x)
{
	for (int y = y1; y < y2; y++)
		spanend[y] = int16_t(x);
}

} // namespace

void R_DrawFogBoundarySection(int y1, int y2, int x)
{
	for (int y = y1; y < y2; y++)
		FogBoundaryLine(y, x);
}

void R_DrawFogBoundary(int x1, int x2, int16_t *uclip, int16_t *dclip)
{
	if (x1 >= x2)
		return;
	uint8_t *const tables = basecolormap->LightMaps;
	int x = x2 - 1;
	int t2 = uclip[x], b2 = dclip[x];
	double light = double(rw_light) + double(rw_lightstep) * (x2 - x1 - 1);
	int level = FogBoundaryLevel(light);
	FogBoundaryOpen(t2, b2, x);
	dc_colormap = tables + 256 * level;

	for (x = x2 - 2; x >= x1; x--)
	{
		light -= rw_lightstep;
		const int t1 = uclip[x], b1 = dclip[x];
		const int newLevel = FogBoundaryLevel(light);
		if (newLevel == level)
		{
			// Rows the new column no longer covers close their runs at the
			// column to the right; rows it newly covers open at this one.
			const int m = std::min(t1, b2);
			if (level != 0)
				for (int y = t2; y < m; y++)
					FogBoundaryLine(y, x + 1);
			t2 = std::max(t2, m);
			const int n = std::max(b1, t2);
			if (level != 0)
				for (int y = b2 - 1; y >= n; y--)
					FogBoundaryLine(y, x + 1);
			b2 = std::min(b2, n);
			FogBoundaryOpen(t1, std::min(t2, b1), x);
			FogBoundaryOpen(std::max(b2, t2), b1, x);
		}
		else
		{
			if (t2 < b2 && level != 0)
				R_DrawFogBoundarySection(t2, b2, x + 1);
			FogBoundaryOpen(std::min(t1, t2), std::max(b1, b2), x);
			level = newLevel;
			dc_colormap = tables + 256 * level;
		}
		t2 = t1;
		b2 = b1;
	}
	if (t2 < b2 && level != 0)
		R_DrawFogBoundarySection(t2, b2, x1);
}
