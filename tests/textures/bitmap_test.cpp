/*
 * Tests FBitmap, the 32-bit pixel buffer that paletted and true-colour sources are copied into:
 * allocation and wrapping, clip rectangles, source formats, blend operations, colour transforms,
 * and the eight orientations and clipping of copies. Pixels are kept four bytes each in blue,
 * green, red, alpha order, which At and Fill translate to and from red, green, blue, alpha Pixel
 * values. CopyOne drives the true-colour path through a one-pixel bitmap, so each case shows one
 * source pixel landing on a known destination; paletted cases call CopyPixelData directly.
 */
#include "textures/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "video/r_translate.h"
#include "video/v_colormaps.h"

namespace
{

using Pixel = std::array<int, 4>; // red, green, blue, alpha

Pixel At(const FBitmap &bitmap, int x, int y)
{
	// The pitch is in bytes, so a row offset needs no extra scaling while x is multiplied by the 4
	// bytes of a pixel.
	const uint8_t *p = bitmap.GetPixels() + y * bitmap.GetPitch() + x * 4;
	return {p[2], p[1], p[0], p[3]};
}

void Fill(FBitmap &bitmap, Pixel value)
{
	for (int y = 0; y < bitmap.GetHeight(); y++)
		for (int x = 0; x < bitmap.GetWidth(); x++)
		{
			uint8_t *p = bitmap.GetPixels() + y * bitmap.GetPitch() + x * 4;
			p[0] = uint8_t(value[2]);
			p[1] = uint8_t(value[1]);
			p[2] = uint8_t(value[0]);
			p[3] = uint8_t(value[3]);
		}
}

// One pixel of a true-colour source in the given format onto a one-pixel
// bitmap.
Pixel CopyOne(int format, const std::vector<uint8_t> &source, FCopyInfo *inf = nullptr, Pixel dest = {0, 0, 0, 0},
    Pixel key = {0, 0, 0, 0})
{
	FBitmap bitmap;
	bitmap.Allocate(1, 1);
	Fill(bitmap, dest);
	// One pixel, with the source's own length as the pixel step; the key colour matters only for
	// the transparent-key format.
	bitmap.CopyPixelDataRGB(0, 0, source.data(), 1, 1, int(source.size()), 0, 0, format, inf, key[0], key[1], key[2]);
	return At(bitmap, 0, 0);
}

FCopyInfo Info(int op, int alpha = 65536, int inverse = 0, int blend = 0)
{
	// Alpha and inverse are 16.16 weights, so the default 65536 is a weight of one; the four
	// transform arguments start at zero.
	return FCopyInfo{op, blend, {0, 0, 0, 0}, alpha, inverse};
}

} // namespace

TEST(Bitmap, ThreeWaysToMakeOne)
{
	FBitmap empty;
	EXPECT_EQ(empty.GetPixels(), nullptr);
	EXPECT_EQ(empty.Clip.Width, 0);
	// Allocate zero-fills and widens the clip to the whole bitmap; pitch 12 is 3 pixels of 4
	// bytes.
	ASSERT_TRUE(empty.Allocate(3, 2));
	EXPECT_EQ(empty.GetPitch(), 12);
	EXPECT_EQ(empty.Clip.Width, 3);
	EXPECT_EQ(empty.Clip.Height, 2);
	for (int i = 0; i < 24; i++)
		EXPECT_EQ(empty.GetPixels()[i], 0);

	std::vector<uint8_t> buffer(2 * 20, 7);
	{
		// Wraps the caller's buffer with a 20-byte pitch, 4 pixels wide and 2 high: At(3, 1) reads
		// bytes 32 to 35, all 7.
		FBitmap over(buffer.data(), 20, 4, 2);
		EXPECT_EQ(over.GetPixels(), buffer.data());
		EXPECT_EQ(over.Clip.X, 0);
		EXPECT_EQ(over.Clip.Width, 4);
		EXPECT_EQ(At(over, 3, 1), (Pixel{7, 7, 7, 7}));
	}
	// The caller's buffer outlives the bitmap.
	EXPECT_EQ(buffer[39], 7);
}

