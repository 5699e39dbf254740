// Span commands: textured, masked, translucent and solid runs of one screen
// row, the fog-boundary darkening and the perspective-correct sloped span.

#include <cmath>
#include <cstring>

#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_colormaps.h"

namespace swrenderer
{

using namespace drawerargs;

namespace
{

// A logical shift right of a 32-bit value that gives 0 for a shift by 32 (a
// texture one texel high or wide).
inline uint32_t ShiftRight(uint32_t value, int shift)
{
	// A 32-bit shift by 32 is undefined in C++, but widened to 64 bits it is defined, so
	// 0xFFFFFFFF shifted by 32 yields 0.
	return uint32_t(uint64_t(value) >> shift);
}

// Toward zero to 64 bits, keeping the low 32: what the processor's
// conversion gives, with 0 for a NaN, an infinity or a value outside 64 bits
// (a span that crosses the horizon).
inline uint32_t TruncLow32(double value)
{
	// A NaN fails both comparisons, so the negated range test sends it to the zero branch along
	// with the infinities and out-of-range values.
	if (!(value > -0x1p63 && value < 0x1p63))
		return 0;
	// Going through int64 and then uint64 keeps the low 32 bits modulo 2^32: -1.5 truncates to -1
	// and becomes 0xFFFFFFFF, and 4294967297.0 becomes 1.
	return uint32_t(uint64_t(int64_t(value)));
}

// Nearest, ties to even; a NaN counts as 0 and values far below any real
// light are held at -32768 so that nothing converts outside its type.
inline int64_t RoundLight(double value)
{
	// The NaN test comes first because std::max with a NaN as its first argument returns the NaN.
	if (std::isnan(value))
		return 0;
	// Example: -40000.7 is held at -32768, and 2.5 rounds to 2 under the default rounding mode.
	return int64_t(std::nearbyint(std::max(value, -32768.)));
}

} // namespace

template<class Pixel> void PalSpanCommand::Loop(DrawerThread *thread, Pixel pixel)
{
	// Each span is one screen row, and a thread paints it only when that row lies in its band, so
	// no two threads write the same pixels.
	if (!DrawerOwnsRow(_y, thread))
		return;
	uint8_t *dest = _destorg + ylookup[_y] + _x1;
	const int count = _x2 - _x1 + 1;
	uint32_t xfrac = _xfrac, yfrac = _yfrac;
	const uint32_t xstep = _xstep, ystep = _ystep;
	if (_xbits == 6 && _ybits == 6)
	{
		// The usual 64 x 64 flat.
		for (int i = 0; i < count; i++)
		{
			// The top six bits of xfrac pick the column and the top six bits of yfrac pick the
			// row, with texels stored column by column: xfrac 0x08000000 and yfrac 0x0C000000 give
			// 2 * 64 + 3 = 131.
			pixel(dest + i, ((xfrac >> 26) << 6) | (yfrac >> 26));
			xfrac += xstep;
			yfrac += ystep;
		}
		return;
	}
	// The general case builds the same index, column * 2^ybits + row. yshift leaves ybits bits of
	// yfrac, xshift places the top xbits of xfrac just above them, and xmask drops the rest. With
	// xbits 7 and ybits 5, yshift is 27, xshift 20 and xmask 0xFE0.
	const int yshift = 32 - _ybits;
	const int xshift = 32 - _ybits - _xbits;
	// For a 1 x 1 texture both bit counts are 0, the shifts are 32 and the mask is 0, so every
	// pixel reads texel 0.
	const uint32_t xmask = uint32_t(((uint64_t(1) << _xbits) - 1) << _ybits);
	for (int i = 0; i < count; i++)
	{
		pixel(dest + i, (ShiftRight(xfrac, xshift) & xmask) + ShiftRight(yfrac, yshift));
		xfrac += xstep;
		yfrac += ystep;
	}
}

void DrawSpanPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) { *dest = _colormap[_source[t]]; });
}

// Texel 0 is transparent, and the screen pixel under it is left as it was.
void DrawSpanMaskedPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) {
		const uint8_t texel = _source[t];
		if (texel != 0)
			*dest = _colormap[texel];
	});
}

// Each texel is lit through the colormap, then its srcblend entry is combined with the destblend
// entry of the pixel under it.
void DrawSpanTranslucentPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) {
		*dest = BlendAdd(_srcblend[_colormap[_source[t]]], _destblend[*dest]);
	});
}

void DrawSpanMaskedTranslucentPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) {
		const uint8_t texel = _source[t];
		if (texel != 0)
			*dest = BlendAdd(_srcblend[_colormap[texel]], _destblend[*dest]);
	});
}

void DrawSpanAddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) {
		*dest = BlendAddClamp(_srcblend[_colormap[_source[t]]], _destblend[*dest]);
	});
}

void DrawSpanMaskedAddClampPalCommand::Execute(DrawerThread *thread)
{
	Loop(thread, [this](uint8_t *dest, uint32_t t) {
		const uint8_t texel = _source[t];
		if (texel != 0)
			*dest = BlendAddClamp(_srcblend[_colormap[texel]], _destblend[*dest]);
	});
}

