// Textured polygons for the automap: the right edge of every row is walked
// into spanend, the left edge then draws the spans through the span drawer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/i_error.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

using swrenderer::identitymap;
using swrenderer::R_DrawSpan;
using swrenderer::R_SetSpanColormap;
using swrenderer::R_SetSpanSource;
using swrenderer::R_SetupSpanBits;
using swrenderer::spanend;
using namespace swrenderer::drawerargs;

namespace
{

// The nearest integer (ties to even) as the 32-bit pattern the span drawer
// steps with: texture positions wrap by design, so out-of-range values wrap
// too instead of overflowing.
uint32_t NearestWrapped(double value)
{
	if (!std::isfinite(value))
		return 0;
	return uint32_t(int64_t(std::nearbyint(std::clamp(value, -0x1p62, 0x1p62))));
}

// The screen row of a point; far-off points stay far off without
// overflowing.
int RowOf(float y)
{
	return int(std::clamp(std::nearbyint(double(y) + 0.5), -0x1p30, 0x1p30));
}

// One edge from point a down to point b, row by row within 0..bottomclip - 1:
// visit(row, column) with the edge's column in 16.16.
template<class Visit>
void WalkEdge(const TVector2<float> &a, const TVector2<float> &b, int bottomclip, Visit visit)
{
	const int y1 = RowOf(a.Y), y2 = RowOf(b.Y);
	if (y1 >= y2 || y2 <= 0 || y1 >= bottomclip)
		return;
	const uint32_t step = NearestWrapped(double(b.X - a.X) / (y2 - y1) * 65536);
	uint32_t x = NearestWrapped((double(a.X) + 0.5) * 65536);
	int row = y1;
	if (row < 0)
	{
		x += step * uint32_t(-row);
		row = 0;
	}
	for (const int end = std::min(y2, bottomclip); row < end; row++, x += step)
		visit(row, int32_t(x) >> 16);
}

} // namespace

void DCanvas::FillSimplePoly(FTexture *tex, TVector2<float> *points, int npoints, double originx, double originy,
    double scalex, double scaley, DAngle rotation, FDynamicColormap *colormap, PalEntry, int lightlevel,
    int bottomclip)
{
	if (npoints < 3 || Buffer == nullptr || tex == nullptr)
		return;
	// Rows past the canvas (or past the span table) would be written
	// outside the pixels.
	if (bottomclip < 1 || bottomclip > Height)
		bottomclip = Height;
	bottomclip = std::min(bottomclip, MAXHEIGHT);

	int top = 0, bot = 0;
	float left = points[0].X, right = points[0].X;
	for (int i = 1; i < npoints; i++)
	{
		if (points[i].Y < points[top].Y)
			top = i;
		if (points[i].Y > points[bot].Y)
			bot = i;
		left = std::min(left, points[i].X);
		right = std::max(right, points[i].X);
	}
	if (points[top].Y >= bottomclip || points[bot].Y <= 0 || left >= Width || right <= 0)
		return;

	uint8_t *destorgsave = dc_destorg;
	dc_destorg = screen != nullptr ? screen->GetBuffer() : nullptr;
	if (dc_destorg == nullptr)
	{
		I_FatalError("Attempt to write to buffer of hardware canvas");
		dc_destorg = destorgsave;
		return;
	}
	const int pitchsave = dc_pitch;
	dc_pitch = screen->GetPitch();
	swrenderer::R_SetupRowLookup(dc_pitch);

	const double cosrot = std::cos(rotation.Radians()), sinrot = std::sin(rotation.Radians());

	R_SetupSpanBits(tex);
	const uint8_t *lights = identitymap;
	if (colormap != nullptr && colormap->LightMaps != nullptr)
		lights = colormap->LightMaps + 256 * std::clamp((196 - lightlevel) >> 2, 0, 31);
	R_SetSpanColormap(lights);
	R_SetSpanSource(tex);

	double sx = 0, sy = 0;
	ds_xstep = ds_ystep = 0;
	if (ds_xbits != 0)
	{
		sx = std::ldexp(1.0, 32 - ds_xbits) / (scalex / tex->ScaleX);
		ds_xstep = NearestWrapped(cosrot * sx);
	}
	if (ds_ybits != 0)
	{
		sy = std::ldexp(1.0, 32 - ds_ybits) / (scaley / tex->ScaleY);
		ds_ystep = NearestWrapped(sinrot * sy);
	}

	const int width = Width;
	for (int i = top; i != bot;)
	{
		const int next = (i + 1) % npoints;
		WalkEdge(points[i], points[next], bottomclip,
		    [width](int row, int x) { spanend[row] = int16_t(x < 0 ? -1 : std::min(x, width)); });
		i = next;
	}
	const bool rotated = rotation.Degrees != 0;
	for (int i = top; i != bot;)
	{
		const int prev = (i + npoints - 1) % npoints;
		WalkEdge(points[i], points[prev], bottomclip, [&](int row, int xs) {
			int xe = spanend[row];
			if (xe <= 0 || xs >= xe || xs >= width)
				return;
			xs = std::max(xs, 0);
			xe = std::min(xe, width);
			ds_y = row;
			ds_x1 = xs;
			ds_x2 = xe - 1;
			const double dx = xs - originx, dy = row - originy;
			if (rotated)
			{
				ds_xfrac = NearestWrapped((cosrot * dx - sinrot * dy) * sx);
				ds_yfrac = NearestWrapped((cosrot * dy + sinrot * dx) * sy);
			}
			else
			{
				ds_xfrac = NearestWrapped(dx * sx);
				ds_yfrac = NearestWrapped(dy * sy);
			}
			R_DrawSpan();
		});
		i = prev;
	}
	dc_destorg = destorgsave;
	dc_pitch = pitchsave;
}
