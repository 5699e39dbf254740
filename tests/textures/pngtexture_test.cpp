/*
 * Tests the PNG reader. PngBuilder assembles a PNG from width, height, bit depth, colour type,
 * interlace and chunks; the lump is loaded as IMAGE and PNGTexture_TryCreate accepts or rejects
 * it. Decoded textures are checked two ways: Rows gives the paletted pixels, and TrueColor gives
 * RGBA pixels plus the result it reports. The tests cover grey, paletted, RGB and alpha types,
 * tRNS keys, the grAb and alPh chunks, hostile chunk lengths and Adam7. One test builds a texture
 * from a PNGHandle read from memory rather than from a lump.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/m_png.h"
#include "textures_testing.h"

namespace
{

using PNGTextureTest = ImageTextureTest;
using PngtexturePixel = std::array<int, 4>;

// PLTE data holding the tests' palette colours of the indices.
Bytes Plte(std::initializer_list<int> indices)
{
	// Each index adds three bytes, the r, g and b of its test colour.
	Bytes data;
	for (int i : indices)
	{
		PalEntry c = TestColor(i);
		data.insert(data.end(), {c.r, c.g, c.b});
	}
	return data;
}

Bytes Grab(int32_t x, int32_t y)
{
	// A grAb payload is two big-endian 32-bit values, x then y.
	Bytes data = BigEndian32(uint32_t(x));
	Bytes second = BigEndian32(uint32_t(y));
	data.insert(data.end(), second.begin(), second.end());
	return data;
}

} // namespace

TEST_F(PNGTextureTest, Recognition)
{
	struct Case
	{
		const char *what;
		Bytes lump;
		bool accepted;
	};
	auto image = [](uint8_t depth, uint8_t type, uint8_t interlace = 0) {
		// 32 bytes of image data is enough rows for every 2 x 2 type accepted below.
		return PngBuilder(2, 2, depth, type, interlace).Image(Bytes(32, 1)).Build();
	};
	Bytes emptyfirst = PngBuilder(2, 2, 8, 0).Chunk("IEND", {}).Build(false);
	Bytes cut = image(8, 0);
	// 20 bytes keeps the 8-byte signature and ends inside the header chunk.
	cut.resize(20);
	// Accepted: colour types 0, 2, 3, 4 and 6 at depths up to 8, interlace 0 or 1, compression and
	// filter 0, and a width of 1 to 65,535 that the file's data can plausibly fill.
	const Case cases[] = {
		{"grey 8", image(8, 0), true},
		{"grey 1", image(1, 0), true},
		{"paletted 4", image(4, 3), true},
		{"RGB 8", image(8, 2), true},
		{"grey and alpha 8", image(8, 4), true},
		{"RGBA 8", image(8, 6), true},
		{"Adam7", image(8, 0, 1), true},
		{"16 bits", image(16, 0), false},
		{"interlace 2", image(8, 0, 2), false},
		{"colour type 5", image(8, 5), false},
		{"compression 1", PngBuilder(2, 2, 8, 0).Header(1, 0).Image(Bytes(4, 1)).Build(), false},
		{"filter 1", PngBuilder(2, 2, 8, 0).Header(0, 1).Image(Bytes(4, 1)).Build(), false},
		{"empty IEND first", emptyfirst, false},
		{"cut in the header", cut, false},
		{"width 0", PngBuilder(0, 2, 8, 0).Image({}).Build(), false},
		{"width 65,536", PngBuilder(65536, 1, 8, 0).Chunk("IDAT", Bytes(300, 0)).Build(), false},
		{"65,535 x 65,535 in a small file", PngBuilder(65535, 65535, 8, 0).Chunk("IDAT", Bytes(300, 0)).Build(), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE", c.lump));
		EXPECT_EQ(tex != nullptr, c.accepted);
		if (tex != nullptr)
		{
			// Every accepted PNG is expected to be an RGB MiscPatch texture that does not use the
			// base palette.
			EXPECT_EQ(tex->UseType, TEXUSE_MiscPatch);
			EXPECT_EQ(tex->GetFormat(), TEXFMT_RGB);
			EXPECT_FALSE(tex->UseBasePalette());
		}
		TearDown();
		SetUp();
	}
}

TEST_F(PNGTextureTest, GreyPixelsGoThroughTheGrayMap)
{
	auto tex = Try(PNGTexture_TryCreate,
		LoadOne("IMAGE", PngBuilder(3, 2, 8, 0).Image({0, 50, 100, 150, 200, 250}).Build()));
	ASSERT_NE(tex, nullptr);
	EXPECT_FALSE(tex->Masked);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Grey(0), Grey(50), Grey(100), Grey(150), Grey(200), Grey(250)}));
	int result = 5;
	// The result starts at 5 so the check proves TrueColor overwrote it; an opaque image reports
	// 0.
	EXPECT_EQ(TrueColor(*tex, &result)[1], (PngtexturePixel{50, 50, 50, 255}));
	EXPECT_EQ(result, 0);
	// A column equal to the width is column 0.
	EXPECT_EQ(tex->GetColumn(3, nullptr), tex->GetPixels());
}

TEST_F(PNGTextureTest, GreyKeys)
{
	// A grey tRNS key is 16-bit big-endian, here 50. The pixel equal to it becomes index 0 with
	// alpha 0, the texture is masked and TrueColor reports 1.
	auto keyed = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 0).Chunk("tRNS", {0, 50}).Image({50, 60}).Build()));
	EXPECT_TRUE(keyed->Masked);
	EXPECT_EQ(Rows(*keyed), (std::vector<int>{0, Grey(60)}));
	int result = 0;
	EXPECT_EQ(TrueColor(*keyed, &result)[0][3], 0);
	EXPECT_EQ(result, 1);
	TearDown();
	SetUp();

	// A key beyond 255 neither masks nor keys.
	auto wide = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 0).Chunk("tRNS", {1, 44}).Image({44, 60}).Build()));
	EXPECT_FALSE(wide->Masked);
	EXPECT_EQ(Rows(*wide), (std::vector<int>{Grey(44), Grey(60)}));
	EXPECT_EQ(TrueColor(*wide, &result)[0][3], 255);
	EXPECT_EQ(result, 0);
}

TEST_F(PNGTextureTest, GreyKeysOfSmallDepthsMatchTheStretchedSamples)
{
	struct Case
	{
		const char *what;
		uint8_t depth;
		uint8_t key;
		Bytes row;					// three samples, packed
		std::vector<bool> keyed; // per pixel
	};
	// The key is compared with each sample in its own depth before stretching. A 2-bit key of 4 is
	// above the largest 2-bit sample, 3, so it matches nothing.
	const Case cases[] = {
		{"2 bits, key 1", 2, 1, {0x64}, {true, false, true}},		   // 1, 2, 1
		{"1 bit, key 0", 1, 0, {0x40}, {true, false, true}},		   // 0, 1, 0
		{"4 bits, key 15", 4, 15, {0xF3, 0xF0}, {true, false, true}}, // 15, 3, 15
		{"2 bits, key 4 beyond the depth", 2, 4, {0x54}, {false, false, false}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(PNGTexture_TryCreate,
			LoadOne("IMAGE", PngBuilder(3, 1, c.depth, 0).Chunk("tRNS", {0, c.key}).Image(c.row).Build()));
		ASSERT_NE(tex, nullptr);
		const bool anykey = c.keyed[0] || c.keyed[1] || c.keyed[2];
		EXPECT_EQ(tex->Masked, anykey);
		const std::vector<int> rows = Rows(*tex);
		// Starts at -5 so that a value left unset cannot pass.
		int result = -5;
		const std::vector<PngtexturePixel> colors = TrueColor(*tex, &result);
		for (size_t i = 0; i < 3; i++)
		{
			EXPECT_EQ(colors[i][3], c.keyed[i] ? 0 : 255) << i;
			// Unkeyed rows must equal Grey of the true-colour red channel, so both outputs agree
			// on the stretched sample.
			EXPECT_EQ(rows[i], c.keyed[i] ? 0 : Grey(colors[i][0])) << i;
		}
		EXPECT_EQ(result, anykey ? 1 : 0);
		TearDown();
		SetUp();
	}
}

TEST_F(PNGTextureTest, PalettedImagesAndTheirTransparency)
{
	struct Case
	{
		const char *what;
		uint8_t alpha;
		int index, result, truealpha;
		bool masked;
	} cases[] = {
		{"alpha 0", 0, 0, 0, 0, true},
		{"alpha 128", 128, 21, 1, 128, false},
		{"alpha 255", 255, 21, 0, 255, false},
	};
	// Entry 0 is opaque and entry 1 takes the case's alpha. Only alpha 0 masks the image and maps
	// the pixel to index 0, with red 0 in true colour. Alpha 128 keeps index 21 and TrueColor
	// reports 1. Alpha 255 reports 0.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Entry 1 is palette colour 21 with the case's alpha.
		Bytes png = PngBuilder(2, 1, 8, 3).Chunk("PLTE", Plte({30, 21})).Chunk("tRNS", {255, c.alpha}).Image({0, 1}).Build();
		auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE", png));
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(bool(tex->Masked), c.masked);
		EXPECT_EQ(Rows(*tex), (std::vector<int>{30, c.index}));
		int result = -5;
		std::vector<PngtexturePixel> colors = TrueColor(*tex, &result);
		EXPECT_EQ(colors[1][3], c.truealpha);
		EXPECT_EQ(colors[1][0], c.truealpha == 0 ? 0 : 21);
		EXPECT_EQ(result, c.result);
		TearDown();
		SetUp();
	}
}

TEST_F(PNGTextureTest, PixelsBeyondThePaletteShowTheGreyRamp)
{
	auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 3).Chunk("PLTE", Plte({30})).Image({0, 200}).Build()));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{30, Grey(200)}));
	EXPECT_EQ(TrueColor(*tex)[1], (PngtexturePixel{200, 200, 200, 255}));
}

TEST_F(PNGTextureTest, RGBWithAKeyColour)
{
	// Key (4, 8, 12) as 16-bit values.
	Bytes key = {0, 4, 0, 8, 0, 12};
	auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 2).Chunk("tRNS", key).Image({4, 8, 12, 40, 80, 120}).Build()));
	ASSERT_NE(tex, nullptr);
	EXPECT_TRUE(tex->Masked);
	// The pixel equal to the key becomes index 0. The other pixel, 40, 80, 120, is looked up as
	// Rgb256 of each channel quartered.
	EXPECT_EQ(Rows(*tex), (std::vector<int>{0, Rgb256(10, 20, 30)}));
	int result = 0;
	std::vector<PngtexturePixel> colors = TrueColor(*tex, &result);
	EXPECT_EQ(colors[0][3], 0);
	EXPECT_EQ(colors[1], (PngtexturePixel{40, 80, 120, 255}));
	EXPECT_EQ(result, 1);
	TearDown();
	SetUp();

	// Key 0x0100 for red: no 8-bit pixel matches; in true colour the key is
	// its low byte, 0.
	auto wide = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(1, 1, 8, 2).Chunk("tRNS", {1, 0, 0, 0, 0, 0}).Image({0, 0, 0}).Build()));
	EXPECT_EQ(PixelAt(*wide, 0, 0), Rgb256(0, 0, 0));
	EXPECT_EQ(TrueColor(*wide)[0][3], 0);
}

TEST_F(PNGTextureTest, AlphaBelow128IsTransparent)
{
	// Alpha 127 maps to index 0 and masks the texture, while alpha 128 stays visible. The
	// true-colour output keeps alpha 128, and TrueColor reports -1 for this partly transparent
	// image.
	auto rgba = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 6).Image({40, 0, 0, 127, 40, 0, 0, 128}).Build()));
	ASSERT_NE(rgba, nullptr);
	EXPECT_TRUE(rgba->Masked);
	EXPECT_EQ(Rows(*rgba), (std::vector<int>{0, Rgb256(10, 0, 0)}));
	int result = 0;
	EXPECT_EQ(TrueColor(*rgba, &result)[1], (PngtexturePixel{40, 0, 0, 128}));
	EXPECT_EQ(result, -1);
	TearDown();
	SetUp();

	// Grey with alpha follows the same 128 threshold.
	auto ia = Try(PNGTexture_TryCreate, LoadOne("IMAGE", PngBuilder(2, 1, 8, 4).Image({70, 127, 70, 128}).Build()));
	EXPECT_EQ(Rows(*ia), (std::vector<int>{0, Grey(70)}));
	EXPECT_EQ(TrueColor(*ia, &result)[1], (PngtexturePixel{70, 70, 70, 128}));
	EXPECT_EQ(result, -1);
}

TEST_F(PNGTextureTest, AlphaMasksKeepTheRawGreyValues)
{
	// An alPh chunk makes the texture AlphaOnly, and its rows keep the raw grey 70 rather than
	// Grey(70). Alpha 127 still gives 0.
	auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(2, 1, 8, 4).Chunk("alPh", {}).Image({70, 127, 70, 128}).Build()));
	ASSERT_NE(tex, nullptr);
	EXPECT_TRUE(tex->Masked);
	EXPECT_TRUE(tex->AlphaOnly);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{0, 70}));
}

TEST_F(PNGTextureTest, GrabOffsets)
{
	int lump = LoadOne("IMAGE", PngBuilder(1, 1, 8, 0).Chunk("grAb", Grab(40000, -7)).Image({1}).Build());
	// The capture starts after LoadOne, so only messages from creating the texture are compared.
	PrintCapture capture;
	auto tex = Try(PNGTexture_TryCreate, lump);
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(tex->OffsetX, 0);
	EXPECT_EQ(tex->OffsetY, -7);
	// An X offset of 40000 is reported and replaced with 0, while the Y offset -7 is kept.
	EXPECT_EQ(capture.Text(), "X-Offset for PNG texture IMAGE is bad: 40000 (0x00009c40)\n");
	TearDown();
	SetUp();
	auto ok = Try(PNGTexture_TryCreate, LoadOne("IMAGE",
		PngBuilder(1, 1, 8, 0).Chunk("grAb", Grab(-3, 5)).Image({1}).Build()));
	EXPECT_EQ(ok->OffsetX, -3);
	EXPECT_EQ(ok->OffsetY, 5);
}

TEST_F(PNGTextureTest, NoImageDataIsSolid153)
{
	// With no image data chunk, every pixel is expected to be 0x99.
	Bytes png = PngBuilder(2, 2, 8, 0).Chunk("tEXt", TextBytes("a")).Build();
	auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE", png));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(Rows(*tex), std::vector<int>(4, 0x99));
}

TEST_F(PNGTextureTest, HostileChunksAndData)
{
	struct Case
	{
		const char *what;
		Bytes lump;
	};
	// The signature and the IHDR chunk take 8 + 25 = 33 bytes, so bytes 33 to 36 hold the zzZZ
	// chunk's big-endian length of 4.
	Bytes longchunk = PngBuilder(2, 1, 8, 0).Chunk("zzZZ", Bytes(4, 0)).Image({1, 2}).Build();
	longchunk[33 + 3] = 0xFF; // the zzZZ length runs past the end
	Bytes hugechunk = longchunk;
	for (int i = 0; i < 4; i++)
		hugechunk[33 + size_t(i)] = 0xFF;
	Bytes cutimage = PngBuilder(2, 2, 8, 0).Image({1, 2, 3, 4}).Build(false);
	// Cutting 6 bytes off the end leaves the image data incomplete.
	cutimage.resize(cutimage.size() - 6);
	const Case cases[] = {
		{"chunk past the end", longchunk},
		{"chunk of 0xFFFFFFFF", hugechunk},
		{"cut image data", cutimage},
		{"short PLTE", PngBuilder(2, 1, 8, 3).Chunk("PLTE", {1, 2}).Image({0, 1}).Build()},
	};
	// Each hostile lump must still give a texture with pixels, and TrueColor must run on it to the
	// end.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE", c.lump));
		ASSERT_NE(tex, nullptr);
		EXPECT_NE(tex->GetPixels(), nullptr);
		TrueColor(*tex);
		TearDown();
		SetUp();
	}
}

TEST_F(PNGTextureTest, PicturesOfFilesOutsideTheDirectory)
{
	Bytes png = PngBuilder(2, 1, 8, 0).Chunk("grAb", Grab(70000, 0)).Image({10, 20}).Build();
	MemoryReader reader(reinterpret_cast<const char *>(png.data()), long(png.size()));
	PNGHandle *handle = M_VerifyPNG(&reader);
	ASSERT_NE(handle, nullptr);
	PrintCapture capture;
	// The name is used only in the offset message. A texture made this way has an empty Name and
	// SourceLump -1.
	std::unique_ptr<FTexture> tex(PNGTexture_CreateFromFile(handle, "save.png"));
	ASSERT_NE(tex, nullptr);
	EXPECT_EQ(capture.Text(), "X-Offset for PNG texture save.png is bad: 70000 (0x00011170)\n");
	EXPECT_TRUE(tex->Name.IsEmpty());
	EXPECT_EQ(tex->SourceLump, -1);
	EXPECT_EQ(Rows(*tex), (std::vector<int>{Grey(10), Grey(20)}));
	EXPECT_EQ(TrueColor(*tex)[1], (PngtexturePixel{20, 20, 20, 255}));
	// The texture is released before M_FreePNG, so the handle outlives every use made through the
	// texture.
	tex.reset();
	M_FreePNG(handle);
}

TEST_F(PNGTextureTest, SmallDepthsAndInterlacing)
{
	// 1-bit grey stretches to 0 and 255.
	auto one = Try(PNGTexture_TryCreate, LoadOne("IMAGE", PngBuilder(3, 1, 1, 0).Image({0xA0}).Build()));
	// 0xA0 is the bits 101 for the three pixels, stretched to 255, 0, 255.
	EXPECT_EQ(Rows(*one), (std::vector<int>{Grey(255), Grey(0), Grey(255)}));
	TearDown();
	SetUp();
	// 4-bit palette indices stay indices.
	auto four = Try(PNGTexture_TryCreate,
		LoadOne("IMAGE", PngBuilder(2, 1, 4, 3).Chunk("PLTE", Plte({5, 6})).Image({0x10}).Build()));
	// 0x10 holds index 1 in its high nibble and index 0 in its low nibble, giving palette colours
	// 6 then 5.
	EXPECT_EQ(Rows(*four), (std::vector<int>{6, 5}));
}

TEST_F(PNGTextureTest, Adam7ImagesComeOutInRowOrder)
{
	Bytes rows;
	for (int i = 0; i < 9 * 10; i++)
		rows.push_back(uint8_t(i + 1));
	// The 9 x 10 pixels go in with interlace 1, and the reader must return them in row order, so
	// pixel i reads Grey(i + 1).
	auto tex = Try(PNGTexture_TryCreate, LoadOne("IMAGE", PngBuilder(9, 10, 8, 0, 1).Image(rows).Build()));
	ASSERT_NE(tex, nullptr);
	std::vector<int> expected;
	for (uint8_t v : rows)
		expected.push_back(Grey(v));
	EXPECT_EQ(Rows(*tex), expected);
}
