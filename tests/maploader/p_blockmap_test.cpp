#include "maploader/p_blockmap.h"

#include <algorithm>
#include <utility>

#include "console/c_cvars.h"
#include "maploader/maploader_testing.h"
#include "support/developer_level.h"

EXTERN_CVAR(Bool, genblockmap)

namespace
{

using Cell = std::pair<int, int>;

class BlockMapTest : public MapLoaderTest
{
protected:
	void TearDown() override
	{
		genblockmap = false;
		MapLoaderTest::TearDown();
	}

	// The line numbers of a cell's list, without its leading 0.
	static std::vector<int> CellList(int x, int y)
	{
		std::vector<int> lines;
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
		ASSERT_NE(P_LoadBlockMap(data.get()), nullptr) << c.what;
		EXPECT_EQ(capture.Count("P_VerifyBlockMap"), 0) << c.what;
		EXPECT_EQ(bmaporgx, c.loaded ? -64 : 0) << c.what;
		EXPECT_EQ(bmaporgy, c.loaded ? -64 : 0) << c.what;
		EXPECT_EQ(bmapwidth, c.loaded ? 1 : 3) << c.what;
		EXPECT_EQ(blockmap, blockmaplump + 4);
		for (int i = 0; i < bmapwidth * bmapheight; i++)
			EXPECT_EQ(blocklinks[i], nullptr);
		genblockmap = false;
	}
}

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

TEST_F(BlockMapTest, IdenticalListsAreStoredOnce)
{
	MapDesc map;
	map.AddRoom(0, 0, 512, 512, 0, 128);
	auto data = LoadGeometry(map);
	genblockmap = true;
	P_LoadBlockMap(data.get());
	ASSERT_EQ(bmapwidth, 5);
	// The inner 3 x 3 cells are empty, the bottom row's middle cells hold
	// line 3 alone.
	const int32_t empty = blockmap[1 * 5 + 1];
	for (int y = 1; y <= 3; y++)
	{
		for (int x = 1; x <= 3; x++)
			EXPECT_EQ(blockmap[y * 5 + x], empty) << x << "," << y;
	}
	EXPECT_EQ(blockmaplump[empty], 0);
	EXPECT_EQ(blockmaplump[empty + 1], -1);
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
			EXPECT_EQ(Bytes(rejectmatrix, rejectmatrix + c.lump.size()), c.lump);
		}
	}
}
