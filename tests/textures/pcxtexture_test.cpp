/*
 * Tests the PCX reader. Headers are built with the Header helper, wrapped with data by PcxLump,
 * loaded as IMAGE and passed to PCXTexture_TryCreate. The recognition cases pin which header
 * fields make the reader accept or reject a file. The other tests decode run-length data in 8-bit
 * paletted, 1-bit, 4-plane and 24-bit layouts and compare both the paletted rows and the
 * true-colour pixels. Palettes come from TestColor, so a decoded index can be checked against the
 * colour the test put in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

using PCXTextureTest = ImageTextureTest;
using PcxtexturePixel = std::array<int, 4>;

// XMax and YMax are inclusive, hence width - 1 and height - 1.
PcxHeader Header(int width, int height, int bits = 8, int planes = 1)
{
	PcxHeader h;
	h.XMax = int16_t(width - 1);
	h.YMax = int16_t(height - 1);
	h.Bits = uint8_t(bits);
	h.Planes = uint8_t(planes);
	// 8-bit lines round the width up to an even count (3 becomes 4). 1-bit lines need one bit per
	// pixel rounded up to whole bytes (9 becomes 2).
	h.BytesPerLine = uint16_t(bits == 8 ? (width + 1) & ~1 : (width + 7) / 8);
	return h;
}

// A closing palette of 256 colours: the marker byte, then palette colour i
// of the tests at entry i.
Bytes ClosingPalette()
{
	// The marker byte comes first, then 256 entries of three bytes each, 769 bytes in all.
	Bytes pal = {12};
	for (int i = 0; i < 256; i++)
	{
		PalEntry c = TestColor(i);
		pal.insert(pal.end(), {c.r, c.g, c.b});
	}
	return pal;
}

Bytes PcxtextureConcat(const Bytes &a, const Bytes &b)
{
	Bytes all = a;
	all.insert(all.end(), b.begin(), b.end());
	return all;
}

} // namespace

TEST_F(PCXTextureTest, Recognition)
{
	struct Case
	{
		const char *what;
		PcxHeader header;
		bool accepted;
	};
	// Copies a header and applies one change, so each case differs from base only in the field it
	// names.
	auto with = [](PcxHeader h, auto change) {
		change(h);
		return h;
	};
	const PcxHeader base = Header(3, 2);
	// From these cases: version 0 is accepted and version 1 is not. 1-bit data needs 1 or 4
	// planes, and 8-bit data needs 1 or 3. Lines must hold at least the width in an even count of
	// bytes. The width from XMin to XMax must be positive and below 65,536, and the lines claimed
	// must fit in the data.
	const Case cases[] = {
		{"3 x 2, 8 bits, 4 bytes per line", base, true},
		{"3 bytes per line", with(base, [](PcxHeader &h) { h.BytesPerLine = 3; }), false},
		{"manufacturer 9", with(base, [](PcxHeader &h) { h.Manufacturer = 9; }), false},
		{"version 1", with(base, [](PcxHeader &h) { h.Version = 1; }), false},
		{"version 0", with(base, [](PcxHeader &h) { h.Version = 0; }), true},
		{"encoding 0", with(base, [](PcxHeader &h) { h.Encoding = 0; }), false},
		{"4 bits", with(base, [](PcxHeader &h) { h.Bits = 4; }), false},
		{"1 bit, 4 planes", Header(8, 2, 1, 4), true},
		{"1 bit, 2 planes", Header(8, 2, 1, 2), false},
		{"8 bits, 2 planes", with(base, [](PcxHeader &h) { h.Planes = 2; }), false},
		{"8 bits, 0 planes", with(base, [](PcxHeader &h) { h.Planes = 0; }), false},
		{"8 bits, 3 planes", with(base, [](PcxHeader &h) { h.Planes = 3; }), true},
		{"xmax below xmin", with(base, [](PcxHeader &h) { h.XMin = 5; h.XMax = 3; h.BytesPerLine = 0; }), false},
		{"65,536 wide", with(base, [](PcxHeader &h) { h.XMin = -32768; h.XMax = 32767; h.BytesPerLine = 0; }), false},
		{"more lines than the data can hold",
			with(base, [](PcxHeader &h) { h.YMax = 30000; }), false},
		{"1 bit, 9 wide, 1 byte per line", with(Header(9, 2, 1, 1), [](PcxHeader &h) { h.BytesPerLine = 1; }), false},
		{"1 bit, 9 wide, 2 bytes per line", Header(9, 2, 1, 1), true},
		{"1 bit, 4 planes, 0 bytes per line", with(Header(8, 2, 1, 4), [](PcxHeader &h) { h.BytesPerLine = 0; }),
			false},
		{"1 bit, more pixels than the data can hold",
			with(Header(4096, 4096, 1, 1), [](PcxHeader &h) { h.BytesPerLine = 512; }), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Every case gets the same 64 zero bytes of data, so only the header decides.
		auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(c.header, Bytes(64, 0))));
		EXPECT_EQ(tex != nullptr, c.accepted);
		if (tex != nullptr)
		{
			EXPECT_FALSE(tex->Masked);
			EXPECT_EQ(tex->GetFormat(), TEXFMT_RGB);
			EXPECT_FALSE(tex->UseBasePalette());
		}
		TearDown();
		SetUp();
	}

	// A non-zero filler byte: not PCX, so the next probe has its turn.
	Bytes filler = PcxLump(base, Bytes(64, 0));
	// The 130-byte lump in the next test has 2 data bytes, so the header is 128 bytes and byte 100
	// lies inside it. Setting that byte to 1 is enough to turn an accepted header into a rejected
	// one.
	filler[100] = 1;
	EXPECT_EQ(Try(PCXTexture_TryCreate, LoadOne("IMAGE", filler)), nullptr);
}

TEST_F(PCXTextureTest, AOneBitHeaderCannotClaimAHugePicture)
{
	// 130 bytes claiming 65,535 x 65,535 one-bit pixels in lines of 0 bytes.
	PcxHeader h = Header(1, 1, 1, 1);
	h.XMin = h.YMin = -32768;
	h.XMax = h.YMax = 32766;
	h.BytesPerLine = 0;
	// 0xC1 0 is a run of one zero. XMin -32768 to XMax 32766 spans 65,535 pixels each way, and
	// with 0 bytes per line the header still has to be rejected.
	const Bytes lump = PcxLump(h, {0xC1, 0});
	ASSERT_EQ(lump.size(), 130u);
	EXPECT_EQ(Try(PCXTexture_TryCreate, LoadOne("IMAGE", lump)), nullptr);
}

TEST_F(PCXTextureTest, EightBitRunsAndPalette)
{
	// 3 x 2 with 4 bytes per line: 0xBF is the single value 191; 0xC5 7
	// gives five 7s, which run on past the padding into the next line.
	Bytes data = {0xBF, 0xC5, 7, 9, 0};
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(Header(3, 2), PcxtextureConcat(data, ClosingPalette()))));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->Width, 3);
	EXPECT_EQ(tex->Height, 2);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{191, 7, 7, 7, 7, 9}));
	std::vector<PcxtexturePixel> colors = TrueColor(*tex);
	PalEntry seven = TestColor(7);
	// Pixel 1 is index 7 and comes out opaque in its palette colour.
	EXPECT_EQ(colors[1], (PcxtexturePixel{seven.r, seven.g, seven.b, 255}));
}

TEST_F(PCXTextureTest, SquareImagesAndTheZeroRun)
{
	// 2 x 2 (transposed in place); the run byte 192 gives nothing.
	Bytes data = {5, 6, 192, 99, 7, 8};
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(Header(2, 2), PcxtextureConcat(data, ClosingPalette()))));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{5, 6, 7, 8}));
}

TEST_F(PCXTextureTest, ShortFilesHaveABlackPaletteAndZeroPixels)
{
	// A 4 x 2 image needs 8 bytes, but the data is only a run of two 3s with no palette after it.
	// Every palette entry is therefore black, so even index 3 maps to black.
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(Header(4, 2), {0xC2, 3})));
	ASSERT_NE(tex, nullptr);
	std::vector<PcxtexturePixel> colors = TrueColor(*tex);
	EXPECT_EQ(colors[0], (PcxtexturePixel{0, 0, 0, 255}));
	EXPECT_EQ(colors[7], (PcxtexturePixel{0, 0, 0, 255}));
	const int black = ColorMatcher.Pick(0, 0, 0);
	EXPECT_EQ(Rows(*tex), std::vector<int>(8, black));
}

TEST_F(PCXTextureTest, OneBitImagesUseTheFirstTwoHeaderColours)
{
	PcxHeader h = Header(8, 1, 1, 1);
	PalEntry a = TestColor(40), b = TestColor(90);
	const uint8_t colors[6] = {a.r, a.g, a.b, b.r, b.g, b.b};
	memcpy(h.Palette16, colors, 6);
	// 0xA0 is the bits 10100000. Set bits take header colour 1 (TestColor(90)) and clear bits take
	// colour 0 (TestColor(40)).
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(h, {0xA0})));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{90, 40, 90, 40, 40, 40, 40, 40}));
	EXPECT_EQ(TrueColor(*tex)[0], (PcxtexturePixel{b.r, b.g, b.b, 255}));
}

TEST_F(PCXTextureTest, FourPlanesAddTheirBits)
{
	PcxHeader h = Header(8, 1, 1, 4);
	for (int i = 0; i < 16; i++)
	{
		PalEntry c = TestColor(100 + i);
		h.Palette16[i * 3] = c.r;
		h.Palette16[i * 3 + 1] = c.g;
		h.Palette16[i * 3 + 2] = c.b;
	}
	// One byte per plane for the single 8-pixel line, and plane p adds 1 << p to a pixel. Pixel 0
	// has bits in planes 0 and 2, so 1 + 4 = 5 gives colour 105. Pixel 1 has plane 3 only, so 8
	// gives 108. Pixel 2 has none and gives 100.
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(h, {0x80, 0x00, 0x80, 0x40})));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(PixelAt(*tex, 0, 0), 105);
	EXPECT_EQ(PixelAt(*tex, 1, 0), 108);
	EXPECT_EQ(PixelAt(*tex, 2, 0), 100);
}

TEST_F(PCXTextureTest, TwentyFourBitsKeepExactColours)
{
	// 2 x 1, planes red, green, blue of 2 bytes each; a fourth plane is skipped.
	PcxHeader h = Header(2, 1, 8, 4);
	// The red plane is 10, then a run of one 200. Green is 20, 100 and blue is 30, 4. The run of
	// two 0xEE fills the skipped fourth plane.
	Bytes data = {10, 0xC1, 200, 20, 100, 30, 4, 0xC2, 0xEE};
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(h, data)));
	ASSERT_NE(tex, nullptr);
	// The paletted rows are expected from each channel quartered: 10, 20, 30 give 2, 5, 7, and
	// 200, 100, 4 give 50, 25, 1.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(2, 5, 7), Rgb256(50, 25, 1)}));
	EXPECT_EQ(TrueColor(*tex), (std::vector<PcxtexturePixel>{{10, 20, 30, 255}, {200, 100, 4, 255}}));
}

TEST_F(PCXTextureTest, EncodedPicturesRoundTrip)
{
	// Header rounds 9 up to 10 bytes per line. 200 has its top two bits set, so PcxEncode must
	// write it as a run. The other bytes stay within 1 to 180.
	const int width = 9, height = 5, bpl = 10;
	Bytes raw;
	for (int y = 0; y < height; y++)
		for (int x = 0; x < bpl; x++)
			raw.push_back(uint8_t(x < 4 ? 200 : (x * 7 + y) % 180 + 1));
	PcxHeader h = Header(width, height);
	auto tex = Try(PCXTexture_TryCreate, LoadOne("IMAGE", PcxLump(h, PcxtextureConcat(PcxEncode(raw), ClosingPalette()))));
	ASSERT_NE(tex, nullptr);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			EXPECT_EQ(PixelAt(*tex, x, y), raw[size_t(y * bpl + x)]) << x << "," << y;
}
