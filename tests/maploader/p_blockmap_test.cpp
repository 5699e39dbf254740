/*
 * Tests how blockmaps are loaded, verified and built, and how REJECT is loaded, all through the
 * level's global arrays. Each test turns a MapDesc into geometry with LoadGeometry and then calls
 * P_LoadBlockMap, P_BuildBlockMap or P_LoadReject. The test reads the results back from
 * blockmaplump, blockmap, bmapwidth, bmapheight and rejectmatrix. BlockMapTest reads a cell's list
 * by following the cell's offset into blockmaplump, where a list is a leading 0, then line
 * numbers, then -1. Tests that call only P_BuildBlockMap set blockmap and the grid size from the
 * lump header themselves.
 */
#include "maploader/p_blockmap.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <cstring>
#include <string>
#include <utility>

#include "console/c_cvars.h"
#include "maploader/maploader_testing.h"
#include "support/developer_level.h"

// The cvar that the cases set to force a generated blockmap instead of the lump.
EXTERN_CVAR(Bool, genblockmap)

namespace
{

using Cell = std::pair<int, int>;

class BlockMapTest : public MapLoaderTest
{
protected:
	void TearDown() override
	{
		// The cvar is global, so a test that turns it on would otherwise leak it into later tests.
		genblockmap = false;
		MapLoaderTest::TearDown();
	}

	// The line numbers of a cell's list, without its leading 0.
	static std::vector<int> CellList(int x, int y)
	{
		std::vector<int> lines;
		// Cells are stored row by row, so (x, y) is at y * bmapwidth + x. Its value is an offset
		// into blockmaplump; the +1 skips the leading 0, and the walk stops at the -1 terminator.
		for (const int32_t *entry = blockmaplump + blockmap[y * bmapwidth + x] + 1; *entry != -1; entry++)
			lines.push_back(*entry);
		return lines;
	}

	// The cells whose lists hold the line.
	static std::vector<Cell> CellsOf(int line)
	{
		std::vector<Cell> cells;
		for (int y = 0; y < bmapheight; y++)
		{
			for (int x = 0; x < bmapwidth; x++)
			{
				std::vector<int> list = CellList(x, y);
				if (std::find(list.begin(), list.end(), line) != list.end())
					cells.emplace_back(x, y);
			}
		}
		// Sorting orders the cells by x and then y, which is the order the test cases write them
		// in.
		std::sort(cells.begin(), cells.end());
		return cells;
	}
};

// A lump of 16-bit entries, padded with zeros to the size in bytes.
Bytes BlockMapLump(std::initializer_list<int> entries, size_t size = 0)
{
	Bytes bytes;
	for (int entry : entries)
	{
		// Each entry is written as 16 bits, low byte first, so -64 and 0xFFFF both come out as
		// two's-complement bytes.
		bytes.push_back(uint8_t(entry & 0xFF));
		bytes.push_back(uint8_t((entry >> 8) & 0xFF));
	}
	if (size > bytes.size())
		bytes.resize(size, 0);
	return bytes;
}

// FirstTestMap's lines, all in one 1 x 1 grid at (-64, -64).
Bytes GoodLump(size_t size = 0)
{
	return BlockMapLump({-64, -64, 1, 1, 5, 0, 0, 1, 2, 3, 0xFFFF}, size);
}

} // namespace

TEST_F(BlockMapTest, TheLumpIsUsedOnlyWhenItCanBeTrusted)
{
	struct Case
	{
		const char *what;
		Bytes lump;
		bool forceNodeBuild, generate;
		bool loaded;
	};
	// When the lump is not used, the grid built for FirstTestMap is 3 wide with origin (0, 0). The
	// "6 bytes" case stops before the header's last entry.
	const Case cases[] = {
		{"a good lump", GoodLump(), false, false, true},
		{"0x1FFFE bytes", GoodLump(0x1FFFE), false, false, true},
		{"0x20000 bytes", GoodLump(0x20000), false, false, false},
		{"a BSP to build", GoodLump(), true, false, false},
		{"genblockmap", GoodLump(), false, true, false},
		{"6 bytes", BlockMapLump({-64, -64, 1}), false, false, false},
		{"no lump", Bytes(), false, false, false},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		if (!c.lump.empty())
			map.raw["BLOCKMAP"] = c.lump;
		auto data = LoadGeometry(map);
		ForceNodeBuild = c.forceNodeBuild;
		genblockmap = c.generate;
		PrintCapture capture;
		// No case here gives a verification message: the lump is either accepted or never
		// verified.
		ASSERT_NE(P_LoadBlockMap(data.get()), nullptr) << c.what;
		EXPECT_EQ(capture.Count("P_VerifyBlockMap"), 0) << c.what;
		EXPECT_EQ(bmaporgx, c.loaded ? -64 : 0) << c.what;
		EXPECT_EQ(bmaporgy, c.loaded ? -64 : 0) << c.what;
		EXPECT_EQ(bmapwidth, c.loaded ? 1 : 3) << c.what;
		// Whether the lump is loaded or built, blockmap starts right after the four-entry header.
		EXPECT_EQ(blockmap, blockmaplump + 4);
		for (int i = 0; i < bmapwidth * bmapheight; i++)
			EXPECT_EQ(blocklinks[i], nullptr);
		genblockmap = false;
	}
}

