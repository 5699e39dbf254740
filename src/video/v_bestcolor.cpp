#include "video/v_bestcolor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace
{

int BestColorChannel(uint32_t color, int shift)
{
	return int((color >> shift) & 0xff);
}

// The squared distances from a colour to the nearest and to the farthest
// point of a box of colours.
struct FBoxDistances
{
	int Near = 0;
	int Far = 0;
};

FBoxDistances BestColorBoxDistances(uint32_t color, const int lo[3], const int hi[3])
{
	FBoxDistances d;
	for (int axis = 0; axis < 3; axis++)
	{
		const int v = BestColorChannel(color, 16 - 8 * axis);
		const int below = lo[axis] - v; // positive when the box lies above v
		const int above = v - hi[axis]; // positive when the box lies below v
		const int near = below > 0 ? below : above > 0 ? above : 0;
		const int far = std::max(v - lo[axis], hi[axis] - v);
		d.Near += near * near;
		d.Far += far * far;
	}
	return d;
}

int BestColorWiden(int v, int bits)
{
	return v << (8 - bits) | v >> (2 * bits - 8);
}

} // namespace

int BestColor(const uint32_t *pal, int r, int g, int b, int first, int end)
{
	int bestcolor = first;
	// 3 x 257 squared: above any real distance.
	int bestdist = 198147;

	for (int color = first; color < end; color++)
	{
		int x = r - int((pal[color] >> 16) & 0xff);
		int y = g - int((pal[color] >> 8) & 0xff);
		int z = b - int(pal[color] & 0xff);
		int dist = x * x + y * y + z * z;
		if (dist < bestdist)
		{
			if (dist == 0)
				return color;
			bestdist = dist;
			bestcolor = color;
		}
	}
	return bestcolor;
}

// The cube is cut into cells of a few entries a side. For each cell only
// the colours that can be nearest to some point of it are searched: no point
// of the cell lies farther than Far from the colour with the smallest Far,
// so a colour whose Near exceeds that is strictly farther than the answer
// everywhere in the cell and can neither win nor tie. The survivors are
// searched in index order by BestColor's own rule, so ties go to the lowest
// index exactly as in the search over the whole range.
void BestColorTable(const uint32_t *pal, int first, int end, int bits, uint8_t *table)
{
	assert(bits >= 4 && bits <= 8);
	const int side = 1 << bits;
	if (first >= end)
	{
		memset(table, first, size_t(side) * side * side);
		return;
	}

	constexpr int CellSide = 4;
	std::vector<uint32_t> colors;
	std::vector<int> indices;
	colors.reserve(size_t(end - first));
	indices.reserve(size_t(end - first));

	for (int r0 = 0; r0 < side; r0 += CellSide)
		for (int g0 = 0; g0 < side; g0 += CellSide)
			for (int b0 = 0; b0 < side; b0 += CellSide)
			{
				const int start[3] = {r0, g0, b0};
				int lo[3], hi[3];
				for (int axis = 0; axis < 3; axis++)
				{
					lo[axis] = BestColorWiden(start[axis], bits);
					hi[axis] = BestColorWiden(std::min(start[axis] + CellSide, side) - 1, bits);
				}

				int bound = 198147;
				for (int color = first; color < end; color++)
					bound = std::min(bound, BestColorBoxDistances(pal[color], lo, hi).Far);
				colors.clear();
				indices.clear();
				for (int color = first; color < end; color++)
				{
					if (BestColorBoxDistances(pal[color], lo, hi).Near <= bound)
					{
						colors.push_back(pal[color]);
						indices.push_back(color);
					}
				}

				const int count = int(colors.size());
				for (int r = r0; r < std::min(r0 + CellSide, side); r++)
					for (int g = g0; g < std::min(g0 + CellSide, side); g++)
						for (int b = b0; b < std::min(b0 + CellSide, side); b++)
						{
							const int wr = BestColorWiden(r, bits);
							const int wg = BestColorWiden(g, bits);
							const int wb = BestColorWiden(b, bits);
							const int pick = BestColor(colors.data(), wr, wg, wb, 0, count);
							table[(r << (2 * bits)) | (g << bits) | b] = uint8_t(indices[size_t(pick)]);
						}
			}
}
