/*
 * Tests the loaders that turn headerless lumps into textures: square flats sized by lump length,
 * 320-wide full-screen pages, the AUTOPAGE strip and the 8-byte empty texture. Each case builds a
 * lump in memory, loads it through the TextureLumpTest fixture and probes it with Try. The result
 * is then read back through PixelAt and through the column pointers and span lists from GetColumn.
 * Tests with several cases call TearDown and SetUp between them, so each case loads into a fresh
 * fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

using RawTextureTest = TextureLumpTest;

// A 64000-byte lump whose header is a patch's: width, height and the
// column offsets given.
Bytes PageWithHeader(int width, int height, const std::vector<uint32_t> &offsets)
{
	// The filler value 3 makes every byte outside the written header fields non-zero.
	Bytes lump(64000, 3);
	PutLittle16(lump, 0, uint16_t(width));
	PutLittle16(lump, 2, uint16_t(height));
	// Column offsets start at byte 8, after the width, the height and two 16-bit fields left at
	// the filler; offsets {16, 20} land at bytes 8 and 12.
	for (size_t i = 0; i < offsets.size(); i++)
		PutLittle32(lump, 8 + 4 * i, offsets[i]);
	return lump;
}

} // namespace

TEST_F(RawTextureTest, FlatSideFollowsTheLumpLength)
{
	// A length that is the square of a power-of-two side gives that side, so 16384 bytes is 128 x
	// 128 with 7 bits. The other lengths here (4000, 0 and 100000) all give the 64 x 64 default.
	struct Case
	{
		size_t length;
		int side, bits;
	} cases[] = {
		{64, 8, 3}, {256, 16, 4}, {1024, 32, 5}, {4096, 64, 6}, {16384, 128, 7}, {65536, 256, 8}, {4000, 64, 6},
		{0, 64, 6}, {100000, 64, 6},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.length);
		auto tex = Try(FlatTexture_TryCreate, LoadOne("FLAT", Bytes(c.length, 1)));
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(tex->Width, c.side);
		EXPECT_EQ(tex->Height, c.side);
		EXPECT_EQ(tex->WidthBits, c.bits);
		EXPECT_EQ(tex->HeightBits, c.bits);
		EXPECT_EQ(tex->WidthMask, c.side - 1);
		EXPECT_FALSE(tex->Masked);
		TearDown();
		SetUp();
	}
}

TEST_F(RawTextureTest, FlatPixelsAreTransposedRemappedAndFilledWith187)
{
	Bytes lump(4000);
	for (size_t i = 0; i < lump.size(); i++)
		lump[i] = uint8_t(i % 251);
	auto tex = Try(FlatTexture_TryCreate, LoadOne("FLAT", lump));
	for (int i = 0; i < 4096; i++)
	{
		// Flat bytes are rows of 64, so byte i lands at (i % 64, i / 64); the 96 pixels past the
		// 4000 given bytes read as index 187 after remapping.
		int expected = i < 4000 ? Remapped(uint8_t(i % 251)) : Remapped(187);
		ASSERT_EQ(PixelAt(*tex, i % 64, i / 64), expected) << i;
	}
	const FTexture::Span *spans = nullptr;
	// Column 70 wraps to 70 mod 64 = 6, and columns are stored one after another, 64 pixels tall,
	// so it starts 6 * 64 bytes in; its single run covers the full height.
	EXPECT_EQ(tex->GetColumn(70, &spans), tex->GetPixels() + 6 * 64);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 64);
	EXPECT_EQ(spans[1].Length, 0);

	// Unloaded pixels come back the same.
	tex->Unload();
	EXPECT_EQ(PixelAt(*tex, 63, 63), Remapped(187));
}

TEST_F(RawTextureTest, RawPagesAreExactly64000BytesAndNoPlausiblePatch)
{
	// Only the exact 64000-byte length is accepted, and then the header decides. A 1 x 1 patch
	// with its column at offset 12, or two columns sharing offset 16, read as a patch and are
	// refused. Distinct offsets, height 510 or width 15997 still pass as a page.
	struct Case
	{
		const char *what;
		Bytes lump;
		bool page;
	} cases[] = {
		{"zeros", Bytes(64000, 0), true},
		{"63999 bytes", Bytes(63999, 0), false},
		{"width 1, height 1, offset 12", PageWithHeader(1, 1, {12}), false},
		{"patch header, differing offsets", PageWithHeader(2, 10, {16, 20}), true},
		{"patch header, equal offsets", PageWithHeader(2, 10, {16, 16}), false},
		{"height 510", PageWithHeader(1, 510, {12}), true},
		{"width 15997", PageWithHeader(15997, 1, {}), true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(RawPageTexture_TryCreate, LoadOne("PAGE", c.lump));
		EXPECT_EQ(tex != nullptr, c.page);
		TearDown();
		SetUp();
	}
}

TEST_F(RawTextureTest, RawPagePixelsAreRemappedRowsAndWrapAt320)
{
	Bytes lump(64000);
	for (size_t i = 0; i < lump.size(); i++)
		lump[i] = uint8_t((i / 320) + (i % 320) * 3);
	lump[0] = 0; // no plausible patch
	auto tex = Try(RawPageTexture_TryCreate, LoadOne("PAGE", lump));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Width, 320);
	EXPECT_EQ(tex->Height, 200);
	// The width 320 rounds down to 256 for its bits, while the height 200 rounds up to 256.
	EXPECT_EQ(tex->WidthBits, 8);
	EXPECT_EQ(tex->HeightBits, 8);
	EXPECT_EQ(tex->WidthMask, 255);
	EXPECT_EQ(PixelAt(*tex, 5, 7), Remapped(uint8_t(7 + 15)));
	EXPECT_EQ(PixelAt(*tex, 319, 199), Remapped(uint8_t(199 + 957)));
	const FTexture::Span *spans = nullptr;
	// Column 320 wraps to column 0, not to 320 & 255 = 64, so pages wrap at their true width;
	// column 321 is column 1, which starts 200 bytes in.
	EXPECT_EQ(tex->GetColumn(320, &spans), tex->GetPixels());
	EXPECT_EQ(tex->GetColumn(321, nullptr), tex->GetPixels() + 200);
	EXPECT_EQ(spans[0].Length, 200);
	EXPECT_EQ(spans[1].Length, 0);
}

TEST_F(RawTextureTest, AutomapPageIsNamedAndNotRemapped)
{
	// 1060 bytes hold three full 320-byte rows plus 100 bytes that make no row, so the height is
	// 3.
	Bytes lump(320 * 3 + 100);
	for (size_t i = 0; i < lump.size(); i++)
		lump[i] = uint8_t(i / 320 + 1);
	auto tex = Try(AutomapTexture_TryCreate, LoadOne("AUTOPAGE", lump));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Width, 320);
	EXPECT_EQ(tex->Height, 3);
	EXPECT_EQ(tex->HeightBits, 2);
	// Row 2 holds 2 + 1 = 3, and the pixel reads 3 as stored, unlike flats and pages, which go
	// through Remapped.
	EXPECT_EQ(PixelAt(*tex, 10, 2), 3);
	const FTexture::Span *spans = nullptr;
	// Column 330 wraps to 10, and each column is 3 tall, so it starts 10 * 3 bytes in.
	EXPECT_EQ(tex->GetColumn(330, &spans), tex->GetPixels() + 10 * 3);
	EXPECT_EQ(spans[0].Length, 3);
	TearDown();
	SetUp();

	// Fewer than 320 bytes make no row, and the name must be AUTOPAGE: OTHERPAG is refused even
	// with two full rows.
	EXPECT_EQ(Try(AutomapTexture_TryCreate, LoadOne("AUTOPAGE", Bytes(319, 1))), nullptr);
	TearDown();
	SetUp();
	EXPECT_EQ(Try(AutomapTexture_TryCreate, LoadOne("OTHERPAG", Bytes(640, 1))), nullptr);
}

TEST_F(RawTextureTest, EmptyTextureIsEightZeroBytes)
{
	auto tex = Try(EmptyTexture_TryCreate, LoadOne("EMPTY", Bytes(8, 0)));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Width, 1);
	EXPECT_EQ(tex->Height, 1);
	EXPECT_EQ(tex->WidthBits, 1);
	EXPECT_EQ(tex->HeightBits, 1);
	EXPECT_EQ(tex->WidthMask, 0);
	// The single column's span list is a bare zero-length terminator, so nothing in it is drawn.
	EXPECT_TRUE(tex->Masked);
	const FTexture::Span *spans = nullptr;
	EXPECT_EQ(tex->GetColumn(5, &spans), tex->GetPixels());
	EXPECT_EQ(*tex->GetPixels(), 0);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 0);

	// Each of the eight bytes is set to 1 in turn, and any non-zero byte refuses the lump; a ninth
	// byte refuses it too.
	for (size_t at = 0; at < 8; at++)
	{
		TearDown();
		SetUp();
		Bytes lump(8, 0);
		lump[at] = 1;
		EXPECT_EQ(Try(EmptyTexture_TryCreate, LoadOne("EMPTY", lump)), nullptr) << at;
	}
	TearDown();
	SetUp();
	EXPECT_EQ(Try(EmptyTexture_TryCreate, LoadOne("EMPTY", Bytes(9, 0))), nullptr);
}