// In every case the bad lump is reported once and replaced by a generated 3-wide grid.
TEST_F(BlockMapTest, VerificationReportsTheFirstFailureAndRebuilds)
{
	struct Case
	{
		Bytes lump;
		const char *message;
	};
	const Case cases[] = {
		{BlockMapLump({0, 0, 0, 1, 5, 0, 0xFFFF}), "P_VerifyBlockMap: block offset overflow\n"},
		{BlockMapLump({0, 0, 1, 0, 5, 0, 0xFFFF}), "P_VerifyBlockMap: block offset overflow\n"},
		{BlockMapLump({0, 0, 1, 1, 2, 0, 0xFFFF}), "P_VerifyBlockMap: list offset overflow\n"},
		{BlockMapLump({0, 0, 1, 1, 7, 0, 0xFFFF}), "P_VerifyBlockMap: list offset overflow\n"},
		{BlockMapLump({0, 0, 1, 1, 5, 0, 1}), "P_VerifyBlockMap: open blocklist\n"},
		{BlockMapLump({0, 0, 1, 1, 5, 0xFFFF}), "P_VerifyBlockMap: first entry is not 0.\n"},
		{BlockMapLump({0, 0, 1, 1, 5, 1, 0xFFFF}), "P_VerifyBlockMap: first entry is not 0.\n"},
		{BlockMapLump({0, 0, 1, 1, 5, 0, 4, 0xFFFF}), "P_VerifyBlockMap: index >= numlines\n"},
		// The first failing cell decides.
		{BlockMapLump({0, 0, 2, 1, 6, 2, 0, 9, 0xFFFF}), "P_VerifyBlockMap: index >= numlines\n"},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.raw["BLOCKMAP"] = c.lump;
		auto data = LoadGeometry(map);
		DeveloperLevel developer(4);
		PrintCapture capture;
		P_LoadBlockMap(data.get());
		EXPECT_EQ(capture.Count("P_VerifyBlockMap"), 1) << c.message;
		EXPECT_EQ(capture.Count(c.message), 1) << c.message << capture.Text();
		EXPECT_EQ(capture.Count("Generating BLOCKMAP\n"), 1);
		EXPECT_EQ(bmapwidth, 3) << c.message;
	}
}

TEST_F(BlockMapTest, LoadedEntriesAreWidened)
{
	MapDesc map = FirstTestMap();
	// Entries are sign-extended from 16 bits: 0x7FFF stays 32767, 0xFFFF becomes -1 and -32768
	// stays negative.
	map.raw["BLOCKMAP"] = BlockMapLump({-32768, 0x7FFF, 1, 1, 5, 0, 3, 0xFFFF});
	auto data = LoadGeometry(map);
	P_LoadBlockMap(data.get());
	EXPECT_EQ(bmaporgx, -32768);
	EXPECT_EQ(bmaporgy, 32767);
	EXPECT_EQ(blockmaplump[7], -1);
	EXPECT_EQ(CellList(0, 0), std::vector<int>{3});
}

