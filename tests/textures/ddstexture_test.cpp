/*
 * Tests DDSTexture_TryCreate on lumps built from a DdsHeader: which headers are accepted, how
 * uncompressed pixels are unpacked by channel masks and row pitch, how DXT1, DXT3 and DXT5 blocks
 * decode, and what short data gives. Each test checks the true-colour result and the paletted
 * rows, where a colour is compared through Rgb256 at six bits per channel and, in these cases, an
 * alpha below 128 becomes index 0. Compressed builds a header with a four-character code,
 * ColorBlock builds the 8-byte colour part of a block, and TearDown then SetUp reset the fixture
 * between loads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

using DDSTextureTest = ImageTextureTest;
using DdstexturePixel = std::array<int, 4>;

DdsHeader Compressed(const char *code, uint32_t width, uint32_t height)
{
	DdsHeader h;
	// Recognition shows that leaving out 0x80000, which gives 0x1007, rejects DXT1 for lacking a
	// linear size.
	h.Flags = 0x1007 | 0x80000;
	h.FormatFlags = 0x4;
	h.FourCC = code;
	h.Width = width;
	h.Height = height;
	return h;
}

// A colour block: c0, c1 and four rows of 2-bit indices.
Bytes ColorBlock(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
	// Two little-endian 5:6:5 colours, then one byte per row of four pixels with the leftmost in
	// the lowest two bits; 0xE4 is 11 10 01 00, indices 0, 1, 2, 3.
	return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

Bytes DdstextureConcat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

} // namespace

TEST_F(DDSTextureTest, Recognition)
{
	struct Case
	{
		const char *what;
		DdsHeader header;
		bool accepted;
	};
	// Copies a header and applies one change, so each case differs from its base in one field.
	auto with = [](DdsHeader h, auto change) {
		change(h);
		return h;
	};
	const DdsHeader rgb;
	const DdsHeader dxt = Compressed("DXT1", 4, 4);
	const Case cases[] = {
		{"32-bit RGB", rgb, true},
		{"description size 100", with(rgb, [](DdsHeader &h) { h.Size = 100; }), false},
		{"description size \"DDS \"", with(rgb, [](DdsHeader &h) { h.Size = 0x20534444; }), true},
		{"flags without the pixel format", with(rgb, [](DdsHeader &h) { h.Flags = 0x7; }), false},
		{"width 0", with(rgb, [](DdsHeader &h) { h.Width = 0; }), false},
		{"width 65,536", with(rgb, [](DdsHeader &h) { h.Width = 65536; }), false},
		{"65,535 x 65,535 in a small lump", with(rgb, [](DdsHeader &h) { h.Width = h.Height = 65535; }), false},
		{"pixel format size 24", with(rgb, [](DdsHeader &h) { h.FormatSize = 24; }), false},
		{"no RGB flag", with(rgb, [](DdsHeader &h) { h.FormatFlags = 0; }), false},
		{"40 bits", with(rgb, [](DdsHeader &h) { h.Bits = 40; }), false},
		{"4 bits", with(rgb, [](DdsHeader &h) { h.Bits = 4; }), false},
		{"pitch flag with pitch 0", with(rgb, [](DdsHeader &h) { h.Flags |= 0x8; }), false},
		{"DXT1", dxt, true},
		{"DXT5", Compressed("DXT5", 4, 4), true},
		{"DXT1 without linear size", with(dxt, [](DdsHeader &h) { h.Flags = 0x1007; }), false},
		{"DXT6", Compressed("DXT6", 4, 4), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each header is followed by 64 zero bytes of data.
		auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(c.header, Bytes(64, 0))));
		EXPECT_EQ(tex != nullptr, c.accepted);
		if (tex != nullptr)
		{
			EXPECT_EQ(tex->UseType, TEXUSE_MiscPatch);
			EXPECT_FALSE(tex->Masked);
		}
		// Resets the fixture so the next case loads into a fresh registry.
		TearDown();
		SetUp();
	}
	// 127 bytes cannot hold a header, so the lump is rejected.
	EXPECT_EQ(Try(DDSTexture_TryCreate, LoadOne("IMAGE", Bytes(127, 0))), nullptr);
}

TEST_F(DDSTextureTest, UncompressedChannelsByMask)
{
	// 16 bits, 5:6:5: 0xFFFF is white, 0xF800 pure red.
	DdsHeader h;
	h.Bits = 16;
	h.Masks[0] = 0xF800;
	h.Masks[1] = 0x07E0;
	h.Masks[2] = 0x001F;
	h.Masks[3] = 0;
	h.Width = 2;
	h.Height = 1;
	// Little-endian words: FF FF is 0xFFFF, white, and 00 F8 is 0xF800, red.
	auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(h, {0xFF, 0xFF, 0x00, 0xF8})));
	ASSERT_NE(tex, nullptr);
	int result = 0;
	EXPECT_EQ(TrueColor(*tex, &result), (std::vector<DdstexturePixel>{{255, 255, 255, 255}, {255, 0, 0, 255}}));
	EXPECT_EQ(result, -1);
	// 255 becomes 63 at six bits.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(63, 63, 63), Rgb256(63, 0, 0)}));
	EXPECT_FALSE(tex->Masked);
}

TEST_F(DDSTextureTest, WideChannelsAreShiftedDown)
{
	// A 32-bit red channel and a 16-bit green one: their top 8 bits count.
	DdsHeader h;
	h.Masks[0] = 0xFFFFFFFF;
	h.Masks[1] = 0xFFFF0000;
	h.Masks[2] = 0;
	h.Masks[3] = 0;
	h.Width = 2;
	h.Height = 1;
	auto tex =
		Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(h, {0x10, 0x20, 0x40, 0x80, 0xFF, 0xFF, 0xFF, 0xFF})));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(TrueColor(*tex), (std::vector<DdstexturePixel>{{0x80, 0x80, 0, 255}, {255, 255, 0, 255}}));
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(0x20, 0x20, 0), Rgb256(63, 63, 0)}));
}

TEST_F(DDSTextureTest, RowsArePaddedToFourBytesWithoutAPitch)
{
	// 24 bits, width 3: rows of 12 bytes, 3 of them padding.
	DdsHeader h;
	h.Bits = 24;
	h.Masks[3] = 0;
	h.Width = 3;
	h.Height = 2;
	// The first byte of each pixel lands in blue here, so 4 becomes 1 at six bits.
	Bytes data = {4, 0, 0, 8, 0, 0, 12, 0, 0, 99, 99, 99, /**/ 16, 0, 0, 20, 0, 0, 24, 0, 0, 99, 99, 99};
	auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(h, data)));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(0, 0, 1), Rgb256(0, 0, 2), Rgb256(0, 0, 3), Rgb256(0, 0, 4),
							  Rgb256(0, 0, 5), Rgb256(0, 0, 6)}));
	// With the pitch flag the file's pitch counts.
	TearDown();
	SetUp();
	h.Flags |= 0x8;
	// With pitch 9, row 1 starts at byte 9, where the 99s lie: 99 >> 2 = 24.
	h.PitchOrLinearSize = 9;
	auto pitched = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(h, data)));
	EXPECT_EQ(PixelAt(*pitched, 0, 1), Rgb256(24, 24, 24));
}