TEST(Bitmap, IntersectAndZeroKeepToTheClip)
{
	FClipRect rect{0, 0, 10, 10};
	// Intersecting with x 2..22 keeps the right edge at 10, so the width becomes 10 - 2 = 8; rows
	// 3..7 lie inside, so the height stays 4.
	EXPECT_TRUE(rect.Intersect(2, 3, 20, 4));
	EXPECT_EQ(rect.X, 2);
	EXPECT_EQ(rect.Y, 3);
	EXPECT_EQ(rect.Width, 8);
	EXPECT_EQ(rect.Height, 4);
	FClipRect apart{0, 0, 2, 2};
	// Disjoint rectangles give false and leave a width of zero or less.
	EXPECT_FALSE(apart.Intersect(5, 0, 2, 2));
	EXPECT_LE(apart.Width, 0);

	FBitmap bitmap;
	bitmap.Allocate(6, 6);
	Fill(bitmap, {1, 1, 1, 1});
	bitmap.Clip = {2, 3, 2, 2};
	// Zero clears only the clip rectangle; everything outside keeps the fill.
	bitmap.Zero();
	for (int y = 0; y < 6; y++)
		for (int x = 0; x < 6; x++)
		{
			const bool inside = x >= 2 && x < 4 && y >= 3 && y < 5;
			EXPECT_EQ(At(bitmap, x, y)[0], inside ? 0 : 1) << x << "," << y;
		}
}

TEST(Bitmap, SourceFormats)
{
	struct Case
	{
		int format;
		std::vector<uint8_t> source;
		Pixel expected;
	};
	// CF_IA repeats the intensity into all three channels. CF_I16 is little-endian and takes its
	// high byte 0x12 as the grey. CF_RGB555 is read little-endian with red in the low five bits
	// and blue in the top five, each expanded as 31 << 3 = 248. CF_BGR, CF_BGRA and CF_PalEntry
	// store blue first.
	const Case cases[] = {
		{CF_RGB, {10, 20, 30}, {10, 20, 30, 255}},
		{CF_RGBA, {10, 20, 30, 40}, {10, 20, 30, 40}},
		{CF_IA, {90, 40}, {90, 90, 90, 40}},
		{CF_CMYK, {255, 255, 255, 255}, {255, 255, 255, 255}},
		{CF_CMYK, {100, 100, 100, 100}, {40, 40, 40, 255}},
		{CF_CMYK, {200, 10, 0, 0}, {0, 0, 0, 255}},
		{CF_BGR, {10, 20, 30}, {30, 20, 10, 255}},
		{CF_BGRA, {10, 20, 30, 40}, {30, 20, 10, 40}},
		{CF_I16, {0x34, 0x12}, {0x12, 0x12, 0x12, 255}},
		{CF_RGB555, {0x1F, 0x00}, {248, 0, 0, 255}},
		{CF_RGB555, {0x00, 0x7C}, {0, 0, 248, 255}},
		{CF_RGB555, {0xE0, 0x03}, {0, 248, 0, 255}},
		{CF_PalEntry, {10, 20, 30, 40}, {30, 20, 10, 40}},
	};
	for (const Case &c : cases)
	{
		FCopyInfo overwrite = Info(BLEND_Overwrite);
		EXPECT_EQ(CopyOne(c.format, c.source, &overwrite), c.expected) << c.format;
	}
	// The key colour of the transparent format.
	const Pixel key = {1, 2, 3, 0};
	// Only an exact match of the key leaves the destination alone; the same bytes in another order
	// are drawn opaque.
	EXPECT_EQ(CopyOne(CF_RGBT, {1, 2, 3}, nullptr, {9, 9, 9, 9}, key), (Pixel{9, 9, 9, 9}));
	EXPECT_EQ(CopyOne(CF_RGBT, {1, 2, 4}, nullptr, {9, 9, 9, 9}, key), (Pixel{1, 2, 4, 255}));
	EXPECT_EQ(CopyOne(CF_RGBT, {3, 2, 1}, nullptr, {9, 9, 9, 9}, key), (Pixel{3, 2, 1, 255}));
}