// The run includes both ends: x1 3 and x2 7 fill five bytes.
void FillSpanPalCommand::Execute(DrawerThread *thread)
{
	if (!DrawerOwnsRow(_y, thread))
		return;
	memset(_destorg + ylookup[_y] + _x1, uint8_t(_color), size_t(_x2 - _x1 + 1));
}

// The colour and destination are copied from the globals when the command is built, so execution
// reads these copies. SetRows claims the single row y.
DrawColoredSpanPalCommand::DrawColoredSpanPalCommand(int y, int x1, int x2)
    : y(y), x1(x1), x2(x2), color(ds_color), destorg(dc_destorg)
{
	SetRows(y, 1);
}

void DrawColoredSpanPalCommand::Execute(DrawerThread *thread)
{
	if (!DrawerOwnsRow(y, thread))
		return;
	memset(destorg + ylookup[y] + x1, uint8_t(color), size_t(x2 - x1 + 1));
}

DrawFogBoundaryLinePalCommand::DrawFogBoundaryLinePalCommand(int y, int x1, int x2)
    : y(y), x1(x1), x2(x2), _colormap(dc_colormap), _destorg(dc_destorg)
{
	SetRows(y, 1);
}

void DrawFogBoundaryLinePalCommand::Execute(DrawerThread *thread)
{
	if (!DrawerOwnsRow(y, thread))
		return;
	// Darkens in place: each pixel already on the row is replaced by its entry in the captured
	// colormap.
	uint8_t *dest = _destorg + ylookup[y];
	for (int x = x1; x <= x2; x++)
		dest[x] = _colormap[dest[x]];
}

// basecolormapdata stays null when no base colormap is set.
DrawTiltedSpanPalCommand::DrawTiltedSpanPalCommand(int y, int x1, int x2, const TVector3<float> &plane_sz,
                                                   const TVector3<float> &plane_su, const TVector3<float> &plane_sv,
                                                   bool plane_shade, int planeshade, float planelightfloat,
                                                   int pviewx, int pviewy)
    : y(y), x1(x1), x2(x2), plane_sz(plane_sz), plane_su(plane_su), plane_sv(plane_sv), plane_shade(plane_shade),
      planeshade(planeshade), planelightfloat(planelightfloat), pviewx(pviewx), pviewy(pviewy),
      _colormap(ds_colormap), _destorg(dc_destorg), _ybits(ds_ybits), _xbits(ds_xbits), _source(ds_source),
      basecolormapdata(basecolormap != nullptr ? basecolormap->LightMaps : nullptr), _centerx(centerx),
      _centery(centery)
{
	SetRows(y, 1);
}

void DrawTiltedSpanPalCommand::Execute(DrawerThread *thread)
{
	if (!DrawerOwnsRow(y, thread))
		return;
	// width is one less than the pixel count. With x1 10 and x2 49, width is 39 and there are 40
	// pixels, and the lights table and the loops below run from 0 to width.
	const int width = x2 - x1;

	// Every sum in double: the column steps are taken in double too.
	const double dx = x1 - _centerx;
	const double dy = _centery - y;
	const double szx = plane_sz.X, sux = plane_su.X, svx = plane_sv.X;
	// iz, uz and vz are the plane's three linear terms at the first pixel. The texture position is
	// uz / iz and vz / iz, and each step right adds the X components.
	double iz = plane_sz.Z + plane_sz.Y * dy + szx * dx;
	double uz = plane_su.Z + plane_su.Y * dy + sux * dx;
	double vz = plane_sv.Z + plane_sv.Y * dy + svx * dx;

	const uint8_t **lights = thread->slope_lights;
	if (plane_shade)
	{
		// Light comes from the depth term at both ends and is interpolated per pixel into
		// thread->slope_lights. Without shading, every pixel uses the span's own colormap.
		CalcTiltedLighting(iz * planelightfloat, (iz + szx * width) * planelightfloat, width, thread);
	}
	else
	{
		for (int i = 0; i <= width; i++)
			lights[i] = _colormap;
	}

	uint8_t *fb = _destorg + ylookup[y] + x1;
	const int yshift = 32 - _ybits;
	const int xshift = 32 - _ybits - _xbits;
	const uint32_t xmask = uint32_t(((uint64_t(1) << _xbits) - 1) << _ybits);
	const uint8_t *source = _source;
	int i = 0;
	// paint advances the shared index i, so each block continues where the previous one stopped.
	auto paint = [&](uint32_t u, uint32_t v, uint32_t stepu, uint32_t stepv, int count) {
		for (; count > 0; count--, i++)
		{
			fb[i] = lights[i][source[(ShiftRight(u, xshift) & xmask) | ShiftRight(v, yshift)]];
			u += stepu;
			v += stepv;
		}
	};

	double startu = uz * (1 / iz);
	double startv = vz * (1 / iz);
	int remaining = width + 1;
	// Perspective is exact every 16 pixels and linear in between. A span of 40 pixels paints two
	// blocks of 16, then a tail of 8 whose step is divided by 8.
	while (remaining >= 16)
	{
		iz += 16 * szx;
		uz += 16 * sux;
		vz += 16 * svx;
		const double endz = 1 / iz;
		const double endu = uz * endz;
		const double endv = vz * endz;
		// 0.0625 is 1/16, giving the per-pixel step across a block.
		const uint32_t stepu = TruncLow32((endu - startu) * 0.0625);
		const uint32_t stepv = TruncLow32((endv - startv) * 0.0625);
		// The view offsets are added after truncation, in wrapping 32-bit arithmetic.
		paint(TruncLow32(startu) + uint32_t(pviewx), TruncLow32(startv) + uint32_t(pviewy), stepu, stepv, 16);
		startu = endu;
		startv = endv;
		remaining -= 16;
	}
	if (remaining >= 2)
	{
		const double endz = 1 / (iz + remaining * szx);
		const double endu = (uz + remaining * sux) * endz;
		const double endv = (vz + remaining * svx) * endz;
		const double spanrecip = 1. / remaining;
		const uint32_t stepu = TruncLow32((endu - startu) * spanrecip);
		const uint32_t stepv = TruncLow32((endv - startv) * spanrecip);
		paint(TruncLow32(startu) + uint32_t(pviewx), TruncLow32(startv) + uint32_t(pviewy), stepu, stepv,
		      remaining);
	}
	else if (remaining == 1)
	{
		// A lone pixel needs no step and takes the exact start position.
		paint(TruncLow32(startu) + uint32_t(pviewx), TruncLow32(startv) + uint32_t(pviewy), 0, 0, 1);
	}
}