TEST_F(DDSTextureTest, AlphaMaskTopBitMasks)
{
	DdsHeader h;
	// Adds the alpha flag; each pixel's bytes are blue, green, red, alpha.
	h.FormatFlags = 0x41;
	h.Width = 2;
	h.Height = 1;
	// Alpha 0x7F and 0x80.
	auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(h, {0, 0, 200, 0x7F, 0, 0, 200, 0x80})));
	ASSERT_NE(tex, nullptr);
	// Alpha 0x7F becomes index 0 and 0x80 is opaque; red 200 is 50 at six bits.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{0, Rgb256(50, 0, 0)}));
	EXPECT_TRUE(tex->Masked);
	EXPECT_EQ(TrueColor(*tex)[0], (DdstexturePixel{200, 0, 0, 0x7F}));
}

TEST_F(DDSTextureTest, DXT1FourAndThreeColourModes)
{
	// DdstexturePixel row 0 uses colours 0, 1, 2, 3.
	auto four = Try(DDSTexture_TryCreate,
		LoadOne("IMAGE", DdsLump(Compressed("DXT1", 4, 1), ColorBlock(0xF800, 0x001F, {0xE4, 0, 0, 0}))));
	ASSERT_NE(four, nullptr);
	EXPECT_EQ(TrueColor(*four),
		(std::vector<DdstexturePixel>{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}));
	EXPECT_FALSE(four->Masked);
	EXPECT_EQ(PixelAt(*four, 2, 0), Rgb256(42, 0, 21));
	TearDown();
	SetUp();

	// c0 below c1 selects three-colour mode: colour 2 is the midpoint, 127, and colour 3 is
	// transparent black, index 0.
	auto three = Try(DDSTexture_TryCreate,
		LoadOne("IMAGE", DdsLump(Compressed("DXT1", 4, 1), ColorBlock(0x001F, 0xF800, {0xE4, 0, 0, 0}))));
	EXPECT_EQ(TrueColor(*three)[2], (DdstexturePixel{127, 0, 127, 255}));
	EXPECT_EQ(TrueColor(*three)[3], (DdstexturePixel{0, 0, 0, 0}));
	EXPECT_EQ(PixelAt(*three, 3, 0), 0);
	EXPECT_TRUE(three->Masked);
}

