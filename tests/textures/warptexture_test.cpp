/*
 * Checks FWarpTexture against formulas recomputed here: the stretch multipliers chosen from the
 * source size, the pixels of warp kinds 1 and 2 traced through TexMan.SineTable, regeneration tied
 * to r_FrameTime, and how the warp forwards true-colour copies, redirects and unloading to its
 * source. Sources come from Coordinates, so each warped byte names the source pixel it was taken
 * from. TearDown puts r_FrameTime back to 0, since that frame time is shared by every warp.
 */
#include "textures/warptexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "swrenderer/scene/r_utility.h"
#include "textures_testing.h"

namespace
{

// A source whose pixel at (x, y) tells where it came from.
std::vector<uint8_t> Coordinates(int width, int height)
{
	// Pixels are column-major, x * height + y, and each value x * 16 + y stays unique while both
	// coordinates are below 16.
	std::vector<uint8_t> pixels(size_t(width * height));
	for (int x = 0; x < width; x++)
		for (int y = 0; y < height; y++)
			pixels[size_t(x * height + y)] = uint8_t(x * 16 + y);
	return pixels;
}

int Lookup(uint32_t phase)
{
	// The phase is quartered and wrapped to 0..2047 before it indexes the sine table.
	return TexMan.SineTable[(phase >> 2) & 2047];
}

int Mod(int v, int m)
{
	// A remainder that is never negative: Mod(-3, 8) is 5.
	return ((v % m) + m) % m;
}

class WarpTextureTest : public ::testing::Test
{
protected:
	void TearDown() override { r_FrameTime = 0; }

