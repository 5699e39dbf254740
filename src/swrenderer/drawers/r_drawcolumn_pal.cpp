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
	const ptrdiff_t stride = _pitch;
	uint8_t *dest = _dest + ptrdiff_t(rows.Offset) * _pitch;
	// Signed 16.16 positions step as unsigned values and are read back
	// signed; modulo 2^32 the product at a band's first row is the sum of as
	// many steps from the top, so a split column paints what it does whole.
	uint32_t frac = uint32_t(_texturefrac) + uint32_t(rows.Offset) * uint32_t(_iscale);
	const uint32_t fracstep = uint32_t(_iscale);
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
	// The rows it paints; its samples stay inside the executing thread's band.
	const int top = std::max(_yl, 1);
	SetRows(top, std::min(_yh, _fuzzviewheight) - top + 1);
}

void DrawFuzzColumnPalCommand::Execute(DrawerThread *thread)
{
	// Row 0 is never painted: it has no row above to sample.
	const int top = std::max(_yl, 1);
	const int bottom = std::min(_yh, _fuzzviewheight);
	const DrawerRows span = DrawerRowsFor(top, bottom - top + 1, thread);
	if (span.Count < 1)
		return;

	const uint8_t *map = NormalLight.LightMaps + 256 * 6;
	const ptrdiff_t pitch = _pitch;
	uint8_t *dest = _destorg + ylookup[top] + _x + span.Offset * pitch;
	int fuzz = (_fuzzpos + span.Offset) % 50;
	int y = top + span.Offset;

	// A sample is the row above or below; the view's last row looks one row
	// higher (its own row or two above). One outside the view, or outside
	// the thread's band (a row another thread may be painting at this
	// moment), takes the pixel's own row instead: the shimmer at the edge
	// of a band thus depends on how the rows are split among the threads.
	const int highest = std::max(thread->pass_start_y, 0);
	const int lowest = std::min(_fuzzviewheight + 1, thread->pass_end_y - 1);
	for (int i = span.Count; i > 0; i--, y++)
	{
		int step = fuzzoffset[fuzz] > 0 ? 1 : fuzzoffset[fuzz] < 0 ? -1 : 0;
		if (y == _fuzzviewheight)
			step--;
		const int row = y + step;
		*dest = map[row < highest || row > lowest ? *dest : dest[step * pitch]];
		dest += pitch;
		if (++fuzz == 50)
			fuzz = 0;
	}
}

DrawSlabPalCommand::DrawSlabPalCommand(int dx, int v, int dy, int vi, const uint8_t *vptr, uint8_t *p,
                                       const uint8_t *colormap)
    : _dx(dx), _v(v), _dy(dy), _vi(vi), _vvptr(vptr), _p(p), _colormap(colormap), _pitch(dc_pitch)
{
	const ptrdiff_t offset = ptrdiff_t(uintptr_t(p) - uintptr_t(dc_destorg));
	_start_y = dc_pitch != 0 ? int(offset / dc_pitch) : 0;
	SetRows(_start_y, _dy);
}

void DrawSlabPalCommand::Execute(DrawerThread *thread)
{
	const DrawerRows rows = DrawerRowsFor(_start_y, _dy, thread);
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = _pitch;
	uint8_t *dest = _p + ptrdiff_t(rows.Offset) * _pitch;
	uint32_t v = uint32_t(_v) + uint32_t(rows.Offset) * uint32_t(_vi);
	const uint32_t vstep = uint32_t(_vi);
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