void DrawTiltedSpanPalCommand::CalcTiltedLighting(double lstart, double lend, int width, DrawerThread *thread)
{
	const uint8_t **tiltlighting = thread->slope_lights;
	uint8_t *base = basecolormapdata;
	const int shade = planeshade;
	auto lightAt = [&](double vis) {
		// The visibility is held to 24, scaled to 16.16 and subtracted from the plane shade. Shade
		// 16<<16 with visibility 4 gives level 12, which is table base + 3072. Levels are held to
		// 0..31.
		const int64_t level = (int64_t(shade) - RoundLight(std::min(vis, 24.) * 65536)) >> 16;
		return base + 256 * std::clamp<int64_t>(level, 0, 31);
	};
	auto fill = [&](int from, int to, const uint8_t *table) {
		for (int k = from; k <= to; k++)
			tiltlighting[k] = table;
	};

	int count = width;
	// A zero-width span, or one lit the same at both ends, takes one table for every entry.
	if (count == 0 || lstart == lend)
	{
		fill(0, count, lightAt(lstart));
		return;
	}
	const double step = (lend - lstart) / count;
	int i = 0;
	const uint8_t *f = nullptr;

	// Where both ends see at least 24, the table of 24 holds throughout.
	if (lstart >= 24)
	{
		// Leading pixels that see at least 24 share that clamped table, with lstart advancing
		// until it drops below 24 or the span ends.
		f = lightAt(lstart);
		do
		{
			tiltlighting[i++] = f;
			lstart += step;
		} while (i <= count && lstart >= 24);
	}
	if (lend >= 24)
	{
		// Trailing pixels are filled from the right as count shrinks, so the middle loops cover
		// only what remains.
		f = lightAt(lend);
		if (i < count)
		{
			do
			{
				tiltlighting[count--] = f;
				lend -= step;
			} while (count > i && lend >= 24);
		}
	}

	if (count > 0)
	{
		const double shadeLevel = shade / 65536.;
		// l is the unclamped level at the first middle pixel and lstep is its change per pixel.
		// Each table is l rounded and held to 0..31.
		double l = shadeLevel - lstart;
		const double lstep = (shadeLevel - lend - l) / count;
		// Every loop below checks its end before it writes, so that no entry
		// past the span is ever touched.
		if (lstep < 0)
		{
			// The index falls to the right.
			if (l >= 1)
			{
				// Falling: pixels still at 32 or above take table 31, then rounded levels while l
				// stays at least 0. Once it drops below zero, the rest take table 0 through f.
				if (l >= 32)
				{
					while (i <= count && l >= 32)
					{
						tiltlighting[i++] = base + 31 * 256;
						l += lstep;
					}
					if (i > count)
						return;
				}
				if (l >= 0)
				{
					while (i <= count && l >= 0)
					{
						tiltlighting[i++] = base + 256 * std::min<int64_t>(RoundLight(l), 31);
						l += lstep;
					}
				}
			}
			f = base;
		}
		else
		{
			// The index rises or stays.
			if (l < 31)
			{
				// Rising: pixels below zero take table 0, then rounded levels while l is below 31.
				// The rest take table 31 through f.
				if (l < 0)
				{
					while (i <= count && l < 0)
					{
						tiltlighting[i++] = base;
						l += lstep;
					}
					if (i > count)
						return;
				}
				while (i <= count && l < 31)
				{
					tiltlighting[i++] = base + 256 * RoundLight(l);
					l += lstep;
				}
			}
			f = base + 31 * 256;
		}
	}
	// Every entry from i to count that is not yet written gets f.
	fill(i, count, f);
}

} // namespace swrenderer