TEST_F(DDSTextureTest, PartialBlocksAtTheRightAndBottom)
{
	// 5 x 5: blocks (0,0) red, (1,0) green, (0,1) blue, (1,1) white, all of
	// colour 0.
	Bytes data = DdstextureConcat({ColorBlock(0xF800, 0, {0, 0, 0, 0}), ColorBlock(0x07E0, 0, {0, 0, 0, 0}),
		ColorBlock(0x001F, 0, {0, 0, 0, 0}), ColorBlock(0xFFFF, 0, {0, 0, 0, 0})});
	auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(Compressed("DXT1", 5, 5), data)));
	ASSERT_NE(tex, nullptr);
	std::vector<DdstexturePixel> colors = TrueColor(*tex);
	EXPECT_EQ(colors[3], (DdstexturePixel{255, 0, 0, 255}));
	EXPECT_EQ(colors[4], (DdstexturePixel{0, 255, 0, 255}));
	EXPECT_EQ(colors[4 * 5], (DdstexturePixel{0, 0, 255, 255}));
	EXPECT_EQ(colors[24], (DdstexturePixel{255, 255, 255, 255}));
}

TEST_F(DDSTextureTest, ExplicitAndInterpolatedAlpha)
{
	// DXT3: pixel 0 alpha 7, pixel 1 alpha 8.
	Bytes explicitalpha = {0x87, 0, 0, 0, 0, 0, 0, 0};
	auto dxt3 = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(Compressed("DXT3", 2, 1),
		DdstextureConcat({explicitalpha, ColorBlock(0xF800, 0xF800, {0, 0, 0, 0})}))));
	ASSERT_NE(dxt3, nullptr);
	std::vector<DdstexturePixel> colors = TrueColor(*dxt3);
	EXPECT_EQ(colors[0][3], 7 * 17);
	EXPECT_EQ(colors[1][3], 8 * 17);
	EXPECT_EQ(Rows(*dxt3), (std::vector<int>{0, Rgb256(63, 0, 0)}));
	EXPECT_TRUE(dxt3->Masked);
	TearDown();
	SetUp();

	// DXT5 with a0 255, a1 0: pixels 0 to 7 take table entries 0 to 7.
	uint64_t indices = 0;
	for (int i = 0; i < 8; i++)
		indices |= uint64_t(i) << (3 * i);
	Bytes alpha = {255, 0};
	for (int i = 0; i < 6; i++)
		alpha.push_back(uint8_t(indices >> (8 * i)));
	auto dxt5 = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(Compressed("DXT5", 4, 2),
		DdstextureConcat({alpha, ColorBlock(0x001F, 0x001F, {0, 0, 0, 0})}))));
	ASSERT_NE(dxt5, nullptr);
	std::vector<int> alphas;
	for (const DdstexturePixel &p : TrueColor(*dxt5))
		alphas.push_back(p[3]);
	// With a0 above a1, six steps run from 255 to 0 in sevenths, rounded: 6 * 255 / 7 is about
	// 218.6, giving 219.
	EXPECT_EQ(alphas, (std::vector<int>{255, 0, 219, 182, 146, 109, 73, 36}));
	// DXT2 to DXT5 never use the three-colour mode: c0 = c1 gives colour 3 opaque.
	std::vector<int> rows = Rows(*dxt5);
	EXPECT_EQ(rows[0], Rgb256(0, 0, 63));
	// Alpha 0 and 109 become index 0; 146 stays opaque.
	EXPECT_EQ(rows[1], 0);
	EXPECT_EQ(rows[5], 0);
	EXPECT_EQ(rows[4], Rgb256(0, 0, 63));
}

TEST_F(DDSTextureTest, ShortDataStaysTransparentBlack)
{
	struct Case
	{
		const char *what;
		DdsHeader header;
		Bytes data;
	} cases[] = {
		{"uncompressed, half a row", DdsHeader(), Bytes(6, 0x40)},
		{"blocks, one of two", Compressed("DXT1", 8, 4), ColorBlock(0xFFFF, 0xFFFF, {0, 0, 0, 0})},
		{"blocks, a cut block", Compressed("DXT5", 8, 4), Bytes(20, 0xFF)},
	};
	// Half a row, one of two DXT1 blocks, and 20 bytes where each DXT5 block needs 16.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(DDSTexture_TryCreate, LoadOne("IMAGE", DdsLump(c.header, c.data)));
		ASSERT_NE(tex, nullptr);
		// The texture is still made, and the pixels with no data stay zero.
		EXPECT_EQ(TrueColor(*tex).back(), (DdstexturePixel{0, 0, 0, 0}));
		EXPECT_EQ(PixelAt(*tex, tex->Width - 1, tex->Height - 1), 0);
		TearDown();
		SetUp();
	}
}
