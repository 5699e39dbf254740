/*
 * Exercises the TGA probe and decoder through ImageTextureTest. Each case builds a header and data
 * with TgaLump, loads it as the only lump of a fresh WAD, and offers it to TGATexture_TryCreate
 * alone. Results are read two ways: the 8-bit pixels, whose values name the Rgb256 cell, grey
 * level or palette index they were matched to, and the true-colour copy as red, green, blue and
 * alpha. Looping cases call TearDown then SetUp between rounds, so each round starts from restored
 * tables and an empty lump directory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "textures_testing.h"

namespace
{

using TGATextureTest = ImageTextureTest;
using TgatexturePixel = std::array<int, 4>;

// A colour as a TGA stores it: blue, green, red.
Bytes BGR(int r, int g, int b)
{
	// The arguments read as red, green, blue, but the bytes are stored reversed, so BGR(40, 80,
	// 120) holds 120, 80, 40.
	return {uint8_t(b), uint8_t(g), uint8_t(r)};
}

Bytes TgatextureConcat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

} // namespace

TEST_F(TGATextureTest, Recognition)
{
	struct Case
	{
		const char *what;
		TgaHeader header;
		bool accepted;
	};
	auto header = [](auto change) {
		TgaHeader h;
		h.Width = 2;
		h.Height = 2;
		change(h);
		return h;
	};
	// The unchanged header, which is the default TgaHeader sized 2 by 2, is the accepted base, and
	// each other case changes one or two fields. Width 2048 passes and 2049 fails, the
	// right-to-left bit 16 is refused, and a colour map is taken with 16-bit entries but not with
	// 8-bit ones.
	const Case cases[] = {
		{"24-bit true colour", header([](TgaHeader &) {}), true},
		{"width 2049", header([](TgaHeader &h) { h.Width = 2049; }), false},
		{"width 2048", header([](TgaHeader &h) { h.Width = 2048; }), true},
		{"height 0", header([](TgaHeader &h) { h.Height = 0; }), false},
		{"right to left", header([](TgaHeader &h) { h.Descriptor = 16; }), false},
		{"map flag 2", header([](TgaHeader &h) { h.HasMap = 2; }), false},
		{"12 bits", header([](TgaHeader &h) { h.Bits = 12; }), false},
		{"type 4", header([](TgaHeader &h) { h.Type = 4; }), false},
		{"RLE true colour", header([](TgaHeader &h) { h.Type = 10; }), true},
		{"true colour of 8 bits", header([](TgaHeader &h) { h.Bits = 8; }), false},
		{"grey of 8 bits", header([](TgaHeader &h) { h.Type = 3; h.Bits = 8; }), true},
		{"grey of 24 bits", header([](TgaHeader &h) { h.Type = 11; h.Bits = 24; }), false},
		{"map of 8-bit entries", header([](TgaHeader &h) { h.Type = 1; h.Bits = 8; h.HasMap = 1; h.MapBits = 8; }), false},
		{"map of 16-bit entries", header([](TgaHeader &h) { h.Type = 1; h.Bits = 8; h.HasMap = 1; h.MapBits = 16; }), true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(c.header, Bytes(16, 0))));
		EXPECT_EQ(tex != nullptr, c.accepted);
		if (tex != nullptr)
		{
			EXPECT_EQ(tex->GetFormat(), TEXFMT_RGB);
			EXPECT_FALSE(tex->UseBasePalette());
		}
		// The next LoadOne must see only its own lump, so the registry and lumps are reset here.
		TearDown();
		SetUp();
	}
	// Seventeen zero bytes not built by TgaLump are refused.
	EXPECT_EQ(Try(TGATexture_TryCreate, LoadOne("IMAGE", Bytes(17, 0))), nullptr);
}

TEST_F(TGATextureTest, BottomFirstRowsAndTrueColour)
{
	TgaHeader h;
	h.Width = 2;
	h.Height = 2;
	// Three ID bytes follow the header and must be skipped, or the 9s would be read as the first
	// pixel.
	h.IdLength = 3;
	// Stored bottom row first: (8, 4, 0) (16, 8, 4), then the top row.
	Bytes lump = TgaLump(h, TgatextureConcat({{9, 9, 9}, BGR(8, 4, 0), BGR(16, 8, 4), BGR(40, 80, 120), BGR(4, 4, 4)}));
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", lump));
	ASSERT_NE(tex, nullptr);
	EXPECT_FALSE(tex->Masked);
	// The 8-bit pixels use the Rgb256 table at 6 bits per channel: (40, 80, 120) becomes
	// Rgb256(10, 20, 30), since 40 / 4 is 10.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(10, 20, 30), Rgb256(1, 1, 1), Rgb256(2, 1, 0), Rgb256(4, 2, 1)}));
	int result = -5;
	EXPECT_EQ(TrueColor(*tex, &result),
		(std::vector<TgatexturePixel>{{40, 80, 120, 255}, {4, 4, 4, 255}, {8, 4, 0, 255}, {16, 8, 4, 255}}));
	// An opaque image's copy returns 0. The cases below expect -1 for 32-bit alpha and 1 for map
	// entries with alpha.
	EXPECT_EQ(result, 0);
}

TEST_F(TGATextureTest, TopFirstRunLengthPackets)
{
	TgaHeader h;
	h.Type = 10;
	h.Width = 5;
	h.Height = 1;
	// Descriptor bit 32 puts the top row first, so pixels come out in stored order.
	h.Descriptor = 32;
	// 0x82: three of one pixel; 0x01: two pixels copied; a packet past the
	// last pixel is cut.
	Bytes lump = TgaLump(h, TgatextureConcat({{0x82}, BGR(4, 8, 12), {0x01}, BGR(0, 0, 4), BGR(0, 4, 0), {0x85}, BGR(255, 255, 255)}));
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", lump));
	ASSERT_NE(tex, nullptr);
	const uint8_t a = Rgb256(1, 2, 3);
	// BGR(4, 8, 12) matches Rgb256(1, 2, 3), and 0x82 repeats it 2 + 1 times.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{a, a, a, Rgb256(0, 0, 1), Rgb256(0, 1, 0)}));
}

TEST_F(TGATextureTest, ALastPacketRunningPastTheImageStopsAtItsEnd)
{
	// After a run of three, each packet overruns a 4-pixel row: run 0xFF asks for 128 pixels and
	// copy 0x02 for three. Each is cut to the one pixel left, which is checked in both the 8-bit
	// and the true-colour forms.
	struct Case
	{
		const char *what;
		Bytes data;
	} cases[] = {
		{"run", TgatextureConcat({{0x82}, BGR(4, 8, 12), {0xFF}, BGR(0, 0, 4)})},
		{"copy", TgatextureConcat({{0x82}, BGR(4, 8, 12), {0x02}, BGR(0, 0, 4), BGR(0, 4, 0), BGR(4, 0, 0)})},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		TgaHeader h;
		h.Type = 10;
		h.Width = 4;
		h.Height = 1;
		h.Descriptor = 32;
		auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, c.data)));
		ASSERT_NE(tex, nullptr);
		const uint8_t a = Rgb256(1, 2, 3);
		EXPECT_EQ(Rows(*tex), (std::vector<int>{a, a, a, Rgb256(0, 0, 1)}));
		EXPECT_EQ(TrueColor(*tex)[3], (TgatexturePixel{0, 0, 4, 255}));
		TearDown();
		SetUp();
	}
}

TEST_F(TGATextureTest, ThirtyTwoBitsWithAlpha)
{
	TgaHeader h;
	h.Width = 3;
	h.Height = 1;
	h.Bits = 32;
	// 8 is the count of alpha bits and 32 the top-first flag.
	h.Descriptor = 8 | 32;
	Bytes lump = TgaLump(h, {0, 0, 40, 127, 0, 0, 40, 128, 0, 0, 40, 255});
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", lump));
	ASSERT_NE(tex, nullptr);
	EXPECT_TRUE(tex->Masked);
	// Alpha 127 gives index 0, while 128 and 255 keep the colour, so the cut-off is at 128. This
	// image, with one such pixel, is Masked.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{0, Rgb256(10, 0, 0), Rgb256(10, 0, 0)}));
	int result = 0;
	EXPECT_EQ(TrueColor(*tex, &result)[1], (TgatexturePixel{40, 0, 0, 128}));
	EXPECT_EQ(result, -1);

	// Without eight alpha bits the fourth byte is ignored.
	h.Descriptor = 32;
	// Replaces the loaded WAD, so the second LoadOne sees only the new lump.
	TearDown();
	SetUp();
	auto plain = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, {0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 40, 0})));
	EXPECT_FALSE(plain->Masked);
	EXPECT_EQ(PixelAt(*plain, 0, 0), Rgb256(10, 0, 0));
	EXPECT_EQ(TrueColor(*plain)[0], (TgatexturePixel{40, 0, 0, 255}));
}

TEST_F(TGATextureTest, FifteenAndSixteenBitsKeepRedInTheHighField)
{
	TgaHeader h;
	h.Width = 2;
	h.Height = 1;
	h.Bits = 16;
	h.Descriptor = 32;
	// 0x7C00: red 31; 0x001F: blue 31.
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, {0x00, 0x7C, 0x1F, 0x00})));
	ASSERT_NE(tex, nullptr);
	// The 8-bit path also sees red 31 as 248, and 248 / 4 is 62.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Rgb256(62, 0, 0), Rgb256(0, 0, 62)}));
	// The true-colour copier widens 5 bits by a shift of 3.
	std::vector<TgatexturePixel> colors = TrueColor(*tex);
	EXPECT_EQ(colors[0], (TgatexturePixel{248, 0, 0, 255}));
	EXPECT_EQ(colors[1], (TgatexturePixel{0, 0, 248, 255}));
}

TEST_F(TGATextureTest, GreyImages)
{
	TgaHeader h;
	h.Type = 3;
	h.Bits = 8;
	h.Width = 2;
	h.Height = 1;
	h.Descriptor = 32;
	auto eight = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, {10, 200})));
	EXPECT_EQ(Rows(*eight), (std::vector<int>{Grey(10), Grey(200)}));
	EXPECT_EQ(TrueColor(*eight)[1], (TgatexturePixel{200, 200, 200, 255}));
	TearDown();
	SetUp();
	h.Bits = 16;
	// Each 16-bit grey pixel takes its level from its second byte; the first bytes, 0xFF and 0x00,
	// make no difference.
	auto sixteen = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, {0xFF, 10, 0x00, 200})));
	EXPECT_EQ(Rows(*sixteen), (std::vector<int>{Grey(10), Grey(200)}));
}

TEST_F(TGATextureTest, ColourMaps)
{
	TgaHeader h;
	h.Type = 1;
	h.Bits = 8;
	h.HasMap = 1;
	h.MapFirst = 1;
	h.MapLength = 2;
	h.MapBits = 16;
	h.Width = 3;
	h.Height = 1;
	h.Descriptor = 32;
	// Entry 1 is pure red, entry 2 pure blue; index 0 has no entry.
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, {0x00, 0x7C, 0x1F, 0x00, 1, 2, 0})));
	ASSERT_NE(tex, nullptr);
	std::vector<TgatexturePixel> colors = TrueColor(*tex);
	// Map entries are widened to 255, not the 248 that direct 16-bit pixels get.
	EXPECT_EQ(colors[0], (TgatexturePixel{255, 0, 0, 255}));
	EXPECT_EQ(colors[1], (TgatexturePixel{0, 0, 255, 255}));
	EXPECT_EQ(PixelAt(*tex, 0, 0), ColorMatcher.Pick(255, 0, 0));
	// Index 0 lies below MapFirst, so its 8-bit pixel is 0.
	EXPECT_EQ(PixelAt(*tex, 2, 0), 0);
}

TEST_F(TGATextureTest, ThirtyTwoBitMapEntriesWithAlpha)
{
	TgaHeader h;
	h.Type = 9;
	h.Bits = 8;
	h.HasMap = 1;
	h.MapLength = 3;
	h.MapBits = 32;
	h.Width = 3;
	h.Height = 1;
	h.Descriptor = 8 | 32;
	// Palette colour 50 three times, with alphas 127, 128 and 255.
	Bytes map = {205, 50, 50, 127, 205, 50, 50, 128, 205, 50, 50, 255};
	Bytes lump = TgaLump(h, TgatextureConcat({map, {0x02, 0, 1, 2}}));
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", lump));
	ASSERT_NE(tex, nullptr);
	// The raw packet 0x02 copies indices 0, 1 and 2. The map colour (50, 50, 205) is palette entry
	// 50 as TestColor builds it, and the entry with alpha 127 becomes index 0.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{0, 50, 50}));
	int result = 0;
	EXPECT_EQ(TrueColor(*tex, &result)[1], (TgatexturePixel{50, 50, 205, 128}));
	// With alpha carried by map entries, the copy returns 1.
	EXPECT_EQ(result, 1);
}

TEST_F(TGATextureTest, MapEntriesPast255AreSkippedBeforeThePixels)
{
	TgaHeader h;
	h.Type = 1;
	h.Bits = 8;
	h.HasMap = 1;
	h.MapLength = 300;
	h.MapBits = 24;
	h.Width = 1;
	h.Height = 1;
	// 300 entries of three bytes each: pixel index 7 is only read right if all 900 map bytes are
	// passed over, not just 256 entries.
	Bytes map(300 * 3, 0);
	map[7 * 3 + 2] = 70; // entry 7: red 70
	auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, TgatextureConcat({map, {7}}))));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(TrueColor(*tex)[0], (TgatexturePixel{70, 0, 0, 255}));
}

TEST_F(TGATextureTest, ShortDataLeavesTheRestZero)
{
	// Each case gives a 4-pixel row less data than it needs: a raw image of one pixel, a run with
	// no colour, a copy of four cut inside its second pixel, and nothing at all. The missing
	// pixels read as opaque black, Rgb256(0, 0, 0).
	struct Case
	{
		const char *what;
		uint8_t type;
		Bytes data;
	} cases[] = {
		{"plain", 2, TgatextureConcat({BGR(4, 4, 4)})},
		{"run without its pixel", 10, {0x83}},
		{"copy cut", 10, TgatextureConcat({{0x03}, BGR(4, 4, 4), {1, 2}})},
		{"no data", 10, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		TgaHeader h;
		h.Type = c.type;
		h.Width = 4;
		h.Height = 1;
		auto tex = Try(TGATexture_TryCreate, LoadOne("IMAGE", TgaLump(h, c.data)));
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(PixelAt(*tex, 3, 0), Rgb256(0, 0, 0));
		EXPECT_EQ(TrueColor(*tex)[3], (TgatexturePixel{0, 0, 0, 255}));
		TearDown();
		SetUp();
	}
}
