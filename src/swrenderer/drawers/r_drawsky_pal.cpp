// Sky commands: one or four columns of a single sky or of a double sky (a
// front texture whose texel 0 lets a back texture show through), fading from
// a solid top colour into the texture over the first quarter of a texture
// height and into a solid bottom colour over the last quarter of the second.

#include <cstring>

#include "swrenderer/drawers/r_draw_pal.h"
#include "video/v_palette.h"

namespace swrenderer
{

namespace
{

// The end of the top fade, the start of the bottom fade and the end of the
// sky, in positions.
constexpr int64_t SkyFadeTopEnd = 0x400000;
constexpr int64_t SkyFadeBottomStart = 0x1C00000;
constexpr int64_t SkyEnd = 0x2000000;

// The texture row of a position; unsigned, because 0xFFFF times a height
// above 32,767 does not fit a signed int.
inline uint32_t SkyRow(int32_t pos, int height)
{
	return ((uint32_t(pos) >> 8 & 0xFFFF) * uint32_t(height)) >> 16;
}

inline uint8_t SingleSkyTexel(const uint8_t *front, const uint8_t *, int32_t pos, int frontheight, int)
{
	return front[SkyRow(pos, frontheight)];
}

// The back texture shows where the front texel is 0, at the same row held
// to the back texture's last one.
inline uint8_t DoubleSkyTexel(const uint8_t *front, const uint8_t *back, int32_t pos, int frontheight, int backheight)
{
	const uint32_t row = SkyRow(pos, frontheight);
	const uint8_t texel = front[row];
	if (texel != 0)
		return texel;
	const uint32_t last = backheight > 0 ? uint32_t(backheight - 1) : 0;
	return back[row < last ? row : last];
}

// The weight (0 to 256) of the texture against a solid colour at a distance
// from the sky's edge.
inline int SkyWeight(int64_t distance)
{
	if (distance < 0x4000)
		return 0;
	if (distance < SkyFadeTopEnd)
		return int(distance >> 14);
	return 256;
}

inline uint32_t Channel(uint32_t color, int shift)
{
	return (color >> shift) & 0xFF;
}

// The palette index of a colour of three channels of 0 to 65,280.
inline uint8_t SkyBlendIndex(uint32_t red, uint32_t green, uint32_t blue)
{
	return RGB32k.All[(red >> 11) * 1024 + (green >> 11) * 32 + (blue >> 11)];
}

// The palette index of a solid colour.
inline uint8_t SkyFillIndex(uint32_t color)
{
	return RGB32k.All[(Channel(color, 16) >> 3) * 1024 + (Channel(color, 8) >> 3) * 32 + (Channel(color, 0) >> 3)];
}

// Texel t at a fade weight against a solid colour.
inline uint8_t SkyFade(uint8_t texel, int weight, uint32_t solid)
{
	const PalEntry color = GPalette.Colors[texel];
	const uint32_t w = uint32_t(weight), inv = 256 - w;
	return SkyBlendIndex(color.r * w + Channel(solid, 16) * inv, color.g * w + Channel(solid, 8) * inv,
	                     color.b * w + Channel(solid, 0) * inv);
}

using SkyTexelFunc = uint8_t (*)(const uint8_t *, const uint8_t *, int32_t, int, int);

// The one-column form: per pixel, the top fade blended first, then the
// bottom fade over it.
template<SkyTexelFunc Texel>
void DrawSky1(DrawerThread *thread, int first, uint8_t *dest, int count, int pitch, const uint8_t *front,
              const uint8_t *back, const int *heights, uint32_t iscale, uint32_t texturefrac, uint32_t top,
              uint32_t bottom)
{
	const DrawerRows rows = DrawerRowsFor(first, count, thread);
	if (rows.Count <= 0)
		return;
	const ptrdiff_t stride = pitch;
	dest += ptrdiff_t(rows.Offset) * pitch;
	uint32_t frac = texturefrac + uint32_t(rows.Offset) * iscale;
	const uint32_t fracstep = iscale;
	for (int i = rows.Count; i > 0; i--)
	{
		const int32_t pos = int32_t(frac);
		const uint8_t texel = Texel(front, back, pos, heights[0], heights[1]);
		const int a = SkyWeight(pos);
		const int b = SkyWeight(SkyEnd - pos);
		if (a == 256 && b == 256)
		{
			*dest = texel;
		}
		else
		{
			const PalEntry color = GPalette.Colors[texel];
			const uint32_t channels[3] = {color.r, color.g, color.b};
			uint32_t out[3];
			for (int c = 0; c < 3; c++)
			{
				const int shift = 16 - 8 * c;
				const uint32_t mixed =
				    (Channel(top, shift) * uint32_t(256 - a) + channels[c] * uint32_t(a)) >> 8;
				out[c] = Channel(bottom, shift) * uint32_t(256 - b) + mixed * uint32_t(b);
			}
			*dest = SkyBlendIndex(out[0], out[1], out[2]);
		}
		dest += stride;
		frac += fracstep;
	}
}

// The local row at which column 0 reaches a position: truncating division,
// held to [0, count]. In 64 bits: a step of 0 (a very tall sky at a high
// resolution) puts every row on the side of the limit the start is on, and
// no quotient traps.
inline int SkyBandLimit(int64_t limit, int64_t start, int64_t step, int count)
{
	int64_t rows;
	if (step == 0)
		rows = start < limit ? count : 0;
	else
		rows = (limit - start) / step;
	return int(rows < 0 ? 0 : rows > count ? count : rows);
}

// The four-column form: the rows fall into five bands cut from column 0's
// position and step; each band is painted without deciding per pixel.
template<SkyTexelFunc Texel>
void DrawSky4(DrawerThread *thread, int first, uint8_t *dest, int count, int pitch, const uint8_t *const *front,
              const uint8_t *const *back, const int *heights, const uint32_t *iscale, const uint32_t *texturefrac,
              uint32_t top, uint32_t bottom)
{
	if (count <= 0)
		return;
	// The thread's band only: another thread owns the rows below it.
	const int limit = std::min(count, std::max(thread->pass_end_y - first, 0));
	int row = std::max(thread->pass_start_y - first, 0);
	if (row >= limit)
		return;

	const int64_t p0 = int32_t(texturefrac[0]);
	const int64_t s0 = int32_t(iscale[0]);
	int ends[5] = {SkyBandLimit(0, p0, s0, count), SkyBandLimit(SkyFadeTopEnd, p0, s0, count),
	               SkyBandLimit(SkyFadeBottomStart, p0, s0, count), SkyBandLimit(SkyEnd, p0, s0, count), count};
	// A band starts where all the bands before it have ended; none passes
	// the thread's last row.
	for (int band = 1; band < 5; band++)
		ends[band] = std::max(ends[band], ends[band - 1]);
	for (int &end : ends)
		end = std::min(end, limit);

	const ptrdiff_t stride = pitch;
	dest += ptrdiff_t(row) * pitch;
	uint32_t frac[4], fracstep[4];
	for (int col = 0; col < 4; col++)
	{
		frac[col] = texturefrac[col] + uint32_t(row) * iscale[col];
		fracstep[col] = iscale[col];
	}
	auto next = [&] {
		dest += stride;
		row++;
		for (int col = 0; col < 4; col++)
			frac[col] += fracstep[col];
	};
	auto texel = [&](int col) { return Texel(front[col], back[col], int32_t(frac[col]), heights[0], heights[1]); };

	const uint8_t topFill = SkyFillIndex(top), bottomFill = SkyFillIndex(bottom);
	for (; row < ends[0]; next())
		memset(dest, topFill, 4);
	for (; row < ends[1]; next())
		for (int col = 0; col < 4; col++)
			dest[col] = SkyFade(texel(col), SkyWeight(int32_t(frac[col])), top);
	for (; row < ends[2]; next())
		for (int col = 0; col < 4; col++)
			dest[col] = texel(col);
	for (; row < ends[3]; next())
		for (int col = 0; col < 4; col++)
			dest[col] = SkyFade(texel(col), SkyWeight(SkyEnd - int32_t(frac[col])), bottom);
	for (; row < ends[4]; next())
		memset(dest, bottomFill, 4);
}

} // namespace

void DrawSingleSky1PalCommand::Execute(DrawerThread *thread)
{
	DrawSky1<SingleSkyTexel>(thread, _dest_y, _dest, _count, _pitch, _source[0], _source2[0], _sourceheight,
	                         _iscale[0], _texturefrac[0], solid_top, solid_bottom);
}

void DrawDoubleSky1PalCommand::Execute(DrawerThread *thread)
{
	DrawSky1<DoubleSkyTexel>(thread, _dest_y, _dest, _count, _pitch, _source[0], _source2[0], _sourceheight,
	                         _iscale[0], _texturefrac[0], solid_top, solid_bottom);
}

void DrawSingleSky4PalCommand::Execute(DrawerThread *thread)
{
	DrawSky4<SingleSkyTexel>(thread, _dest_y, _dest, _count, _pitch, _source, _source2, _sourceheight, _iscale,
	                         _texturefrac, solid_top, solid_bottom);
}

void DrawDoubleSky4PalCommand::Execute(DrawerThread *thread)
{
	DrawSky4<DoubleSkyTexel>(thread, _dest_y, _dest, _count, _pitch, _source, _source2, _sourceheight, _iscale,
	                         _texturefrac, solid_top, solid_bottom);
}

} // namespace swrenderer
