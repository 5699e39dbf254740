/*
 * Tests GPfx, the global pixel format: SetFormat turns a depth and three channel masks into
 * per-channel shifts and flags and picks a SetPalette routine, which fills GPfxPal's 16- or 32-bit
 * table from a 256-entry palette. Convert then writes an 8-bit source into a target of that
 * format, stepping through the source in 16.16 fixed point, and PfxConvertFrame splits a whole
 * frame into row bands when MediaImports.PfxRunBands is set. This state is global and shared, so
 * each case calls SetFormat and then SetPalette before converting.
 */
#include "video/v_pfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/mediaimports.h"

namespace
{

// PalEntry's braces take blue first, so this helper takes red, green and blue in that order and
// sets alpha to 255.
PalEntry Rgb(uint8_t r, uint8_t g, uint8_t b)
{
	return PalEntry{b, g, r, 255};
}

// Palette index 1 red, 2 green, 3 blue, 4 white; the rest a ramp.
std::vector<PalEntry> TestPalette()
{
	std::vector<PalEntry> pal(256);
	for (int i = 0; i < 256; i++)
		pal[i] = Rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
	pal[1] = Rgb(255, 0, 0);
	pal[2] = Rgb(0, 255, 0);
	pal[3] = Rgb(0, 0, 255);
	pal[4] = Rgb(255, 255, 255);
	return pal;
}

} // namespace

TEST(PixelFormat, ShiftsOfTheChannelMasks)
{
	struct Case
	{
		uint32_t mask;
		int shift;
		bool left;
	};
	// Each shift puts an 8-bit channel's top bit on the mask's top bit: 0x7C00 tops out at bit 14,
	// so it shifts left by 7; 0x1F tops out at bit 4, so it shifts right by 3; an empty mask gives
	// 0.
	const Case cases[] = {
		{0x7C00, 7, true}, {0x03E0, 2, true}, {0xFF00, 8, true}, {0xFF, 0, true},
		{0x1F, 3, false}, {0x3F, 2, false}, {0, 0, false},
	};
	for (const Case &c : cases)
	{
		// The mask under test as red; the others fixed.
		GPfx.SetFormat(32, c.mask, 0xFF00, 0xFF);
		EXPECT_EQ(GPfx.RedShift, c.shift) << std::hex << c.mask;
		EXPECT_EQ((GPfx.ShiftFlags & 1) != 0, c.left) << std::hex << c.mask;
	}
	// Red 0x1F shifts right by 3, green 0x07E0 left by 3 and blue 0xF800 left by 8, so only the
	// green and blue flags, 2 and 4, are set.
	GPfx.SetFormat(16, 0x1F, 0x07E0, 0xF800);
	EXPECT_EQ(GPfx.RedShift, 3);
	EXPECT_EQ(GPfx.GreenShift, 3);
	EXPECT_EQ(GPfx.BlueShift, 8);
	EXPECT_EQ(GPfx.ShiftFlags, 2 | 4);
}

