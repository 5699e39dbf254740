/*
 * Tests the patch-format texture reader through the shared lump fixture. Each case builds a lump
 * in memory, loads it under the name PATCH and asks PatchTexture_TryCreate to accept or reject it.
 * Accepted textures are then checked for their header fields, where pixels land, their spans, how
 * columns wrap and how HackHack reshapes them. Tests that make more than one texture call TearDown
 * and SetUp between them, so each lump is loaded into a fresh fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

class PatchTextureTest : public TextureLumpTest
{
protected:
	// Every test treats a null result from this as a rejected lump.
	std::unique_ptr<FTexture> Patch(const Bytes &lump)
	{
		return Try(PatchTexture_TryCreate, LoadOne("PATCH", lump));
	}
};

// A lump of the size with the header and column offsets given; zeros
// elsewhere.
Bytes RawHeader(size_t size, int width, int height, std::vector<uint32_t> offsets)
{
	// Starts all zero, so any offset or column byte not written below reads as zero.
	Bytes lump(size, 0);
	// Width and height are 16 bits at bytes 0 and 2, so a negative width such as -2 is stored as
	// 65534.
	PutLittle16(lump, 0, uint16_t(width));
	PutLittle16(lump, 2, uint16_t(height));
	// The offset table starts at byte 8 with 4 bytes per column. The size check drops entries that
	// would not fit, so RawHeader(12, 1, 1, {12}) fills bytes 8 to 11 and nothing more.
	for (size_t i = 0; i < offsets.size() && 8 + 4 * i + 4 <= size; i++)
		PutLittle32(lump, 8 + 4 * i, offsets[i]);
	return lump;
}

} // namespace

TEST_F(PatchTextureTest, ValidityCheck)
{
	// As the cases show, the first column must start right after the table (8 + 4 * 2 = 16 for
	// width 2). Every offset must be below the lump size, the table must fit inside the lump, and
	// the height must be 1 to 2048. A 12-byte lump with one column fails, while 13 bytes passes
	// because offset 12 then points inside it.
	struct Case
	{
		const char *what;
		Bytes lump;
		bool accepted;
	} cases[] = {
		{"width 2, offsets 16 and 40", RawHeader(100, 2, 10, {16, 40}), true},
		{"no column right after the table", RawHeader(100, 2, 10, {20, 40}), false},
		{"offset at the lump's size", RawHeader(100, 2, 10, {16, 100}), false},
		{"offset at size - 1", RawHeader(100, 2, 10, {16, 99}), true},
		{"width 25 in 100 bytes", RawHeader(100, 25, 10, std::vector<uint32_t>(25, 108)), false},
		// 24 < 100 / 4, but the table would end at byte 104.
		{"table past the end", RawHeader(100, 24, 10, std::vector<uint32_t>(23, 104)), false},
		{"12 bytes", RawHeader(12, 1, 1, {12}), false},
		{"13 bytes", RawHeader(13, 1, 1, {12}), true},
		{"height 0", RawHeader(100, 2, 0, {16, 16}), false},
		{"height 2049", RawHeader(100, 2, 2049, {16, 16}), false},
		{"height 2048", RawHeader(100, 2, 2048, {16, 16}), true},
		{"negative width", RawHeader(100, -2, 10, {16, 16}), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Patch(c.lump);
		EXPECT_EQ(tex != nullptr, c.accepted);
		// Resets the fixture so the next case's lump is loaded into a fresh one.
		TearDown();
		SetUp();
	}
}

TEST_F(PatchTextureTest, HeaderGivesSizeOffsetsAndName)
{
	// Width 3 is expected to give WidthBits 1 and height 100 to give HeightBits 7. A patch starts
	// out masked.
	auto tex = Patch(EncodePatch(3, 100, -4, 12, {}));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Name, FString("PATCH"));
	EXPECT_EQ(tex->Width, 3);
	EXPECT_EQ(tex->Height, 100);
	EXPECT_EQ(tex->OffsetX, -4);
	EXPECT_EQ(tex->OffsetY, 12);
	EXPECT_EQ(tex->WidthBits, 1);
	EXPECT_EQ(tex->HeightBits, 7);
	EXPECT_TRUE(tex->Masked);
}

TEST_F(PatchTextureTest, PostsAreRemappedIntoColumnsOverZeros)
{
	// Column 0 has one post at top 1 holding 10 and 11. Column 1 has posts at tops 0 and 3. Pixels
	// are stored column by column with height 4, so index i is column i / 4 and row i % 4, and
	// rows no post covers stay 0.
	auto tex = Patch(EncodePatch(2, 4, 0, 0, {{{1, {10, 11}}}, {{0, {12}}, {3, {13}}}}));
	ASSERT_NE(tex, nullptr);
	const std::vector<int> expected = {0, Remapped(10), Remapped(11), 0, Remapped(12), 0, 0, Remapped(13)};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(PixelAt(*tex, i / 4, i % 4), expected[i]) << i;
	// Spans follow the posts.
	const FTexture::Span *spans = nullptr;
	// Column 1 starts one column height, 4 bytes, into the buffer. Its span list ends with an
	// entry of length 0.
	const uint8_t *column = tex->GetColumn(1, &spans);
	EXPECT_EQ(column, tex->GetPixels() + 4);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 1);
	EXPECT_EQ(spans[1].Top, 3);
	EXPECT_EQ(spans[1].Length, 1);
	EXPECT_EQ(spans[2].Length, 0);
}

TEST_F(PatchTextureTest, TallPatchTopsAddUpWhenNotAboveTheLast)
{
	// In this 300-row column the post with top 50 comes after top 200. A top that is not above the
	// previous one is added to it, so that post lands at row 250 and row 50 stays empty.
	auto tex = Patch(EncodePatch(1, 300, 0, 0, {{{0, {1}}, {200, {2}}, {50, {3}}}}));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(PixelAt(*tex, 0, 0), Remapped(1));
	EXPECT_EQ(PixelAt(*tex, 0, 200), Remapped(2));
	EXPECT_EQ(PixelAt(*tex, 0, 250), Remapped(3));
	EXPECT_EQ(PixelAt(*tex, 0, 50), 0);
}

TEST_F(PatchTextureTest, PostsAreCutAtTheBottom)
{
	// Column 0 gets 20 pixels of 9 from row 120 in a 128-row column. Only rows 120 to 127 are
	// filled, and the other 12 pixels must not spill into column 1.
	auto tex = Patch(EncodePatch(2, 128, 0, 0, {{{120, Bytes(20, 9)}}, {{0, {1}}}}));
	ASSERT_NE(tex, nullptr);
	for (int y = 0; y < 128; y++)
		EXPECT_EQ(PixelAt(*tex, 0, y), y >= 120 ? Remapped(9) : 0) << y;
	// The rows past 127 were not written into column 1.
	EXPECT_EQ(PixelAt(*tex, 1, 0), Remapped(1));
	EXPECT_EQ(PixelAt(*tex, 1, 1), 0);
}

TEST_F(PatchTextureTest, KeepColorZeroKeepsIndexZero)
{
	// The post's first pixel is index 0, which is remapped like any other until SetFrontSkyLayer.
	// Unload is then called so the next read rebuilds the pixels with that setting.
	auto tex = Patch(EncodePatch(1, 2, 0, 0, {{{0, {0, 5}}}}));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(PixelAt(*tex, 0, 0), Remapped(0));
	tex->SetFrontSkyLayer();
	tex->Unload();
	EXPECT_EQ(PixelAt(*tex, 0, 0), 0);
	EXPECT_EQ(PixelAt(*tex, 0, 1), Remapped(5));
}

TEST_F(PatchTextureTest, ColumnsWrapByMaskOrRemainder)
{
	std::vector<std::vector<PatchPost>> columns;
	// Column x holds the single pixel x + 1, so each column's value is its index plus one.
	for (uint8_t x = 0; x < 4; x++)
		columns.push_back({{0, {uint8_t(x + 1)}}});
	auto four = Patch(EncodePatch(4, 1, 0, 0, columns));
	// Width 4 is a power of two, so column 6 wraps by mask to 6 & 3 = 2, whose pixel is 3.
	EXPECT_EQ(four->GetColumn(6, nullptr)[0], Remapped(3));
	TearDown();
	SetUp();
	columns.pop_back();
	auto three = Patch(EncodePatch(3, 1, 0, 0, columns));
	// Width 3 wraps by remainder instead: 7 % 3 = 1, whose pixel is 2.
	EXPECT_EQ(three->GetColumn(7, nullptr)[0], Remapped(2));
}

TEST_F(PatchTextureTest, ThePixelBufferIsPaddedToAPowerOfTwoColumn)
{
	// Height 5 pads the last column to 8 rows: 8 + 5 * 2 bytes. The test
	// build's address checks catch a read past a shorter buffer.
	auto tex = Patch(EncodePatch(3, 5, 0, 0, {{{0, {1}}}, {{0, {2}}}, {{0, {3}}}}));
	// The last column starts at byte 2 * 5 = 10. Reading 8 rows from there reaches byte 18, the
	// end of the padded buffer.
	const uint8_t *last = tex->GetColumn(2, nullptr);
	for (int y = 0; y < 8; y++)
		EXPECT_EQ(last[y], y == 0 ? Remapped(3) : 0);
}

TEST_F(PatchTextureTest, HostileDataStaysInsideTheLump)
{
	// A post claiming 200 pixels in a lump that ends after 5 of them.
	Bytes lump = EncodePatch(1, 255, 0, 0, {{{0, Bytes(5, 7)}}});
	// Byte 12 is the post's top and byte 13 its length. The resize keeps top, length, one more
	// byte and the 5 pixels, so the lump ends long before the 200 pixels claimed.
	lump[8 + 4 + 1] = 200;
	lump.resize(8 + 4 + 3 + 5);
	auto tex = Patch(lump);
	ASSERT_NE(tex, nullptr);
	for (int y = 0; y < 255; y++)
		EXPECT_EQ(PixelAt(*tex, 0, y), y < 5 ? Remapped(7) : 0) << y;
	TearDown();
	SetUp();

	// A column starting at the last byte reads nothing.
	Bytes edge = RawHeader(40, 2, 10, {16, 39});
	edge[16] = 0xFF;
	edge[39] = 3;
	auto edgetex = Patch(edge);
	ASSERT_NE(edgetex, nullptr);
	for (int y = 0; y < 10; y++)
		EXPECT_EQ(PixelAt(*edgetex, 1, y), 0);
}

TEST_F(PatchTextureTest, HackHackMakesRawColumnsOfSingle256RowPosts)
{
	// HackHack(256) should turn this two-column patch into an unmasked 256-row texture with zero
	// offsets. Each column then becomes one span from row 0, 256 rows long.
	auto tex = Patch(EncodeTallSinglePostPatch(2, 44));
	ASSERT_NE(tex, nullptr);
	const FTexture::Span *spans = nullptr;
	// Pixels and spans are built once before the hack. The checks after it show that both are
	// rebuilt for the new shape.
	tex->GetColumn(0, &spans);
	EXPECT_TRUE(tex->Masked);
	tex->HackHack(256);
	EXPECT_FALSE(tex->Masked);
	EXPECT_EQ(tex->OffsetX, 0);
	EXPECT_EQ(tex->OffsetY, 0);
	EXPECT_EQ(tex->Height, 256);
	for (int y : {0, 100, 255})
		EXPECT_EQ(PixelAt(*tex, 1, y), Remapped(44)) << y;
	tex->GetColumn(1, &spans);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 256);
}

TEST_F(PatchTextureTest, HackHackLeavesOtherPatchesAlone)
{
	struct Case
	{
		const char *what;
		Bytes lump;
	};
	Bytes shortpost = EncodeTallSinglePostPatch(2, 44);
	// Column 0 starts at byte 16 after a two-entry table, so byte 17 is its length byte.
	shortpost[8 + 8 + 1] = 5; // column 0's length byte
	Bytes nomarker = EncodeTallSinglePostPatch(2, 44);
	nomarker[nomarker.size() - 1] = 0;
	// In each case one condition the hack needs is broken: a height other than 256, a real length
	// byte in column 0, or a last byte that is not the end marker. Masked and Height must then
	// stay unchanged.
	const Case cases[] = {
		{"255 rows", EncodePatch(1, 255, 0, 0, {{{0, {1}}}})},
		{"a length byte", shortpost},
		{"no end marker at 260", nomarker},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Patch(c.lump);
		ASSERT_NE(tex, nullptr);
		const int height = tex->Height;
		tex->HackHack(256);
		EXPECT_TRUE(tex->Masked);
		EXPECT_EQ(tex->Height, height);
		TearDown();
		SetUp();
	}
}
