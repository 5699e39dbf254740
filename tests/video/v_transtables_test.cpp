// The nearest-colour tables of the blending code: every entry of RGB32k and
// RGB256k is the colour matcher's pick for its widened colour, the lowest
// index winning ties, whatever the palette.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "video/v_bestcolor.h"
#include "video/v_video.h"

namespace
{

uint32_t TransTablesRGB(int r, int g, int b)
{
	return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The straightforward search: indices 1 to 254, the first of the nearest.
int TransTablesLinearPick(const std::vector<uint32_t> &pal, int r, int g, int b)
{
	int best = 1;
	int bestdist = -1;
	for (int i = 1; i < 255; i++)
	{
		const int dr = r - int(pal[size_t(i)] >> 16 & 0xff);
		const int dg = g - int(pal[size_t(i)] >> 8 & 0xff);
		const int db = b - int(pal[size_t(i)] & 0xff);
		const int dist = dr * dr + dg * dg + db * db;
		if (bestdist < 0 || dist < bestdist)
		{
			bestdist = dist;
			best = i;
		}
	}
	return best;
}

// The number of entries of a table of bits bits a channel that differ from
// what pick gives for their widened colour, and the first of them.
struct FTransTablesMismatch
{
	int Count = 0;
	std::string First;
};

FTransTablesMismatch TransTablesCompare(const uint8_t *table, int bits, const std::function<int(int, int, int)> &pick)
{
	FTransTablesMismatch result;
	const int side = 1 << bits;
	auto widen = [bits](int v) { return v << (8 - bits) | v >> (2 * bits - 8); };
	for (int r = 0; r < side; r++)
		for (int g = 0; g < side; g++)
			for (int b = 0; b < side; b++)
			{
				const int want = pick(widen(r), widen(g), widen(b));
				const int got = table[(r << (2 * bits)) | (g << bits) | b];
				if (got != want && result.Count++ == 0)
					result.First = std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ": " +
					               std::to_string(got) + " for " + std::to_string(want);
			}
	return result;
}

std::vector<uint32_t> TransTablesScattered(uint32_t seed)
{
	std::vector<uint32_t> pal(256);
	for (uint32_t &c : pal)
	{
		seed = seed * 1103515245u + 12345u;
		c = (seed >> 8) & 0xffffff;
	}
	return pal;
}

// Grey ramp with every shade twice, the lighter copies first in every other
// pair: exact ties between neighbouring indices everywhere.
std::vector<uint32_t> TransTablesDoubledGreys()
{
	std::vector<uint32_t> pal(256);
	for (int i = 0; i < 256; i++)
	{
		const int v = (i / 2) * 2;
		pal[size_t(i)] = TransTablesRGB(v, v, v);
	}
	return pal;
}

// Colours on a coarse even lattice, listed from the top down: widened
// channel values fall half-way between two of them, so distances tie
// between different colours and the lower index (the larger value) wins.
std::vector<uint32_t> TransTablesEvenLattice()
{
	std::vector<uint32_t> pal(256, TransTablesRGB(128, 128, 128));
	int i = 0;
	for (int r = 6; r >= 0 && i < 256; r--)
		for (int g = 6; g >= 0 && i < 256; g--)
			for (int b = 5; b >= 0 && i < 256; b--)
				pal[size_t(i++)] = TransTablesRGB(r * 42, g * 42, b * 50);
	return pal;
}

// A few colours repeated over the whole palette, with the exact matches of
// the corners at the two indices no match may take.
std::vector<uint32_t> TransTablesFewColors()
{
	const uint32_t few[] = {TransTablesRGB(255, 0, 0), TransTablesRGB(0, 255, 0), TransTablesRGB(0, 0, 255),
	    TransTablesRGB(128, 128, 128), TransTablesRGB(20, 20, 20)};
	std::vector<uint32_t> pal(256);
	for (int i = 0; i < 256; i++)
		pal[size_t(i)] = few[i % 5];
	pal[0] = TransTablesRGB(0, 0, 0);
	pal[255] = TransTablesRGB(255, 255, 255);
	return pal;
}

// The palette, the matcher and every table V_BuildTransTables writes, as the
// case found them.
class TransTablesFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedMatcher = ColorMatcher;
		memcpy(&Saved32k, &RGB32k, sizeof(RGB32k));
		SavedRGB256k.assign(RGB256k.All, RGB256k.All + sizeof(RGB256k.All));
		memcpy(SavedCol2RGB8, Col2RGB8, sizeof(Col2RGB8));
		memcpy(SavedInverse, Col2RGB8_Inverse, sizeof(Col2RGB8_Inverse));
		memcpy(SavedLessPointers, Col2RGB8_LessPrecision, sizeof(Col2RGB8_LessPrecision));
		for (int a = 0; a <= 64; a++)
		{
			if (Col2RGB8_LessPrecision[a] != nullptr)
				memcpy(SavedLess[a], Col2RGB8_LessPrecision[a], sizeof(SavedLess[a]));
		}
	}
	void TearDown() override
	{
		ColorMatcher = SavedMatcher;
		memcpy(&RGB32k, &Saved32k, sizeof(RGB32k));
		memcpy(RGB256k.All, SavedRGB256k.data(), SavedRGB256k.size());
		memcpy(Col2RGB8, SavedCol2RGB8, sizeof(Col2RGB8));
		memcpy(Col2RGB8_Inverse, SavedInverse, sizeof(Col2RGB8_Inverse));
		for (int a = 0; a <= 64; a++)
		{
			if (Col2RGB8_LessPrecision[a] != nullptr)
				memcpy(Col2RGB8_LessPrecision[a], SavedLess[a], sizeof(SavedLess[a]));
		}
		memcpy(Col2RGB8_LessPrecision, SavedLessPointers, sizeof(Col2RGB8_LessPrecision));
	}

