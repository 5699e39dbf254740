/*
 * Tests the JPEG texture: its probe, which walks a lump's marker segments to the first frame
 * header to learn the size, and the decoding done when pixels are first asked for. Small helpers
 * build segments, frame headers and concatenations by hand, while EncodeJpeg makes real images.
 * Paletted and true-colour results are compared within 2 of the expected level. A failed decode
 * must leave the texture usable, keep what was decoded and report the error with the texture's
 * name.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "textures_testing.h"

namespace
{

using JPEGTextureTest = ImageTextureTest;
using JpegtexturePixel = std::array<int, 4>;

// A segment: the marker, then the length (which counts itself) and data.
Bytes Segment(uint8_t marker, const Bytes &data)
{
	// The length is big-endian and counts its own two bytes, so 9 bytes of data give 0x00, 0x0B.
	Bytes out = {0xFF, marker, uint8_t((data.size() + 2) >> 8), uint8_t(data.size() + 2)};
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

// A frame header: precision, height, width and one component.
Bytes Frame(uint8_t marker, int width, int height)
{
	// Nine bytes of frame data: precision 8, big-endian height and width, then component 1 with
	// sampling 0x11 and quantisation table 0.
	return Segment(marker, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
}

Bytes JpegtextureConcat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

const Bytes SOI = {0xFF, 0xD8};

// 16 x 8 grey: the left half 40, the right half 200 (flat 8 x 8 blocks
// survive compression at full quality).
Bytes GreySamples()
{
	Bytes samples;
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 16; x++)
			samples.push_back(x < 8 ? 40 : 200);
	return samples;
}

// Compression and colour conversion may move a level slightly, so values within 2 count as equal.
bool Near(int a, int b)
{
	return std::abs(a - b) <= 2;
}

} // namespace

TEST_F(JPEGTextureTest, ProbeWalksTheMarkersToTheFrame)
{
	struct Case
	{
		const char *what;
		Bytes lump;
		int width, height; // 0: refused
	};
	Bytes app0 = Segment(0xE0, TextBytes("JFIF0123456789"));
	Bytes dqt = Segment(0xDB, Bytes(130, 1));
	Bytes dht = Segment(0xC4, Bytes(20, 0));
	// The last two cases bound the pixels per lump byte. Each of those lumps is 2 + 13 = 15 bytes:
	// 8 × 960 = 7,680 pixels (512 per byte) is accepted, while 256 × 32 = 8,192 is not.
	const Case cases[] = {
		{"APP0, DQT, DHT, then baseline", JpegtextureConcat({SOI, app0, dqt, dht, Frame(0xC0, 320, 200)}), 320, 200},
		{"extended", JpegtextureConcat({SOI, Frame(0xC1, 7, 9)}), 7, 9},
		{"progressive", JpegtextureConcat({SOI, app0, Frame(0xC2, 64, 32)}), 64, 32},
		{"lossless walked past", JpegtextureConcat({SOI, Frame(0xC3, 5, 5), Frame(0xC0, 6, 7)}), 6, 7},
		{"arithmetic only", JpegtextureConcat({SOI, Frame(0xC9, 5, 5)}), 0, 0},
		{"not FF D8 FF", JpegtextureConcat({{0xFF, 0xD9}, Frame(0xC0, 4, 4)}), 0, 0},
		{"cut in a length", JpegtextureConcat({SOI, {0xFF, 0xE0, 0x00}}), 0, 0},
		{"segment past the end", JpegtextureConcat({SOI, {0xFF, 0xE0, 0x7F, 0xFF, 1, 2}}), 0, 0},
		{"next marker without FF", JpegtextureConcat({SOI, Segment(0xE0, {1, 2}), {0x00, 0xC0}}), 0, 0},
		{"frame length 4", JpegtextureConcat({SOI, {0xFF, 0xC0, 0, 4, 8, 0, 4, 0, 4}}), 0, 0},
		{"cut in the frame", JpegtextureConcat({SOI, {0xFF, 0xC0, 0, 11, 8, 0, 4}}), 0, 0},
		{"width 0", JpegtextureConcat({SOI, Frame(0xC0, 0, 4)}), 0, 0},
		{"a bare 65,535 x 65,535 frame", JpegtextureConcat({SOI, {0xFF, 0xC0, 0, 17, 8, 0xFF, 0xFF, 0xFF, 0xFF}}), 0, 0},
		{"more pixels than the lump can code", JpegtextureConcat({SOI, Frame(0xC0, 256, 32)}), 0, 0},
		{"as many pixels as the lump can code", JpegtextureConcat({SOI, Frame(0xC0, 8, 960)}), 8, 960},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		int lump = LoadOne("IMAGE", c.lump);
		PrintCapture capture;
		auto tex = Try(JPEGTexture_TryCreate, lump);
		// The probe prints nothing for any of these lumps, refused or not.
		EXPECT_EQ(capture.Text(), "");
		if (c.width == 0)
			EXPECT_EQ(tex, nullptr);
		else
		{
			ASSERT_NE(tex, nullptr);
			EXPECT_EQ(tex->Width, c.width);
			EXPECT_EQ(tex->Height, c.height);
			EXPECT_EQ(tex->UseType, TEXUSE_MiscPatch);
			EXPECT_FALSE(tex->Masked);
			EXPECT_EQ(tex->GetFormat(), TEXFMT_RGB);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(JPEGTextureTest, GreyImagesUseTheGrayMapAndCopyExactGrey)
{
	for (bool progressive : {false, true})
	{
		SCOPED_TRACE(progressive ? "progressive" : "baseline");
		auto tex = Try(JPEGTexture_TryCreate, LoadOne("IMAGE", EncodeJpeg(16, 8, 1, GreySamples(), progressive)));
		ASSERT_NE(tex, nullptr);
		// In the paletted pixels a grey level g shows as about 255 - g, so a level of 40 reads
		// near 215.
		EXPECT_TRUE(Near(255 - PixelAt(*tex, 3, 3), 40));
		EXPECT_TRUE(Near(255 - PixelAt(*tex, 12, 7), 200));
		int result = -1;
		std::vector<JpegtexturePixel> colors = TrueColor(*tex, &result);
		// TrueColor reports the copy's result through its pointer; each grey gives equal red,
		// green and blue with alpha 255.
		EXPECT_EQ(result, 0);
		EXPECT_TRUE(Near(colors[3][0], 40));
		EXPECT_EQ(colors[3][0], colors[3][1]);
		EXPECT_EQ(colors[3][1], colors[3][2]);
		EXPECT_EQ(colors[3][3], 255);
		// Spans are the whole column; a column equal to the width is column 0.
		const FTexture::Span *spans = nullptr;
		// Column 16 of a 16-wide image wraps to column 0, whose data begins the pixel buffer.
		EXPECT_EQ(tex->GetColumn(16, &spans), tex->GetPixels());
		EXPECT_EQ(spans[0].Length, 8);
		EXPECT_EQ(spans[1].Length, 0);
		TearDown();
		SetUp();
	}
}

TEST_F(JPEGTextureTest, RGBImagesGoThroughTheColourTable)
{
	Bytes samples;
	for (int i = 0; i < 64; i++)
		samples.insert(samples.end(), {200, 40, 40});
	auto tex = Try(JPEGTexture_TryCreate, LoadOne("IMAGE", EncodeJpeg(8, 8, 3, samples)));
	ASSERT_NE(tex, nullptr);
	JpegtexturePixel color = TrueColor(*tex)[9];
	EXPECT_TRUE(Near(color[0], 200) && Near(color[1], 40) && Near(color[2], 40));
	// The palette index is looked up from the colour cut to 6 bits per channel, for example 200 >>
	// 2 = 50 and 40 >> 2 = 10.
	EXPECT_EQ(PixelAt(*tex, 1, 1), Rgb256(color[0] >> 2, color[1] >> 2, color[2] >> 2));
}

TEST_F(JPEGTextureTest, CMYKWithoutKIsBlack)
{
	Bytes samples;
	for (int i = 0; i < 64; i++)
		samples.insert(samples.end(), {30, 90, 150, 0});
	auto tex = Try(JPEGTexture_TryCreate, LoadOne("IMAGE", EncodeJpeg(8, 8, 4, samples)));
	ASSERT_NE(tex, nullptr);
	// A K of 0 makes the pixel black whatever the other three channels hold.
	EXPECT_EQ(PixelAt(*tex, 2, 2), Rgb256(0, 0, 0));
	EXPECT_EQ(TrueColor(*tex)[0], (JpegtexturePixel{0, 0, 0, 255}));
}

TEST_F(JPEGTextureTest, ErrorsKeepTheDecodedRowsAndReport)
{
	// The whole header, then nothing: the library finds no image.
	Bytes jpeg = EncodeJpeg(16, 8, 1, GreySamples());
	// Creation succeeds because the probe reads only as far as the frame; the failure comes when
	// pixels are first asked for.
	Bytes headeronly = JpegtextureConcat({SOI, Frame(0xC0, 16, 8)});
	int lump = LoadOne("BROKEN", headeronly);
	auto tex = Try(JPEGTexture_TryCreate, lump);
	ASSERT_NE(tex, nullptr);
	{
		PrintCapture capture;
		// The failed decode leaves the paletted buffer at 0xBA and prints the error once, followed
		// by the texture's name.
		EXPECT_EQ(PixelAt(*tex, 0, 0), 0xBA);
		EXPECT_EQ(capture.Count("\034IJPEG failure: "), 1);
		EXPECT_EQ(capture.Count("\034I   in texture BROKEN\n"), 1);
	}
	{
		PrintCapture capture;
		FBitmap bitmap;
		bitmap.Allocate(16, 8);
		// The true-colour path prints its own line naming a JPEG texture, copies nothing and
		// returns 0.
		EXPECT_EQ(tex->CopyTrueColorPixels(&bitmap, 0, 0), 0);
		EXPECT_EQ(capture.Count("\034I   in JPEG texture BROKEN\n"), 1);
		for (int i = 0; i < 16 * 8 * 4; i++)
			ASSERT_EQ(bitmap.GetPixels()[i], 0);
	}
}

TEST_F(JPEGTextureTest, ALumpEndingInsideTheImageIsFedEndMarkers)
{
	// The first block row flat, the rest noise, so that the scan is most of
	// the file.
	Bytes samples(64 * 64, 90);
	for (size_t i = 64 * 8; i < samples.size(); i++)
		samples[i] = uint8_t(i * 7919 % 251);
	Bytes jpeg = EncodeJpeg(64, 64, 1, samples);
	// Keeping two thirds of the bytes cuts inside the scan, after the flat first block row has
	// been coded.
	jpeg.resize(jpeg.size() * 2 / 3);
	int lump = LoadOne("CUT", jpeg);
	auto tex = Try(JPEGTexture_TryCreate, lump);
	ASSERT_NE(tex, nullptr);
	PrintCapture capture;
	// The flat rows still decode to about 90 even though the failure is reported.
	EXPECT_TRUE(Near(255 - PixelAt(*tex, 0, 0), 90));
	EXPECT_NE(capture.Text().find("\034IJPEG failure: "), std::string::npos);
}

TEST_F(JPEGTextureTest, TheDecoderStopsAtItsMemoryLimit)
{
	// A real progressive image whose frame is made to claim 16,384 x 8,192,
	// with padding enough to pass the probe: its coefficients alone would
	// take 384 MiB.
	Bytes samples;
	for (int i = 0; i < 64; i++)
		samples.insert(samples.end(), {200, 40, 40});
	Bytes jpeg = EncodeJpeg(8, 8, 3, samples, true);
	size_t sof = 2;
	// Steps from segment to segment after SOI until the progressive frame marker C2, adding 2 for
	// the marker to the length, which counts itself.
	while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC2))
		sof += 2 + size_t(jpeg[sof + 2] << 8 | jpeg[sof + 3]);
	// Frame data begins at sof + 4 with the precision, so the height sits at 5 and 6 and the width
	// at 7 and 8: 0x2000 is 8,192 and 0x4000 is 16,384.
	jpeg[sof + 5] = 0x20, jpeg[sof + 6] = 0; // height
	jpeg[sof + 7] = 0x40, jpeg[sof + 8] = 0; // width
	Bytes lump = SOI;
	// Five comment segments of 65,000 bytes add about 325,000 bytes. At the 512 pixels per byte
	// the probe cases allow, that covers 16,384 × 8,192 = 134,217,728 pixels.
	for (int i = 0; i < 5; i++)
		lump = JpegtextureConcat({lump, Segment(0xFE, Bytes(65000, 0))});
	// The encoded image follows without its own SOI.
	lump = JpegtextureConcat({lump, Bytes(jpeg.begin() + 2, jpeg.end())});
	auto tex = Try(JPEGTexture_TryCreate, LoadOne("HUGE", lump));
	ASSERT_NE(tex, nullptr);
	ASSERT_EQ(tex->Width, 16384);

	PrintCapture capture;
	FBitmap bitmap;
	bitmap.Allocate(8, 8);
	// Creation passes, but decoding stops at the memory limit: the failure prints once, nothing is
	// copied and the result is 0.
	EXPECT_EQ(tex->CopyTrueColorPixels(&bitmap, 0, 0), 0);
	EXPECT_EQ(capture.Count("\034IJPEG failure: "), 1);
	EXPECT_EQ(capture.Count("\034I   in JPEG texture HUGE\n"), 1);
	for (int i = 0; i < 8 * 8 * 4; i++)
		ASSERT_EQ(bitmap.GetPixels()[i], 0);
}

TEST_F(JPEGTextureTest, OnlyPixelsInsideBothSizesAreStored)
{
	Bytes jpeg = EncodeJpeg(16, 8, 1, GreySamples());
	auto small = Try(JPEGTexture_TryCreate, LoadOne("IMAGE", jpeg));
	// Width and Height are changed after the probe, so the decoded image is stored into a texture
	// of another size.
	small->Width = 10;
	small->Height = 4;
	// Only the overlap of both sizes is written; (9, 3) lies in the right half of the 16 × 8
	// image.
	EXPECT_TRUE(Near(255 - PixelAt(*small, 9, 3), 200));
	TearDown();
	SetUp();
	auto large = Try(JPEGTexture_TryCreate, LoadOne("IMAGE", jpeg));
	large->Width = 20;
	large->Height = 12;
	EXPECT_TRUE(Near(255 - PixelAt(*large, 15, 7), 200));
	// Pixels outside the decoded 16 × 8 keep the fill value 0xBA, both to the right of it and
	// below it.
	EXPECT_EQ(PixelAt(*large, 17, 2), 0xBA);
	EXPECT_EQ(PixelAt(*large, 2, 10), 0xBA);
}