TEST_F(BlockMapTest, BuiltCellsListTheLinesThatCrossThem)
{
	LoadGeometry(FirstTestMap());
	P_BuildBlockMap();
	// P_BuildBlockMap only fills blockmaplump, so the pointer and the grid size are taken from its
	// header here.
	blockmap = blockmaplump + 4;
	bmapwidth = blockmaplump[2];
	bmapheight = blockmaplump[3];
	ASSERT_EQ(bmapwidth, 3);
	ASSERT_EQ(bmapheight, 3);
	const std::vector<int> expected[3][3] = {
		{{0, 3}, {3}, {2, 3}},
		{{0}, {}, {2}},
		{{0, 1}, {1}, {1, 2}},
	};
	for (int y = 0; y < 3; y++)
	{
		for (int x = 0; x < 3; x++)
			EXPECT_EQ(CellList(x, y), expected[y][x]) << x << "," << y;
	}
}

TEST_F(BlockMapTest, DiagonalLinesAreTracedAlongTheirMajorAxis)
{
	struct Case
	{
		const char *what;
		vertex_t a, b;
		std::vector<Cell> cells;
	};
	// 128-unit cells. The first line passes exactly through the corner (128, 128) and lists (1, 0)
	// before (1, 1), stepping along x. The second line, closer to the y edge, steps along y
	// instead.
	const Case cases[] = {
		{"45 degrees from a cell corner, x-major", {0, 0}, {256, 256}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},
		{"45 degrees nearer the y edge, y-major", {0, 127}, {256, 383}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
		{"shallow", {0, 10}, {300, 200}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
		{"steep", {10, 0}, {200, 300}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
		{"steep backwards", {200, 300}, {10, 0}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
		{"one cell", {10, 10}, {100, 100}, {{0, 0}}},
		{"one row", {300, 140}, {10, 140}, {{0, 1}, {1, 1}, {2, 1}}},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		// The grid spans (0, 0) to (383, 383): 3 x 3 cells.
		for (vertex_t v : {vertex_t{0, 0}, vertex_t{383, 383}, c.a, c.b})
			level.vertexes.Push(v);
		level.lines.Resize(1);
		level.lines[0].v1 = &level.vertexes[2];
		level.lines[0].v2 = &level.vertexes[3];
		P_BuildBlockMap();
		blockmap = blockmaplump + 4;
		bmapwidth = blockmaplump[2];
		bmapheight = blockmaplump[3];
		EXPECT_EQ(CellsOf(0), c.cells) << c.what;
	}
}

// A far vertex, even one no line uses, would stretch the grid over billions
// of cells: the build refuses it before it allocates.
TEST_F(BlockMapTest, AGridIsNotBuiltOverAVertexOutsideTheFixedRange)
{
	struct Case
	{
		vertex_t far;
		const char *error; // empty: built
	};
	// The first case lies inside the range and is built. 1e300 prints too long a number to spell
	// out, so only its prefix is checked.
	const Case cases[] = {
		{{32767.5, -32768}, ""},
		{{2e9, 2e9}, "Vertex 4 (2000000000.000000, 2000000000.000000) is outside the blockmap's range\n"},
		{{0, -32768.5}, "Vertex 4 (0.000000, -32768.500000) is outside the blockmap's range\n"},
		{{1e300, 0}, "Vertex 4 ("},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		LoadGeometry(FirstTestMap());
		level.vertexes.Push(c.far);
		const std::string error = ErrorOf([] { P_BuildBlockMap(); });
		// The check compares only the prefix, so an empty expected string matches only when the
		// error is also empty, which is checked below.
		EXPECT_EQ(error.substr(0, strlen(c.error)), c.error) << c.far.x;
		if (*c.error != 0)
		{
			EXPECT_NE(error, "") << c.far.x;
			EXPECT_EQ(blockmaplump, nullptr) << c.far.x;
		}
		else
		{
			// x from 0 to 32767, y from -32768 to 256.
			EXPECT_EQ(error, "");
			ASSERT_NE(blockmaplump, nullptr);
			// The count is (max - min) / 128 + 1 in whole cells. Width is (32767 - 0) / 128 + 1 =
			// 256, and height is (256 + 32768) / 128 + 1 = 259.
			EXPECT_EQ(blockmaplump[2], 256);
			EXPECT_EQ(blockmaplump[3], 259);
		}
	}
}

// Whether the segment from (x1, y1) to (x2, y2) meets the 128-unit cell,
// its inside only (open) or its edges too (closed); exact in integers.
bool SegmentMeetsCell(int x1, int y1, int x2, int y2, int cx, int cy, bool open)
{
	// The segment's parameter range inside the cell, as fractions n / d with
	// d > 0, starting as [0, 1].
	int64_t loN = 0, loD = 1, hiN = 1, hiD = 1;
	// Clips the parameter t of p + t * d to one axis's slab [lo, hi]. A segment parallel to the
	// slab is either inside it or not. A negative d swaps the two bounds and flips their signs, so
	// each fraction keeps a positive denominator and can be compared by cross-multiplying.
	auto axis = [&](int64_t p, int64_t d, int64_t lo, int64_t hi) {
		if (d == 0)
			return open ? (p > lo && p < hi) : (p >= lo && p <= hi);
		int64_t aN = lo - p, bN = hi - p, den = d;
		if (den < 0)
		{
			std::swap(aN, bN);
			aN = -aN;
			bN = -bN;
			den = -den;
		}
		if (aN * loD > loN * den)
			loN = aN, loD = den;
		if (bN * hiD < hiN * den)
			hiN = bN, hiD = den;
		return true;
	};
	// 64-bit products keep the cross-multiplied comparisons from overflowing.
	if (!axis(x1, x2 - x1, int64_t(cx) * 128, int64_t(cx) * 128 + 128)
	    || !axis(y1, y2 - y1, int64_t(cy) * 128, int64_t(cy) * 128 + 128))
		return false;
	// Example: (0, 0)-(256, 256) against cell (1, 0). Along x, t runs from 0.5 to 1; along y, from
	// 0 to 0.5. The range left is the single point 0.5, so the segment touches the cell (closed)
	// but does not cross it (open).
	return open ? loN * hiD < hiN * loD : loN * hiD <= hiN * loD;
}

// Every cell a line truly passes through lists it, and no cell that it does
// not at least touch; shallow and steep lines in all four directions, many
// of them just clipping a cell corner.
TEST_F(BlockMapTest, BuiltCellsHoldEveryCellALineCrosses)
{
	std::mt19937 random(1234);
	std::uniform_int_distribution<int> coordinate(0, 1023);
	constexpr int LINES = 3000;
	ResetLevel();
	// The grid spans (0, 0) to (1023, 1023): 8 x 8 cells.
	level.vertexes.Push({0, 0});
	level.vertexes.Push({1023, 1023});
	for (int i = 0; i < LINES; i++)
	{
		int x1, y1, x2, y2;
		do
		{
			x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
		} while (x1 == x2 || y1 == y2 || x1 >> 7 == x2 >> 7 || y1 >> 7 == y2 >> 7);
		level.vertexes.Push({double(x1), double(y1)});
		level.vertexes.Push({double(x2), double(y2)});
	}
	level.lines.Resize(LINES);
	for (int i = 0; i < LINES; i++)
	{
		level.lines[i].v1 = &level.vertexes[2 + 2 * i];
		level.lines[i].v2 = &level.vertexes[3 + 2 * i];
	}
	P_BuildBlockMap();
	blockmap = blockmaplump + 4;
	bmapwidth = blockmaplump[2];
	bmapheight = blockmaplump[3];
	ASSERT_EQ(bmapwidth, 8);
	ASSERT_EQ(bmapheight, 8);

	// One flag per cell for each line, with cells indexed y * 8 + x.
	std::vector<std::vector<bool>> listed(LINES, std::vector<bool>(64, false));
	for (int y = 0; y < 8; y++)
	{
		for (int x = 0; x < 8; x++)
		{
			for (int line : CellList(x, y))
				listed[line][y * 8 + x] = true;
		}
	}
	int missing = 0, stray = 0;
	for (int i = 0; i < LINES; i++)
	{
		const line_t &ld = level.lines[i];
		const int x1 = int(ld.v1->x), y1 = int(ld.v1->y), x2 = int(ld.v2->x), y2 = int(ld.v2->y);
		for (int cell = 0; cell < 64; cell++)
		{
			const int cx = cell % 8, cy = cell / 8;
			// A cell whose inside the line crosses must list it.
			if (!listed[i][cell] && SegmentMeetsCell(x1, y1, x2, y2, cx, cy, true))
			{
				ADD_FAILURE() << "line (" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ") misses cell " << cx
				              << ", " << cy;
				// Reporting stops after 10 failures to keep the output short.
				if (++missing > 10)
					return;
			}
			// A listed cell must at least meet the line, edges included.
			if (listed[i][cell] && !SegmentMeetsCell(x1, y1, x2, y2, cx, cy, false))
			{
				ADD_FAILURE() << "line (" << x1 << ", " << y1 << ") - (" << x2 << ", " << y2 << ") is listed in cell "
				              << cx << ", " << cy;
				if (++stray > 10)
					return;
			}
		}
	}
}

TEST_F(BlockMapTest, IdenticalListsAreStoredOnce)
{
	MapDesc map;
	map.AddRoom(0, 0, 512, 512, 0, 128);
	auto data = LoadGeometry(map);
	genblockmap = true;
	P_LoadBlockMap(data.get());
	// (512 - 0) / 128 + 1 = 5 cells each way.
	ASSERT_EQ(bmapwidth, 5);
	// The inner 3 x 3 cells are empty, the bottom row's middle cells hold
	// line 3 alone.
	const int32_t empty = blockmap[1 * 5 + 1];
	for (int y = 1; y <= 3; y++)
	{
		for (int x = 1; x <= 3; x++)
			EXPECT_EQ(blockmap[y * 5 + x], empty) << x << "," << y;
	}
	// The shared empty list is just the leading 0 and the terminator.
	EXPECT_EQ(blockmaplump[empty], 0);
	EXPECT_EQ(blockmaplump[empty + 1], -1);
	// The bottom row's three middle cells share one stored list.
	EXPECT_EQ(blockmap[1], blockmap[2]);
	EXPECT_EQ(blockmap[2], blockmap[3]);
	EXPECT_NE(blockmap[0], blockmap[1]);
	EXPECT_EQ(CellList(2, 0), std::vector<int>{3});
}

TEST_F(BlockMapTest, ALevelWithoutSectorsReadsNoReject)
{
	// A matrix of no sectors needs 0 bytes, which any lump, or none, holds.
	for (bool present : {false, true})
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map;
		map.AddRoom(0, 0, 64, 64, 0, 64);
		if (present)
			map.raw["REJECT"] = Bytes{0x01};
		auto data = LoadGeometry(map);
		EXPECT_EQ(data->Reader(ML_REJECT) != nullptr, present);
		// With no sectors the matrix needs 0 bits, so nothing is read.
		level.sectors.Clear();
		PrintCapture capture;
		P_LoadReject(data.get(), false);
		EXPECT_EQ(rejectmatrix, nullptr) << present;
		EXPECT_EQ(capture.Count("REJECT"), 0) << present;
	}
}

TEST_F(BlockMapTest, RejectIsKeptOnlyWhenWholeAndNotEmpty)
{
	struct Case
	{
		int rooms;
		Bytes lump;
		bool junk;
		const char *message;
		bool kept;
	};
	// Each room adds one sector. Three sectors need 9 bits, or 2 bytes, and five need 25 bits, or
	// 4 bytes. A lump that is empty, all zero or has the junk flag set is dropped without a
	// message, and so is a 3-byte lump of zeros.
	const Case cases[] = {
		{3, {0x01}, false, "REJECT is 1 byte too small.\n", false},
		{5, {0x01, 0x02}, false, "REJECT is 2 bytes too small.\n", false},
		{3, {}, false, nullptr, false},
		{3, {0x00, 0x00}, false, nullptr, false},
		{3, {0x00, 0x00, 0x00}, false, nullptr, false},
		{3, {0x00, 0x01}, false, nullptr, true},
		{3, {0x00, 0x01}, true, nullptr, false},
		{5, {0, 0, 0, 0x80}, false, nullptr, true},
	};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map;
		for (int i = 0; i < c.rooms; i++)
			map.AddRoom(int16_t(i * 128), 0, int16_t(i * 128 + 64), 64, 0, 64);
		map.raw["REJECT"] = c.lump;
		auto data = LoadGeometry(map);
		PrintCapture capture;
		P_LoadReject(data.get(), c.junk);
		EXPECT_EQ(capture.Count("REJECT"), c.message != nullptr ? 1 : 0) << c.lump.size();
		if (c.message != nullptr)
		{
			EXPECT_EQ(capture.Count(c.message), 1) << capture.Text();
		}
		ASSERT_EQ(rejectmatrix != nullptr, c.kept) << c.lump.size() << c.junk;
		if (c.kept)
		{
			// A kept matrix holds the lump's bytes unchanged.
			EXPECT_EQ(Bytes(rejectmatrix, rejectmatrix + c.lump.size()), c.lump);
		}
	}
}