TEST(Bitmap, BlendOperations)
{
	struct Case
	{
		FCopyInfo info;
		std::vector<uint8_t> source; // red, green, blue, alpha
		Pixel dest, expected;
	};
	// Worked weights: Blend at half and half gives 200 * 0.5 + 100 * 0.5 = 150, while one and one
	// gives 300, which wraps to 300 - 256 = 44. Add clamps 300 to 255. Subtract gives destination
	// minus source (100 - 200 clamps to 0, 30 - 10 = 20), ReverseSubtract source minus
	// destination. BLEND_Copy skips a source with alpha 0, BLEND_Overwrite writes it.
	const Case cases[] = {
		{Info(BLEND_Copy), {10, 20, 30, 40}, {1, 2, 3, 4}, {10, 20, 30, 40}},
		{Info(BLEND_Copy), {10, 20, 30, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
		{Info(BLEND_Overwrite), {10, 20, 30, 0}, {1, 2, 3, 4}, {10, 20, 30, 0}},
		{Info(BLEND_Blend, 32768, 32768), {200, 100, 0, 255}, {100, 100, 100, 7}, {150, 100, 50, 255}},
		// Weights above one wrap instead of saturating.
		{Info(BLEND_Blend, 65536, 65536), {200, 0, 0, 255}, {100, 0, 0, 0}, {44, 0, 0, 255}},
		{Info(BLEND_Add, 65536), {200, 10, 0, 255}, {100, 10, 0, 0}, {255, 20, 0, 255}},
		{Info(BLEND_Subtract, 65536), {200, 10, 0, 255}, {100, 30, 0, 0}, {0, 20, 0, 255}},
		{Info(BLEND_ReverseSubtract, 65536), {200, 10, 0, 255}, {100, 30, 0, 0}, {100, 0, 0, 255}},
		{Info(BLEND_Modulate), {255, 128, 0, 255}, {255, 128, 9, 0}, {255, 64, 0, 255}},
		{Info(BLEND_CopyAlpha), {255, 0, 0, 51}, {0, 255, 0, 200}, {51, 204, 0, 51}},
		{Info(BLEND_CopyNewAlpha, 32768), {1, 2, 3, 200}, {0, 0, 0, 0}, {1, 2, 3, 100}},
		{Info(BLEND_Overlay), {255, 0, 0, 51}, {0, 255, 0, 200}, {51, 204, 0, 200}},
		{Info(BLEND_Overlay), {255, 0, 0, 250}, {0, 255, 0, 20}, {250, 5, 0, 250}},
	};
	// Modulate multiplies channels, so 128 * 128 / 255 gives 64. CopyAlpha mixes by source alpha:
	// 255 * 51 / 255 = 51 red, 255 * 204 / 255 = 204 green, alpha 51. Overlay mixes the same way
	// but keeps the larger alpha, 200 in one case and 250 in the other; CopyNewAlpha at half
	// weight writes alpha 200 * 0.5 = 100.
	for (const Case &c : cases)
	{
		FCopyInfo info = c.info;
		EXPECT_EQ(CopyOne(CF_RGBA, c.source, &info, c.dest), c.expected) << c.info.Op;
	}
	// Every operation but overwrite skips a transparent source.
	for (int op = 0; op < BLEND_Overwrite; op++)
	{
		FCopyInfo info = Info(op, 65536, 0);
		EXPECT_EQ(CopyOne(CF_RGBA, {10, 20, 30, 0}, &info, {1, 2, 3, 4}), (Pixel{1, 2, 3, 4})) << op;
	}
}

TEST(Bitmap, ColourTransforms)
{
	struct Case
	{
		int blend;
		std::array<int, 4> args;
		std::vector<uint8_t> source;
		Pixel expected;
	};
	// 65536 * 128 / 255 is 32896, so scaling 200 by it gives 100.
	const int half = 65536 * 128 / 255;
	// Blend 32 turns pure red into grey 77 * 255 >> 8 = 76. Modulate scales each channel by its
	// argument: 200, 100 and 0. Overlay with alpha argument 32768 mixes half of the colour
	// argument 255 * 32768 into half the source, giving 127, 50 and 100.
	const Case cases[] = {
		{32, {}, {255, 0, 0}, {76, 76, 76, 255}},
		{2, {}, {255, 0, 0}, {249, 2, 2, 255}},
		{BLEND_ICEMAP, {}, {255, 255, 255}, {IcePalette[15][0], IcePalette[15][1], IcePalette[15][2], 255}},
		{BLEND_ICEMAP, {}, {0, 0, 0}, {10, 8, 18, 255}},
		{BLEND_MODULATE, {65536, half, 0, 0}, {200, 200, 200}, {200, 100, 0, 255}},
		{BLEND_OVERLAY, {255 * 32768, 0, 0, 32768}, {0, 100, 200}, {127, 50, 100, 255}},
	};
	for (const Case &c : cases)
	{
		// The transform rides on a plain copy at full alpha, so only the transform changes the
		// colour.
		FCopyInfo info{BLEND_Copy, c.blend, {c.args[0], c.args[1], c.args[2], c.args[3]}, 65536, 0};
		EXPECT_EQ(CopyOne(CF_RGB, c.source, &info), c.expected) << c.blend;
	}

	// A special colormap's gradient by grey level.
	SpecialColormaps.Clear();
	FSpecialColormap map{};
	for (int g = 0; g < 256; g++)
		map.GrayRamp[g] = PalEntry{uint8_t(g), 0, uint8_t(255 - g), 0};
	SpecialColormaps.Push(map);
	FCopyInfo special{BLEND_Copy, BLEND_SPECIALCOLORMAP1, {}, 65536, 0};
	// (7700 + 14300 + 3600) >> 8 = 100, so ramp entry 100 gives red 155 and blue 100.
	const int grey = (77 * 100 + 143 * 100 + 36 * 100) >> 8;
	EXPECT_EQ(CopyOne(CF_RGB, {100, 100, 100}, &special), (Pixel{255 - grey, 0, grey, 255}));
	// Cleared before and after, so the shared global list holds this map only while the test runs.
	SpecialColormaps.Clear();
}

TEST(Bitmap, PalettedCopiesTransformEachEntryOnce)
{
	PalEntry palette[256] = {};
	// In blue, green, red, alpha order this is opaque red.
	palette[1] = PalEntry{0, 0, 255, 255};
	palette[2] = PalEntry{50, 60, 70, 0}; // transparent
	const uint8_t source[] = {1, 2, 1, 2};
	FBitmap bitmap;
	bitmap.Allocate(2, 2);
	Fill(bitmap, {9, 9, 9, 9});
	// Step 1 across and 2 down with no rotation; the transparent entry 2 leaves the destination as
	// it was.
	bitmap.CopyPixelData(0, 0, source, 2, 2, 1, 2, 0, palette);
	EXPECT_EQ(At(bitmap, 0, 0), (Pixel{255, 0, 0, 255}));
	EXPECT_EQ(At(bitmap, 1, 0), (Pixel{9, 9, 9, 9}));

	// With a transform, transparent entries become all zero first.
	FCopyInfo grey{BLEND_Overwrite, 32, {}, 65536, 0};
	// Under a transform, transparent entries become all zero, and Overwrite then writes those
	// zeros.
	bitmap.CopyPixelData(0, 0, source, 2, 2, 1, 2, 0, palette, &grey);
	EXPECT_EQ(At(bitmap, 0, 1), (Pixel{76, 76, 76, 255}));
	EXPECT_EQ(At(bitmap, 1, 1), (Pixel{0, 0, 0, 0}));

	FCopyInfo add = Info(BLEND_Add, 32768);
	Fill(bitmap, {100, 0, 0, 0});
	// Add at half weight: 100 + 255 * 0.5 = 227; the transparent entry is still skipped.
	bitmap.CopyPixelData(0, 0, source, 2, 2, 1, 2, 0, palette, &add);
	EXPECT_EQ(At(bitmap, 0, 0), (Pixel{227, 0, 0, 255}));
	EXPECT_EQ(At(bitmap, 1, 0), (Pixel{100, 0, 0, 0}));
}

TEST(Bitmap, OrientationsAndClipping)
{
	// A 3 x 2 source of indices 1..6: row 0 is 1 2 3, row 1 is 4 5 6.
	const uint8_t source[] = {1, 2, 3, 4, 5, 6};
	PalEntry palette[256] = {};
	// Entry i is red i, so reading a pixel's red gives back its source index.
	for (int i = 1; i <= 6; i++)
		palette[i] = PalEntry{0, 0, uint8_t(i), 255};
	struct Case
	{
		int rotate;
		std::vector<std::vector<int>> expected; // rows as seen
	};
	// Orientations 1, 3, 5 and 7 swap rows and columns, turning the 3 x 2 source into 2 wide and 3
	// high.
	const Case cases[] = {
		{0, {{1, 2, 3}, {4, 5, 6}}},
		{1, {{4, 1}, {5, 2}, {6, 3}}},
		{2, {{6, 5, 4}, {3, 2, 1}}},
		{3, {{3, 6}, {2, 5}, {1, 4}}},
		{4, {{3, 2, 1}, {6, 5, 4}}},
		{5, {{6, 3}, {5, 2}, {4, 1}}},
		{6, {{4, 5, 6}, {1, 2, 3}}},
		{7, {{1, 4}, {2, 5}, {3, 6}}},
	};
	for (const Case &c : cases)
	{
		FBitmap bitmap;
		bitmap.Allocate(4, 4);
		bitmap.CopyPixelData(0, 0, source, 3, 2, 1, 3, c.rotate, palette);
		for (size_t y = 0; y < c.expected.size(); y++)
			for (size_t x = 0; x < c.expected[y].size(); x++)
				EXPECT_EQ(At(bitmap, int(x), int(y))[0], c.expected[y][x]) << c.rotate << " " << x << "," << y;

		// The same placed at (0, 0) into a clip at (1, 1, 2, 2): only what
		// falls inside is drawn, from the right source pixels.
		FBitmap clipped;
		clipped.Allocate(4, 4);
		clipped.Clip = {1, 1, 2, 2};
		clipped.CopyPixelData(0, 0, source, 3, 2, 1, 3, c.rotate, palette);
		for (int y = 0; y < 4; y++)
			for (int x = 0; x < 4; x++)
			{
				const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3 && size_t(y) < c.expected.size() &&
				                    size_t(x) < c.expected[y].size();
				EXPECT_EQ(At(clipped, x, y)[0], inside ? c.expected[y][x] : 0) << c.rotate << " " << x << "," << y;
			}
	}
	// Wholly outside writes nothing.
	FBitmap bitmap;
	bitmap.Allocate(4, 4);
	bitmap.Clip = {1, 1, 2, 2};
	// Each copy lands wholly outside the clip (right of it, left of it, or below it), so nothing
	// must be written.
	bitmap.CopyPixelData(3, 0, source, 3, 2, 1, 3, 0, palette);
	bitmap.CopyPixelData(-3, 1, source, 3, 2, 1, 3, 0, palette);
	bitmap.CopyPixelDataRGB(0, 3, source, 2, 1, 3, 3, 0, CF_RGB);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(At(bitmap, x, y), (Pixel{0, 0, 0, 0})) << x << "," << y;
}

TEST(Bitmap, EveryCopierIsFilled)
{
	// Each blend operation needs a paletted copier and a row copier for every source format.
	for (int op = 0; op < BLEND_NumOps; op++)
	{
		EXPECT_NE(PalettedCopiers[op], nullptr);
		for (int f = 0; f < CF_NumFormats; f++)
			EXPECT_NE(RowCopiers[op][f], nullptr) << op << " " << f;
	}
}
