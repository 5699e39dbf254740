// Column commands: sprite and masked-texture posts, colour fills, the fuzz
// shimmer and voxel slabs.

#include <cstring>

#include "swrenderer/drawers/r_draw_pal.h"
#include "video/v_colormaps.h"

namespace swrenderer
{

using namespace drawerargs;

template<class Pixel> void PalColumnCommand::Loop(DrawerThread *thread, Pixel pixel)
{
	const DrawerRows rows = DrawerRowsFor(_dest_y, _count, thread);
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = ptrdiff_t(_pitch) * thread->num_cores;
	uint8_t *dest = _dest + ptrdiff_t(rows.Offset) * _pitch;
	// Signed 16.16 positions step as unsigned values and are read back signed.
	uint32_t frac = uint32_t(_texturefrac) + uint32_t(rows.Offset) * uint32_t(_iscale);
	const uint32_t fracstep = uint32_t(_iscale) * uint32_t(thread->num_cores);
	for (int i = rows.Count; i > 0; i--)
	{
		pixel(dest, frac);
		dest += stride;
		frac += fracstep;
	}
}

void DrawColumnPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) { *dest = _colormap[Texel(frac)]; });
}

void DrawColumnTranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) { *dest = _colormap[_translation[Texel(frac)]]; });
}

void DrawColumnShadedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) { *dest = BlendShaded(_colormap[Texel(frac)], *dest, _color); });
}

void DrawColumnAddPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendAdd(_srcblend[_colormap[Texel(frac)]], _destblend[*dest]);
	});
}

void DrawColumnTlatedAddPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendAdd(_srcblend[_colormap[_translation[Texel(frac)]]], _destblend[*dest]);
	});
}

void DrawColumnAddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendAddClamp(_srcblend[_colormap[Texel(frac)]], _destblend[*dest]);
	});
}

void DrawColumnAddClampTranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendAddClamp(_srcblend[_colormap[_translation[Texel(frac)]]], _destblend[*dest]);
	});
}

void DrawColumnSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendSubClamp(_srcblend[_colormap[Texel(frac)]], _destblend[*dest]);
	});
}

void DrawColumnSubClampTranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendSubClamp(_srcblend[_colormap[_translation[Texel(frac)]]], _destblend[*dest]);
	});
}

void DrawColumnRevSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendRevSubClamp(_srcblend[_colormap[Texel(frac)]], _destblend[*dest]);
	});
}

void DrawColumnRevSubClampTranslatedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t frac) {
		*dest = BlendRevSubClamp(_srcblend[_colormap[_translation[Texel(frac)]]], _destblend[*dest]);
	});
}

void FillColumnPalCommand::Execute(DrawerThread *thread)
{
	const uint8_t color = uint8_t(_color);
	Loop(thread, [color](uint8_t *dest, uint32_t) { *dest = color; });
}

void FillColumnAddPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t) { *dest = BlendAdd(_srccolor, _destblend[*dest]); });
}

void FillColumnAddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t) { *dest = BlendAddClamp(_srccolor, _destblend[*dest]); });
}

void FillColumnSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t) { *dest = BlendSubClamp(_srccolor, _destblend[*dest]); });
}

void FillColumnRevSubClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t) { *dest = BlendRevSubClamp(_srccolor, _destblend[*dest]); });
}

DrawFuzzColumnPalCommand::DrawFuzzColumnPalCommand()
    : _yl(dc_yl), _yh(dc_yh), _x(dc_x), _destorg(dc_destorg), _pitch(dc_pitch), _fuzzpos(fuzzpos),
      _fuzzviewheight(fuzzviewheight)
{
}

void DrawFuzzColumnPalCommand::Execute(DrawerThread *thread)
{
	// Row 0 is never painted: it has no row above to sample.
	const int top = std::max(_yl, 1);
	const int bottom = std::min(_yh, _fuzzviewheight);
	const DrawerRows span = DrawerRowsFor(top, bottom - top + 1, thread);
	int rows = span.Count;
	if (rows < 1)
		return;

	const uint8_t *map = NormalLight.LightMaps + 256 * 6;
	const int n = thread->num_cores;
	const ptrdiff_t pitch = _pitch;
	const ptrdiff_t stride = pitch * n;
	uint8_t *dest = _destorg + ylookup[top] + _x + span.Offset * pitch;
	int fuzz = (_fuzzpos + span.Offset) % 50;
	const int y0 = top + span.Offset;

	// The edge rows sample two of the thread's rows away; with many threads
	// that can lie outside the view (above the canvas for a view at its
	// top), so such a sample takes the pixel's own row instead.
	const int lowest = _fuzzviewheight + 1;
	auto edge = [&](uint8_t *pixel, int y, ptrdiff_t offset) {
		const ptrdiff_t row = pitch != 0 ? y + offset / pitch : y;
		*pixel = map[row < 0 || row > lowest ? *pixel : pixel[offset]];
	};

	int test;
	if (y0 < n)
	{
		// No row of this thread above: sample its own row or two strides
		// below.
		edge(dest, y0, stride + ptrdiff_t(fuzzoffset[fuzz]) * n);
		rows--;
		if (rows == 0)
			return;
		dest += stride;
		fuzz = (fuzz + n) % 50;
		test = y0 + n * (rows - 1 + n);
	}
	else
	{
		test = y0 + n * (rows - 1 + n);
	}

	const bool bottomEdge = _fuzzviewheight < test;
	if (bottomEdge)
		rows--;

	while (rows > 0)
	{
		// Runs end where the pattern index would pass 50.
		const int run = std::min(rows, (50 - fuzz + n - 1) / n);
		for (int i = 0; i < run; i++)
		{
			*dest = map[dest[ptrdiff_t(fuzzoffset[fuzz]) * n]];
			dest += stride;
			fuzz += n;
		}
		fuzz %= 50;
		rows -= run;
	}

	if (bottomEdge)
	{
		// Its own row or two strides above.
		edge(dest, y0 + n * (span.Count - 1), ptrdiff_t(fuzzoffset[fuzz]) * n - stride);
	}
}

DrawSlabPalCommand::DrawSlabPalCommand(int dx, int v, int dy, int vi, const uint8_t *vptr, uint8_t *p,
                                       const uint8_t *colormap)
    : _dx(dx), _v(v), _dy(dy), _vi(vi), _vvptr(vptr), _p(p), _colormap(colormap), _pitch(dc_pitch)
{
	const ptrdiff_t offset = ptrdiff_t(uintptr_t(p) - uintptr_t(dc_destorg));
	_start_y = dc_pitch != 0 ? int(offset / dc_pitch) : 0;
}

void DrawSlabPalCommand::Execute(DrawerThread *thread)
{
	const DrawerRows rows = DrawerRowsFor(_start_y, _dy, thread);
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = ptrdiff_t(_pitch) * thread->num_cores;
	uint8_t *dest = _p + ptrdiff_t(rows.Offset) * _pitch;
	uint32_t v = uint32_t(_v) + uint32_t(rows.Offset) * uint32_t(_vi);
	const uint32_t vstep = uint32_t(_vi) * uint32_t(thread->num_cores);
	for (int i = rows.Count; i > 0; i--)
	{
		const uint8_t color = _colormap[_vvptr[int32_t(v) >> 16]];
		if (_dx > 0)
			memset(dest, color, size_t(_dx));
		dest += stride;
		v += vstep;
	}
}

} // namespace swrenderer