	FTestTexture *Source(int width, int height)
	{
		auto *tex = new FTestTexture("WATER", TEXUSE_Flat, width, height, Coordinates(width, height));
		tex->CalcBitSize();
		return tex;
	}
};

TEST_F(WarpTextureTest, MultipliersStretchSizesThatAreNotPowersOfTwo)
{
	// Sizes that are powers of two keep 128, while 96, 12 and 3 get 170, in width and height
	// alike.
	struct Case
	{
		int width, height, xm, ym;
	} cases[] = {{64, 64, 128, 128}, {96, 64, 170, 128}, {8, 12, 128, 170}, {1, 3, 128, 170}};
	for (const Case &c : cases)
	{
		FWarpTexture warp(Source(c.width, c.height), 1);
		EXPECT_EQ(warp.XMultiplier, c.xm) << c.width;
		EXPECT_EQ(warp.YMultiplier, c.ym) << c.height;
		EXPECT_EQ(warp.WarpKind, 1);
		EXPECT_EQ(warp.Width, c.width);
	}
}

TEST_F(WarpTextureTest, KindOneShiftsRowsThenColumns)
{
	const int w = 16, h = 8;
	FWarpTexture warp(Source(w, h), 1);
	r_FrameTime = 0;
	const uint8_t *pixels = warp.GetPixels();
	// At time 0 the rows move by the sine of their own phase only.
	for (int x = 0; x < w; x++)
	{
		// Each column first takes a vertical shift yt from the sine of XMultiplier * (x + 17),
		// shifted down 11 bits and wrapped to the height. The source row sy then gives the
		// horizontal shift xt from YMultiplier * sy.
		const int yt = Mod(Lookup(uint32_t(warp.XMultiplier * (x + 17))) >> 11, h);
		for (int y = 0; y < h; y++)
		{
			const int sy = (y + yt) % h;
			const int xt = Mod(Lookup(uint32_t(warp.YMultiplier * sy)) >> 11, w);
			EXPECT_EQ(pixels[x * h + y], uint8_t(((x + xt) % w) * 16 + sy)) << x << "," << y;
		}
	}
}

TEST_F(WarpTextureTest, KindTwoRipplesInOnePass)
{
	const int w = 8, h = 8;
	FWarpTexture warp(Source(w, h), 2);
	warp.SetSpeed(2.0f);
	r_FrameTime = 350;
	const uint8_t *pixels = warp.GetPixels();
	// Speed 2 at frame time 350 gives t = 350 * 2 * 40 / 28 = 1000.
	const uint32_t t = uint32_t(350.0 * 2 * 40 / 28);
	for (int x = 0; x < w; x++)
		for (int y = 0; y < h; y++)
		{
			const int a = Lookup(3 * t + 700 + 128 * y) >> 13, b = Lookup(4 * t + 128 * x + 1200) >> 13;
			const int c = Lookup(5 * t + 900 + 128 * y) >> 13, d = Lookup(4 * t + 128 * x + 300) >> 13;
			// Destination (x, y) reads source (sx, sy), each coordinate moved by the sum of two
			// sine lookups.
			const int sx = (x + 128 + c + d) % w, sy = (y + 128 + a + b) % h;
			EXPECT_EQ(pixels[x * h + y], uint8_t(sx * 16 + sy)) << x << "," << y;
		}
}

TEST_F(WarpTextureTest, RegeneratesOncePerFrameTime)
{
	FWarpTexture warp(Source(8, 8), 1);
	r_FrameTime = 1000;
	EXPECT_TRUE(warp.CheckModified());
	std::vector<uint8_t> first(warp.GetPixels(), warp.GetPixels() + 64);
	EXPECT_EQ(warp.GeneratedTime, 1000u);
	EXPECT_FALSE(warp.CheckModified());
	r_FrameTime = 1037;
	EXPECT_TRUE(warp.CheckModified());
	const FTexture::Span *spans;
	// Column 9 of an 8-wide texture wraps to column 1, whose pixels start 8 bytes in. Asking for
	// it regenerates the pixels at the new time.
	warp.GetColumn(9, &spans);
	EXPECT_EQ(warp.GeneratedTime, 1037u);
	EXPECT_EQ(spans[0].Length, 8);
	EXPECT_EQ(warp.GetColumn(9, nullptr), warp.GetPixels() + 8);
}

TEST_F(WarpTextureTest, SpeedChangesOnlyTheHorizontalWaveOfKindOne)
{
	const int w = 16, h = 16;
	std::vector<uint8_t> dest1(w * h), dest2(w * h), src = Coordinates(w, h);
	WarpBuffer(dest1.data(), src.data(), w, h, 128, 128, 5000, 1.0f, 1);
	WarpBuffer(dest2.data(), src.data(), w, h, 128, 128, 5000, 3.0f, 1);
	for (int x = 0; x < w; x++)
	{
		// The same column shift (source rows), different row shifts.
		for (int y = 0; y < h; y++)
			EXPECT_EQ(dest1[x * h + y] % 16, dest2[x * h + y] % 16);
	}
	EXPECT_NE(dest1, dest2);
}

TEST_F(WarpTextureTest, TrueColourCopyIsTheSourceAndRedirectsChooseTheWarp)
{
	FTestTexture *source = Source(8, 8);
	FWarpTexture warp(source, 2);
	EXPECT_EQ(warp.GetRedirect(true), &warp);
	EXPECT_EQ(warp.GetRedirect(false), source);
	EXPECT_EQ(warp.GetSourceTexture(), source);
	r_FrameTime = 4321;
	FBitmap fromwarp, fromsource;
	fromwarp.Allocate(8, 8);
	fromsource.Allocate(8, 8);
	warp.CopyTrueColorPixels(&fromwarp, 0, 0);
	source->CopyTrueColorPixels(&fromsource, 0, 0);
	// At time 4321 the true-colour copy ignores the warp, while the 8-bit pixels differ.
	EXPECT_EQ(memcmp(fromwarp.GetPixels(), fromsource.GetPixels(), size_t(fromwarp.GetPitch()) * 8), 0);
	EXPECT_NE(memcmp(warp.GetPixels(), source->GetPixels(), 64), 0);
	// Unloading the warp unloads its source once.
	warp.Unload();
	EXPECT_EQ(source->Unloads, 1);
}

} // namespace
