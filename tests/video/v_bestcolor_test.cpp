/*
 * Tests BestColor(palette, r, g, b, first, end), which returns the entry in [first, end) nearest
 * to the colour by squared RGB distance, with red read from bits 16..23. Ties go to the lowest
 * index, and an empty or reversed range returns first. The last test checks the result against a
 * brute-force search over a repeatable pseudo-random palette.
 */
#include "video/v_bestcolor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

uint32_t RGB(int r, int g, int b)
{
	return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A palette with scattered colours, repeatable from run to run.
std::vector<uint32_t> ScatteredPalette()
{
	std::vector<uint32_t> pal(256);
	uint32_t seed = 12345;
	for (uint32_t &c : pal)
	{
		// Fixed linear-congruential constants and seed make the palette the same on each run; the
		// mask keeps 24 colour bits.
		seed = seed * 1103515245u + 12345u;
		c = (seed >> 8) & 0xffffff;
	}
	return pal;
}

} // namespace

TEST(BestColor, ReadsRedGreenBlueFromHighToLowBytes)
{
	const uint32_t pal[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0), RGB(0, 0, 0)};
	EXPECT_EQ(BestColor(pal, 250, 0, 0, 0, 4), 2);
	EXPECT_EQ(BestColor(pal, 0, 250, 0, 0, 4), 1);
	EXPECT_EQ(BestColor(pal, 0, 0, 250, 0, 4), 0);
	EXPECT_EQ(BestColor(pal, 10, 10, 10, 0, 4), 3);
}

TEST(BestColor, TheLowestIndexWinsTies)
{
	// Both neighbours are 10 away from the middle value.
	const uint32_t pal[] = {RGB(0, 0, 0), RGB(110, 0, 0), RGB(90, 0, 0), RGB(110, 0, 0)};
	// Indices 1 and 2 are both 10 away from 100, so 1 wins; starting at 2, index 3 is an exact
	// match for 110.
	EXPECT_EQ(BestColor(pal, 100, 0, 0, 0, 4), 1);
	EXPECT_EQ(BestColor(pal, 110, 0, 0, 2, 4), 3);
}

TEST(BestColor, ARangeThatIsEmptyGivesTheFirstIndex)
{
	const uint32_t pal[] = {RGB(1, 2, 3)};
	EXPECT_EQ(BestColor(pal, 1, 2, 3, 5, 5), 5);
	EXPECT_EQ(BestColor(pal, 1, 2, 3, 7, 3), 7);
}

TEST(BestColor, OnlyTheRangeIsSearched)
{
	const uint32_t pal[] = {RGB(50, 50, 50), RGB(200, 200, 200), RGB(0, 0, 0), RGB(50, 50, 50)};
	EXPECT_EQ(BestColor(pal, 50, 50, 50, 1, 3), 1 + 1); // (0,0,0) is nearer than (200,200,200)
	EXPECT_EQ(BestColor(pal, 50, 50, 50, 1, 4), 3);
}

TEST(BestColor, AgreesWithAnExhaustiveSearch)
{
	std::vector<uint32_t> pal = ScatteredPalette();
	// Steps of 51 give 0, 51, ..., 255: six levels per channel, 216 colours in all.
	for (int r = 0; r < 256; r += 51)
		for (int g = 0; g < 256; g += 51)
			for (int b = 0; b < 256; b += 51)
			{
				int best = 0;
				long bestdist = -1;
				for (int i = 0; i < 256; i++)
				{
					long dr = r - long(pal[i] >> 16 & 0xff), dg = g - long(pal[i] >> 8 & 0xff), db = b - long(pal[i] & 0xff);
					long dist = dr * dr + dg * dg + db * db;
					// The strict < keeps the earliest index on ties, matching BestColor's tie
					// rule.
					if (bestdist < 0 || dist < bestdist)
					{
						bestdist = dist;
						best = i;
					}
				}
				EXPECT_EQ(BestColor(pal.data(), r, g, b, 0, 256), best) << r << ',' << g << ',' << b;
			}
}
