#pragma once
// The evaluator's sky rules, one pixel at a time: the texture row of a
// position, the double sky's fallback to the back texture, the fade weights
// and the five bands of the four-column form.

#include <cstdint>

#include "swrenderer/drawers/drawer_reference.h"
#include "video/v_palette.h"

namespace DrawerRef
{

// Position p is (p mod 2^24) / 2^24 of the way down the texture, to 1/65536.
inline int64_t SkyRefRow(int32_t p, int height)
{
	const int64_t within = (int64_t(p) % 0x1000000 + 0x1000000) % 0x1000000;
	return (within / 256) * height / 65536;
}

struct SkyRefColumn
{
	const uint8_t *Front;
	const uint8_t *Back;
};

inline uint8_t SkyRefTexel(const SkyRefColumn &col, bool twoLayers, int32_t p, int frontHeight, int backHeight)
{
	const int64_t row = SkyRefRow(p, frontHeight);
	const uint8_t front = col.Front[row];
	if (!twoLayers || front != 0)
		return front;
	return col.Back[row < backHeight - 1 ? row : backHeight - 1];
}

// The weight of the texture at a distance (in positions) from the sky's top
// or bottom edge.
inline int SkyRefWeight(int64_t distance)
{
	if (distance < 0x4000)
		return 0;
	if (distance < 0x400000)
		return int(distance / 0x4000);
	return 256;
}

inline int SkyRefChannel(uint32_t color, int channel)
{
	return int(color >> (16 - 8 * channel)) & 0xFF;
}

inline int SkyRefPaletteChannel(uint8_t index, int channel)
{
	const PalEntry c = GPalette.Colors[index];
	return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

// Three channels of 0 to 65,280 to a palette index.
inline uint8_t SkyRefIndex(const int channels[3])
{
	return RGB32k.RGB[channels[0] / 2048][channels[1] / 2048][channels[2] / 2048];
}

inline uint8_t SkyRefSolid(uint32_t color)
{
	return RGB32k.RGB[SkyRefChannel(color, 0) / 8][SkyRefChannel(color, 1) / 8][SkyRefChannel(color, 2) / 8];
}

// The one-column pixel: the top fade, then the bottom fade over it.
inline uint8_t SkyRefPixel1(uint8_t texel, int32_t p, uint32_t top, uint32_t bottom)
{
	const int a = SkyRefWeight(p);
	const int b = SkyRefWeight(0x2000000 - int64_t(p));
	if (a == 256 && b == 256)
		return texel;
	int out[3];
	for (int c = 0; c < 3; c++)
	{
		const int mixed = (SkyRefChannel(top, c) * (256 - a) + SkyRefPaletteChannel(texel, c) * a) / 256;
		out[c] = SkyRefChannel(bottom, c) * (256 - b) + mixed * b;
	}
	return SkyRefIndex(out);
}

// A texel at weight w against a solid colour.
inline uint8_t SkyRefFade(uint8_t texel, int w, uint32_t solid)
{
	int out[3];
	for (int c = 0; c < 3; c++)
		out[c] = SkyRefPaletteChannel(texel, c) * w + SkyRefChannel(solid, c) * (256 - w);
	return SkyRefIndex(out);
}

// The band (0 solid top, 1 top fade, 2 texture, 3 bottom fade, 4 solid
// bottom) of local row i, from column 0's start p0 and step s0: the first
// band whose limit lies beyond i.
inline int SkyRefBand(int i, int64_t p0, int64_t s0, int count)
{
	const int64_t edges[4] = {0, 0x400000, 0x1C00000, 0x2000000};
	for (int band = 0; band < 4; band++)
	{
		int64_t limit;
		if (s0 == 0)
			limit = p0 < edges[band] ? count : 0;
		else
			limit = (edges[band] - p0) / s0;
		if (limit < 0)
			limit = 0;
		if (limit > count)
			limit = count;
		if (i < limit)
			return band;
	}
	return 4;
}

// A sky strip as the evaluator sees it.
struct SkyRefStrip
{
	int X, First, Count;
	bool TwoLayers;
	bool FourColumns;
	SkyRefColumn Columns[4];
	int FrontHeight, BackHeight;
	uint32_t Frac[4], Step[4];
	uint32_t Top, Bottom;
};

// Paints the strip's rows of core c of n into a picture.
inline void SkyReference(std::vector<uint8_t> &picture, int pitch, const SkyRefStrip &s, int c = 0, int n = 1)
{
	const int columns = s.FourColumns ? 4 : 1;
	for (int i = 0; i < s.Count; i++)
	{
		const int y = s.First + i;
		if (!Owns(y, c, n, 0, MAXHEIGHT))
			continue;
		const int band = s.FourColumns ? SkyRefBand(i, int32_t(s.Frac[0]), int32_t(s.Step[0]), s.Count) : -1;
		for (int k = 0; k < columns; k++)
		{
			const int32_t p = int32_t(s.Frac[k] + uint32_t(i) * s.Step[k]);
			uint8_t &pixel = picture[size_t(y) * pitch + s.X + k];
			const auto texel = [&] { return SkyRefTexel(s.Columns[k], s.TwoLayers, p, s.FrontHeight, s.BackHeight); };
			switch (band)
			{
			case -1:
				pixel = SkyRefPixel1(texel(), p, s.Top, s.Bottom);
				break;
			case 0:
				pixel = SkyRefSolid(s.Top);
				break;
			case 1:
				pixel = SkyRefFade(texel(), SkyRefWeight(p), s.Top);
				break;
			case 2:
				pixel = texel();
				break;
			case 3:
				pixel = SkyRefFade(texel(), SkyRefWeight(0x2000000 - int64_t(p)), s.Bottom);
				break;
			default:
				pixel = SkyRefSolid(s.Bottom);
				break;
			}
		}
	}
}

} // namespace DrawerRef
