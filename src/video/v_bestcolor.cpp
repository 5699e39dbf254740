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

namespace
{

// A cell of the cube: its first entry on each axis and its side in entries,
// and the box of widened colours its entries span.
struct FColorCell
{
	int Start[3];
	int Side;
	int Lo[3], Hi[3];

	FColorCell(int r0, int g0, int b0, int side, int cubeside, int bits) : Start{r0, g0, b0}, Side(side)
	{
		for (int axis = 0; axis < 3; axis++)
		{
			Lo[axis] = BestColorWiden(Start[axis], bits);
			Hi[axis] = BestColorWiden(std::min(Start[axis] + side, cubeside) - 1, bits);
		}
	}
};

// The candidates that can be nearest to some point of the cell, in index
// order: no point of the cell lies farther than Far from the candidate with
// the smallest Far, so one whose Near exceeds that is strictly farther than
// the answer everywhere in the cell and can neither win nor tie.
void BestColorSurvivors(const uint32_t *pal, const std::vector<int> &candidates, const FColorCell &cell,
    std::vector<int> &survivors)
{
	int bound = 198147;
	for (int color : candidates)
		bound = std::min(bound, BestColorBoxDistances(pal[color], cell.Lo, cell.Hi).Far);
	survivors.clear();
	for (int color : candidates)
		if (BestColorBoxDistances(pal[color], cell.Lo, cell.Hi).Near <= bound)
			survivors.push_back(color);
}

// The table being filled, and the lists its cells reuse.
struct FBestColorFill
{
	const uint32_t *Pal;
	int Bits, Side;
	uint8_t *Table;
	std::vector<int> Small;
	std::vector<uint32_t> Colors;

	// Every entry of the cell, searched among its candidates.
	void SmallCell(const std::vector<int> &candidates, const FColorCell &cell)
	{
		BestColorSurvivors(Pal, candidates, cell, Small);
		Colors.clear();
		for (int color : Small)
			Colors.push_back(Pal[color]);
		const int count = int(Colors.size());
		for (int r = cell.Start[0]; r < std::min(cell.Start[0] + cell.Side, Side); r++)
			for (int g = cell.Start[1]; g < std::min(cell.Start[1] + cell.Side, Side); g++)
				for (int b = cell.Start[2]; b < std::min(cell.Start[2] + cell.Side, Side); b++)
				{
					const int pick = BestColor(Colors.data(), BestColorWiden(r, Bits), BestColorWiden(g, Bits),
					    BestColorWiden(b, Bits), 0, count);
					Table[(r << (2 * Bits)) | (g << Bits) | b] = uint8_t(Small[size_t(pick)]);
				}
	}

	// The small cells of a large one, among the large one's survivors.
	void LargeCell(const std::vector<int> &candidates, const FColorCell &cell, int smallside)
	{
		std::vector<int> survivors;
		BestColorSurvivors(Pal, candidates, cell, survivors);
		for (int r = cell.Start[0]; r < std::min(cell.Start[0] + cell.Side, Side); r += smallside)
			for (int g = cell.Start[1]; g < std::min(cell.Start[1] + cell.Side, Side); g += smallside)
				for (int b = cell.Start[2]; b < std::min(cell.Start[2] + cell.Side, Side); b += smallside)
					SmallCell(survivors, FColorCell(r, g, b, smallside, Side, Bits));
	}
};

} // namespace

// The cube is cut into large cells, and those into small ones. A small
// cell's candidates are the survivors of the large cell that holds it, which
// are all that can survive in it: its Near distances only grow and its bound
// only shrinks, and the colour that gives its bound survives itself. The
// survivors are searched in index order by BestColor's own rule, so ties go
// to the lowest index exactly as in the search over the whole range.
void BestColorTable(const uint32_t *pal, int first, int end, int bits, uint8_t *table)
{
	assert(bits >= 4 && bits <= 8);
	const int side = 1 << bits;
	if (first >= end)
	{
		memset(table, first, size_t(side) * side * side);
		return;
	}

	constexpr int LargeSide = 16, SmallSide = 4;
	std::vector<int> all;
	for (int color = first; color < end; color++)
		all.push_back(color);
	FBestColorFill fill{pal, bits, side, table, {}, {}};
	for (int r = 0; r < side; r += LargeSide)
		for (int g = 0; g < side; g += LargeSide)
			for (int b = 0; b < side; b += LargeSide)
				fill.LargeCell(all, FColorCell(r, g, b, LargeSide, side, bits), SmallSide);
}