TEST(PixelFormat, PaletteRoutinesByLayout)
{
	const std::vector<PalEntry> pal = TestPalette();
	struct Case
	{
		int bits;
		uint32_t r, g, b;
		uint32_t red, green, blue, white;
	};
	// Channels land in the top bits of each mask, so a 10-bit field receives 255 as 0x3FC; only
	// the layouts with red at 0xFF0000 also set the top byte to 0xFF.
	const Case cases[] = {
		{16, 0xF800, 0x07E0, 0x001F, 0xF800, 0x07E0, 0x001F, 0xFFFF},
		{16, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x03E0, 0x001F, 0x7FFF},
		{16, 0x001F, 0x07E0, 0xF800, 0x001F, 0x07E0, 0xF800, 0xFFFF},
		{16, 0x0F00, 0x00F0, 0x000F, 0x0F00, 0x00F0, 0x000F, 0x0FFF},
		{32, 0xFF0000, 0xFF00, 0xFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
		{32, 0xFF, 0xFF00, 0xFF0000, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF},
		{32, 0x3FF00000, 0xFFC00, 0x3FF, 0x3FC00000, 0xFF000, 0x3FC, 0x3FCFF3FC},
		{24, 0xFF0000, 0xFF00, 0xFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
		{24, 0xFF, 0xFF00, 0xFF0000, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF},
	};
	for (const Case &c : cases)
	{
		GPfx.SetFormat(c.bits, c.r, c.g, c.b);
		ASSERT_NE(GPfx.SetPalette, nullptr);
		GPfx.SetPalette(pal.data());
		// 16-bit layouts fill Pal16; 24- and 32-bit layouts both fill Pal32.
		const uint32_t got[4] = {
			c.bits == 16 ? GPfxPal.Pal16[1] : GPfxPal.Pal32[1], c.bits == 16 ? GPfxPal.Pal16[2] : GPfxPal.Pal32[2],
			c.bits == 16 ? GPfxPal.Pal16[3] : GPfxPal.Pal32[3], c.bits == 16 ? GPfxPal.Pal16[4] : GPfxPal.Pal32[4]};
		const uint32_t expected[4] = {c.red, c.green, c.blue, c.white};
		for (int k = 0; k < 4; k++)
			EXPECT_EQ(got[k], expected[k]) << c.bits << " " << std::hex << c.r << " entry " << k + 1;
	}
	// Both 8-bit modes, plain and negative, leave SetPalette null.
	GPfx.SetFormat(8, 0, 0, 0);
	EXPECT_EQ(GPfx.SetPalette, nullptr);
	GPfx.SetFormat(-8, 0, 0, 0);
	EXPECT_EQ(GPfx.SetPalette, nullptr);
}

TEST(PixelFormatDeathTest, UnsupportedLayoutsAreFatal)
{
	// At 24 bits only RGB or BGR masks are accepted, and 15 bits is refused outright; both exit
	// with code 255.
	EXPECT_EXIT(GPfx.SetFormat(24, 0x7C00, 0x3E0, 0x1F), ::testing::ExitedWithCode(255),
	    "24-bit displays are only supported if they are RGB or BGR");
	EXPECT_EXIT(GPfx.SetFormat(15, 0x7C00, 0x3E0, 0x1F), ::testing::ExitedWithCode(255), "Can't draw to 15-bit displays");
}

TEST(PixelFormat, ConversionsUnscaledAndScaled)
{
	const std::vector<PalEntry> pal = TestPalette();
	// Three rows of four, pitch 5.
	const uint8_t src[] = {1, 2, 3, 4, 99, 4, 3, 2, 1, 99, 9, 8, 7, 6, 99};

	GPfx.SetFormat(32, 0xFF0000, 0xFF00, 0xFF);
	GPfx.SetPalette(pal.data());
	uint32_t out32[3][6] = {};
	// Pitches are in bytes, 24 for six 32-bit pixels; a 65536 step reads one source pixel per
	// target pixel, and column 4, past the width, stays 0.
	GPfx.Convert(src, 5, out32, 24, 4, 3, 65536, 65536, 0, 0);
	for (int y = 0; y < 3; y++)
	{
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(out32[y][x], GPfxPal.Pal32[src[y * 5 + x]]) << x << "," << y;
		EXPECT_EQ(out32[y][4], 0u);
	}

	// Each source row twice, each column twice.
	uint32_t scaled[4][8] = {};
	// A 32768 step advances half a source pixel, so target column x reads source column x / 2.
	GPfx.Convert(src, 5, scaled, 32, 8, 4, 32768, 32768, 0, 0);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 8; x++)
			EXPECT_EQ(scaled[y][x], GPfxPal.Pal32[src[(y / 2) * 5 + x / 2]]) << x << "," << y;
	// Rows twice at full width.
	uint32_t tall[4][4] = {};
	GPfx.Convert(src, 5, tall, 16, 4, 4, 65536, 32768, 0, 0);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(tall[y][x], GPfxPal.Pal32[src[(y / 2) * 5 + x]]) << x << "," << y;

	GPfx.SetFormat(16, 0xF800, 0x07E0, 0x1F);
	GPfx.SetPalette(pal.data());
	uint16_t out16[3][4] = {};
	// Index 1 is pure red, which is 0xF800 in 5-6-5, and index 4 is white, which fills all 16
	// bits.
	GPfx.Convert(src, 5, out16, 8, 4, 3, 65536, 65536, 0, 0);
	EXPECT_EQ(out16[0][0], 0xF800);
	EXPECT_EQ(out16[1][0], 0xFFFF);
	EXPECT_EQ(out16[2][3], GPfxPal.Pal16[6]);

	GPfx.SetFormat(24, 0xFF, 0xFF00, 0xFF0000);
	GPfx.SetPalette(pal.data());
	uint8_t out24[2][12] = {};
	GPfx.Convert(src, 5, out24, 12, 4, 2, 65536, 65536, 0, 0);
	// Three bytes per pixel with red in the low byte: index 1 red is FF 00 00, and the third
	// pixel, index 3 blue, runs from byte 6 (00) to byte 8 (FF).
	EXPECT_EQ(out24[0][0], 0xFF);
	EXPECT_EQ(out24[0][1], 0);
	EXPECT_EQ(out24[0][2], 0);
	EXPECT_EQ(out24[0][6], 0);
	EXPECT_EQ(out24[0][8], 0xFF);
	EXPECT_EQ(out24[0][10], 0xFF);
	EXPECT_EQ(out24[1][0], 0xFF);
	EXPECT_EQ(out24[1][1], 0xFF);
	EXPECT_EQ(out24[1][2], 0xFF);
	uint8_t scaled24[2][6] = {};
	// Half steps across two pixels read source column 0 twice, so row 0 is red twice and row 1 is
	// white.
	GPfx.Convert(src, 5, scaled24, 6, 2, 2, 32768, 65536, 0, 0);
	EXPECT_EQ(scaled24[0][3], 0xFF);
	EXPECT_EQ(scaled24[0][4], 0);
	EXPECT_EQ(scaled24[1][0], 0xFF);
	EXPECT_EQ(scaled24[1][1], 0xFF);

	// An empty target is left alone.
	uint32_t untouched = 0x12345678;
	GPfx.SetFormat(32, 0xFF0000, 0xFF00, 0xFF);
	GPfx.Convert(src, 5, &untouched, 4, 0, 0, 65536, 65536, 0, 0);
	EXPECT_EQ(untouched, 0x12345678u);
}

TEST(PixelFormat, EightBitCopiesAndLookups)
{
	const uint8_t src[] = {1, 2, 3, 4};
	GPfx.SetFormat(-8, 0, 0, 0);
	uint8_t blocks[4][4] = {};
	// With depth -8 the source bytes are copied, and half steps turn each byte into a 2 by 2
	// block.
	GPfx.Convert(src, 2, blocks, 4, 4, 4, 32768, 32768, 0, 0);
	const uint8_t two[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
	EXPECT_EQ(memcmp(blocks, two, 16), 0);
	uint8_t big[4][4] = {};
	// Quarter steps reach only source position 0.75 by the fourth pixel, so every target pixel
	// reads source index 0.
	GPfx.Convert(src, 2, big, 4, 4, 4, 16384, 16384, 0, 0);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(big[y][x], 1);
	uint8_t plain[2][2] = {};
	GPfx.Convert(src, 2, plain, 2, 2, 2, 65536, 65536, 0, 0);
	EXPECT_EQ(memcmp(plain, src, 4), 0);

	// Depth 8 looks each byte up in Pal8, which is reversed here, so 1 becomes 254 and 4 becomes
	// 251.
	GPfx.SetFormat(8, 0, 0, 0);
	for (int i = 0; i < 256; i++)
		GPfxPal.Pal8[i] = uint8_t(255 - i);
	uint8_t looked[2][2] = {};
	GPfx.Convert(src, 2, looked, 2, 2, 2, 65536, 65536, 0, 0);
	EXPECT_EQ(looked[0][0], 254);
	EXPECT_EQ(looked[1][1], 251);
}

namespace
{

// A band runner that calls seven bands, last first: the frame must not
// depend on which band lands when.
int PfxTestBandCalls;
void PfxTestRunBandsBackwards(void (*band)(void *data, int index, int count), void *data)
{
	for (int i = 6; i >= 0; i--)
	{
		PfxTestBandCalls++;
		band(data, i, 7);
	}
}

} // namespace

// A whole frame converted in bands of rows gives the bytes of one call, at
// every depth and at a size that is split and at one that is not; without
// a band runner the frame is converted in one call.
TEST(PixelFormat, AFrameConvertedInBandsIsTheFrameConvertedWhole)
{
	const std::vector<PalEntry> pal = TestPalette();
	struct Case
	{
		int bits;
		uint32_t r, g, b;
		int bytes;
		int width, height;
		int calls;
	};
	// 403 rows do not divide by 7, so the bands cannot all hold the same number of rows.
	const Case cases[] = {
		{32, 0xFF0000, 0xFF00, 0xFF, 4, 701, 403, 7},
		{16, 0xF800, 0x07E0, 0x1F, 2, 701, 403, 7},
		{24, 0xFF0000, 0xFF00, 0xFF, 3, 640, 400, 7},
		{8, 0, 0, 0, 1, 640, 400, 7},
		// Below the size where the threads gain: one call, no band.
		{32, 0xFF0000, 0xFF00, 0xFF, 4, 320, 200, 0},
	};
	for (const Case &c : cases)
	{
		GPfx.SetFormat(c.bits, c.r, c.g, c.b);
		if (GPfx.SetPalette != nullptr)
			GPfx.SetPalette(pal.data());
		else
			for (int i = 0; i < 256; i++)
				GPfxPal.Pal8[i] = uint8_t(255 - i);
		// The pitches leave padding: at 701 pixels of 4 bytes the target pitch is (2804 + 11) / 4
		// * 4 = 2812, and that padding, preset to 0xEE, must come out the same both ways.
		const int srcPitch = c.width + 3, destPitch = (c.width * c.bytes + 11) / 4 * 4;
		std::vector<uint8_t> src(size_t(srcPitch) * c.height);
		for (size_t i = 0; i < src.size(); i++)
			src[i] = uint8_t(i * 131 + i / 977);
		std::vector<uint8_t> whole(size_t(destPitch) * c.height, 0xEE), banded(whole);
		GPfx.Convert(src.data(), srcPitch, whole.data(), destPitch, c.width, c.height, 65536, 65536, 0, 0);

		PfxTestBandCalls = 0;
		// The runner is installed only around this call and cleared afterwards, so the following
		// whole-frame call and the other tests run without bands.
		MediaImports.PfxRunBands = PfxTestRunBandsBackwards;
		PfxConvertFrame(src.data(), srcPitch, banded.data(), destPitch, c.width, c.height);
		MediaImports.PfxRunBands = nullptr;
		EXPECT_EQ(banded, whole) << c.bits << " bits, " << c.width << "x" << c.height;
		EXPECT_EQ(PfxTestBandCalls, c.calls) << c.bits << " bits, " << c.width << "x" << c.height;

		std::vector<uint8_t> alone(whole.size(), 0xEE);
		PfxConvertFrame(src.data(), srcPitch, alone.data(), destPitch, c.width, c.height);
		EXPECT_EQ(alone, whole) << c.bits << " bits without a band runner";
	}
}