	FColorMatcher SavedMatcher;
	ColorTable32k Saved32k;
	std::vector<uint8_t> SavedRGB256k;
	uint32_t SavedCol2RGB8[65][256];
	uint32_t SavedInverse[65][256];
	uint32_t *SavedLessPointers[65];
	uint32_t SavedLess[65][256] = {};
};

TEST_F(TransTablesFixture, EveryEntryIsTheNearestColourOfTheStraightSearch)
{
	struct Case
	{
		const char *what;
		std::vector<uint32_t> pal;
	} cases[] = {
		{"scattered", TransTablesScattered(12345)},
		{"scattered again", TransTablesScattered(777)},
		{"every grey twice", TransTablesDoubledGreys()},
		{"even lattice, top down", TransTablesEvenLattice()},
		{"five colours repeated", TransTablesFewColors()},
		{"one colour", std::vector<uint32_t>(256, TransTablesRGB(90, 160, 30))},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ColorMatcher.SetPalette(c.pal.data());
		V_BuildTransTables(reinterpret_cast<const PalEntry *>(c.pal.data()));
		auto linear = [&c](int r, int g, int b) { return TransTablesLinearPick(c.pal, r, g, b); };
		const FTransTablesMismatch small = TransTablesCompare(RGB32k.All, 5, linear);
		EXPECT_EQ(small.Count, 0) << small.First;
		const FTransTablesMismatch large = TransTablesCompare(RGB256k.All, 6, linear);
		EXPECT_EQ(large.Count, 0) << large.First;
	}
}

TEST_F(TransTablesFixture, WithoutAPaletteEveryEntryIsOne)
{
	const std::vector<uint32_t> pal = TransTablesScattered(5);
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	V_BuildTransTables(reinterpret_cast<const PalEntry *>(pal.data()));
	auto one = [](int, int, int) { return 1; };
	EXPECT_EQ(TransTablesCompare(RGB32k.All, 5, one).Count, 0);
	EXPECT_EQ(TransTablesCompare(RGB256k.All, 6, one).Count, 0);
}

TEST(TransTablesBestColorTable, FollowsTheRangeItIsGiven)
{
	// A range without entries gives its first index everywhere; otherwise
	// only the range is searched.
	const std::vector<uint32_t> pal = TransTablesScattered(99);
	std::vector<uint8_t> table(size_t(1) << 15);
	BestColorTable(pal.data(), 7, 7, 5, table.data());
	EXPECT_EQ(TransTablesCompare(table.data(), 5, [](int, int, int) { return 7; }).Count, 0);

	BestColorTable(pal.data(), 40, 60, 5, table.data());
	const FTransTablesMismatch ranged = TransTablesCompare(
	    table.data(), 5, [&pal](int r, int g, int b) { return BestColor(pal.data(), r, g, b, 40, 60); });
	EXPECT_EQ(ranged.Count, 0) << ranged.First;
}

} // namespace
