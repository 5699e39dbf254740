/*
 * Checks the IMGY lump reader. Each test builds a lump with ImgyLump, creates the texture through
 * IMGYTexture_TryCreate and compares its pixels. The lump gives pixels row by row, while the
 * texture keeps them column by column. A flag of 0 stores plain bytes and a flag of 1 stores a
 * packed stream of literals and runs. Cases run in a loop call TearDown and SetUp so that each
 * lump is loaded into a fresh fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

using IMGYTextureTest = TextureLumpTest;

// Copies Width × Height bytes, so the result lists whole columns in turn: for a 2 × 2 image,
// column 0's two rows and then column 1's.
std::vector<int> Columns(FTexture &tex)
{
	const uint8_t *pixels = tex.GetPixels();
	return std::vector<int>(pixels, pixels + tex.Width * tex.Height);
}

} // namespace

TEST_F(IMGYTextureTest, HeaderAndPlainPixels)
{
	auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(2, 2, -5, 9, 0, {1, 2, 3, 4})));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Name, FString("IMAGE"));
	EXPECT_EQ(tex->Width, 2);
	EXPECT_EQ(tex->Height, 2);
	EXPECT_EQ(tex->OffsetX, -5);
	EXPECT_EQ(tex->OffsetY, 9);
	EXPECT_TRUE(tex->Masked);
	// Not remapped; columns (1, 3) and (2, 4).
	EXPECT_EQ(Columns(*tex), (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(IMGYTextureTest, PackedStreamsRunAcrossRows)
{
	// Each stream reads a control byte n: 0 to 127 copies the next n + 1 bytes, -128 is skipped,
	// and other negatives repeat the next byte 1 - n times, so -2, 7 gives three 7s that run from
	// row 0 into row 1. A stream that stops early, even inside a literal or before a run's value,
	// leaves the remaining pixels 0.
	struct Case
	{
		const char *what;
		int width, height;
		Bytes data;
		std::vector<int> columns;
	} cases[] = {
		{"run into the next row", 2, 2, {uint8_t(-2), 7, 0, 8}, {7, 7, 7, 8}},
		{"-128 is nothing", 2, 1, {0x80, 1, 5, 6}, {5, 6}},
		{"literal", 3, 1, {2, 1, 2, 3}, {1, 2, 3}},
		{"stream ends early", 2, 2, {uint8_t(-1), 9}, {9, 0, 9, 0}},
		{"literal cut by the end", 2, 2, {3, 4, 5}, {4, 0, 5, 0}},
		{"run without its value", 2, 1, {0, 6, uint8_t(-5)}, {6, 0}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Bytes data = c.data;
		// Padding so that the header passes the size bound; it is not read
		// when the pixels are complete before it.
		auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(c.width, c.height, 0, 0, 1, data)));
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(Columns(*tex), c.columns);
		// Resets the fixture so that the next case's lump is loaded alone.
		TearDown();
		SetUp();
	}
}

TEST_F(IMGYTextureTest, PackBitsRoundTrip)
{
	Bytes pixels;
	// Runs of 5 fill 20 of every 37 pixels and the rest vary with i % 11, so PackBits has both
	// runs and literals to code; column i % 40 and row i / 40 map the row-major source back to
	// each pixel.
	for (int i = 0; i < 40 * 30; i++)
		pixels.push_back(uint8_t(i % 37 < 20 ? 5 : i % 11));
	auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(40, 30, 0, 0, 1, PackBits(pixels))));
	ASSERT_NE(tex, nullptr);
	for (int i = 0; i < 40 * 30; i++)
		ASSERT_EQ(PixelAt(*tex, i % 40, i / 40), pixels[size_t(i)]) << i;
}

TEST_F(IMGYTextureTest, ColumnsWrapByMaskOrRemainder)
{
	auto four = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(4, 1, 0, 0, 0, {1, 2, 3, 4})));
	// Width 4 is a power of two, so column 5 is taken as 5 & 3 = 1, whose single pixel is 2.
	EXPECT_EQ(four->GetColumn(5, nullptr)[0], 2);
	TearDown();
	SetUp();
	auto six = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(6, 1, 0, 0, 0, {1, 2, 3, 4, 5, 6})));
	const FTexture::Span *spans = nullptr;
	// Width 6 is not, so column 7 becomes 7 % 6 = 1; its one opaque pixel makes a span of length
	// 1.
	EXPECT_EQ(six->GetColumn(7, &spans)[0], 2);
	EXPECT_EQ(spans[0].Length, 1);
	// After Unload the same request must rebuild the pixels before it answers.
	six->Unload();
	EXPECT_EQ(six->GetColumn(7, nullptr)[0], 2);
}

TEST_F(IMGYTextureTest, TransparentPixelsAreLeftOutOfTheSpans)
{
	auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(1, 4, 0, 0, 0, {0, 3, 0, 4})));
	const FTexture::Span *spans = nullptr;
	tex->GetColumn(0, &spans);
	EXPECT_EQ(spans[0].Top, 1);
	EXPECT_EQ(spans[0].Length, 1);
	EXPECT_EQ(spans[1].Top, 3);
	// With pixels 0, 3, 0, 4 the opaque rows 1 and 3 make two spans, and the list ends with a span
	// of length 0.
	EXPECT_EQ(spans[2].Length, 0);
}

TEST_F(IMGYTextureTest, HostileHeadersAreRefused)
{
	struct Case
	{
		const char *what;
		Bytes lump;
		bool accepted;
	};
	Bytes wrongmagic = ImgyLump(1, 1, 0, 0, 0, {1});
	// Byte 3 lies in the magic, so changing it gives another format.
	wrongmagic[3] = 'X';
	Bytes cut = ImgyLump(1, 1, 0, 0, 0, {});
	// Cut to 10 bytes, less than a header.
	cut.resize(10);
	// The last two cases pin the size bound for packed data: one data byte may stand for 64 pixels
	// but not for 65.
	const Case cases[] = {
		{"other magic", wrongmagic, false},
		{"shorter than a header", cut, false},
		{"width 0", ImgyLump(0, 4, 0, 0, 0, {1, 2, 3, 4}), false},
		{"height 0", ImgyLump(4, 0, 0, 0, 0, {1, 2, 3, 4}), false},
		{"65535 x 65535 in 30 bytes", ImgyLump(65535, 65535, 0, 0, 1, Bytes(6, 0)), false},
		{"no data", ImgyLump(1, 1, 0, 0, 0, {}), false},
		{"64 pixels per byte", ImgyLump(64, 1, 0, 0, 1, {uint8_t(-63)}), true},
		{"65 pixels per byte", ImgyLump(65, 1, 0, 0, 1, {uint8_t(-64)}), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", c.lump));
		EXPECT_EQ(tex != nullptr, c.accepted);
		if (tex != nullptr)
		{
			// An accepted lump must also give pixels.
			EXPECT_NE(tex->GetPixels(), nullptr);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(IMGYTextureTest, PlainDataShorterThanTheImageLeavesTheRestTransparent)
{
	auto tex = Try(IMGYTexture_TryCreate, LoadOne("IMAGE", ImgyLump(3, 2, 0, 0, 0, {1, 2, 3, 4})));
	ASSERT_NE(tex, nullptr);
	// Rows 1, 2, 3 and 4, 0, 0: the two bytes past the data are left 0.
	EXPECT_EQ(Columns(*tex), (std::vector<int>{1, 4, 2, 0, 3, 0}));
}
