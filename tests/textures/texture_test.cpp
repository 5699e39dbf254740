/*
 * Tests FTexture's shared machinery through FTestTexture, whose pixels are given column by column.
 * It covers bit sizes, scaling and its rounding, span lists, block copies with rotation and
 * translation, buffer fills, true-colour copies and sky cap colours. It then checks
 * FTexture::CreateTexture's chain of format probes on lumps loaded through the TextureLumpTest
 * fixture. ScreenPalette swaps the global screen for a test frame buffer with a known palette
 * while it lives, so colour results can be worked out by hand.
 */
#include "textures/textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "support/test_framebuffer.h"
#include "textures/bitmap.h"
#include "textures_testing.h"
#include "video/v_video.h"

namespace
{

// Top and length of each span, the terminator included.
using Column = std::vector<std::pair<int, int>>;

// GetColumn points spans at the column's run list; the walk copies each run up to and including
// the zero-length terminator, so a column with no runs gives {{0, 0}}.
Column SpansOf(FTexture &tex, unsigned int column)
{
	const FTexture::Span *spans = nullptr;
	tex.GetColumn(column, &spans);
	Column result;
	for (;; spans++)
	{
		result.push_back({spans->Top, spans->Length});
		if (spans->Length == 0)
			return result;
	}
}

// A screen whose palette entry i is (i, 2i, 3i) with alpha 0.
class ScreenPalette
{
public:
	ScreenPalette()
	{
		for (int i = 0; i < 256; i++)
			Screen.Palette[i] = {uint8_t(3 * i), uint8_t(2 * i), uint8_t(i), 0};
		// The old screen is kept so the destructor can put it back; a test must keep this object
		// alive until its last colour read.
		Saved = screen;
		screen = &Screen;
	}
	~ScreenPalette() { screen = Saved; }

	TestFrameBuffer Screen;

private:
	DFrameBuffer *Saved;
};

} // namespace

TEST(FTexture, CalcBitSizeRoundsWidthDownAndHeightUp)
{
	struct Case
	{
		// Width bits round down to a power of two and height bits round up, so 100 gives 6 bits
		// (64) across but 7 bits (128) down, and 2049 needs 12. The mask is the rounded width less
		// one, and widths 0 and 1 both give 0.
		int width, height, widthbits, widthmask, heightbits;
	} cases[] = {
		{100, 100, 6, 63, 7},
		{64, 64, 6, 63, 6},
		{1, 1, 0, 0, 0},
		{0, 0, 0, 0, 0},
		{320, 200, 8, 255, 8},
		{2048, 2049, 11, 2047, 12},
	};
	for (const Case &c : cases)
	{
		FTestTexture tex("T", TEXUSE_Any, c.width, c.height);
		EXPECT_EQ(tex.WidthBits, c.widthbits) << c.width;
		EXPECT_EQ(tex.WidthMask, c.widthmask) << c.width;
		EXPECT_EQ(tex.HeightBits, c.heightbits) << c.height;
	}
}

TEST(FTexture, DummyTextureIsA64SquareWithoutPixels)
{
	FDummyTexture dummy;
	EXPECT_TRUE(dummy.Name.IsEmpty());
	EXPECT_EQ(dummy.SourceLump, -1);
	EXPECT_EQ(dummy.UseType, TEXUSE_Null);
	EXPECT_EQ(dummy.Width, 64);
	EXPECT_EQ(dummy.Height, 64);
	EXPECT_EQ(dummy.WidthBits, 6);
	EXPECT_EQ(dummy.HeightBits, 6);
	EXPECT_EQ(dummy.WidthMask, 63);
	EXPECT_EQ(dummy.GetPixels(), nullptr);
	EXPECT_EQ(dummy.GetColumn(3, nullptr), nullptr);
	// SetSize recomputes the bit sizes under the same rule: 100 x 100 gives 6 across and 7 down.
	dummy.SetSize(100, 100);
	EXPECT_EQ(dummy.WidthBits, 6);
	EXPECT_EQ(dummy.HeightBits, 7);
}

TEST(FTexture, ConstructorDefaultsAndUpperCasedName)
{
	// The name is upper-cased on construction. The defaults are unit scale, masked, no rotations
	// and no ID, and GetRedirect returns the texture itself.
	FTestTexture tex("wall01", TEXUSE_Wall);
	EXPECT_EQ(tex.Name, FString("WALL01"));
	EXPECT_EQ(tex.ScaleX, 1.0);
	EXPECT_EQ(tex.ScaleY, 1.0);
	EXPECT_TRUE(tex.Masked);
	EXPECT_FALSE(tex.KeepColorZero);
	EXPECT_EQ(tex.Rotations, FTexture::NoRotations);
	EXPECT_EQ(tex.Id.GetIndex(), -1);
	EXPECT_EQ(tex.GetRedirect(true), &tex);
	EXPECT_EQ(tex.GetFormat(), TEXFMT_Paletted);
	tex.SetFrontSkyLayer();
	EXPECT_TRUE(tex.KeepColorZero);
}

TEST(FTexture, SetScaledSizeAddsAStepWhenTruncationLosesAPixel)
{
	FTestTexture tex("T", TEXUSE_Any, 10, 10);
	// A scale of 10 / 3 alone can make 10 / scale truncate to 2 instead of 3, so one 1/65536 step
	// is added. The sizes 5 and 20 divide 10 exactly and get no step.
	tex.SetScaledSize(3, 3);
	EXPECT_DOUBLE_EQ(tex.ScaleX, 10. / 3 + 1 / 65536.);
	EXPECT_DOUBLE_EQ(tex.ScaleY, 10. / 3 + 1 / 65536.);
	tex.SetScaledSize(5, 20);
	EXPECT_EQ(tex.ScaleX, 2.0);
	EXPECT_EQ(tex.ScaleY, 0.5);
}

TEST(FTexture, SetScaledSizeKeepsTheScaleOfAnAxisNotAboveZero)
{
	FTestTexture tex("T", TEXUSE_Any, 10, 10);
	tex.ScaleX = 2;
	tex.ScaleY = 4;
	// A size of zero or below leaves that axis alone, so 0 and -5 keep 2 and 4; the later 5 sets
	// ScaleY to 10 / 5 = 2.
	tex.SetScaledSize(0, -5);
	EXPECT_EQ(tex.ScaleX, 2.0);
	EXPECT_EQ(tex.ScaleY, 4.0);
	tex.SetScaledSize(0, 5);
	EXPECT_EQ(tex.ScaleX, 2.0);
	EXPECT_EQ(tex.ScaleY, 2.0);
}

TEST(FTexture, ScaledSizesAndOffsetsRoundHalfUp)
{
	FTestTexture wide("T", TEXUSE_Any, 64, 5);
	wide.ScaleX = wide.ScaleY = 2;
	wide.OffsetX = -3;
	wide.OffsetY = 3;
	// Height 5 / 2 = 2.5 rounds up to 3, the left offset -3 / 2 = -1.5 rounds up to -1, and the
	// top offset 1.5 rounds to 2; the double forms are not rounded.
	EXPECT_EQ(wide.GetScaledWidth(), 32);
	EXPECT_EQ(wide.GetScaledHeight(), 3);
	EXPECT_EQ(wide.GetScaledLeftOffset(), -1);
	EXPECT_EQ(wide.GetScaledTopOffset(), 2);
	EXPECT_EQ(wide.GetScaledWidthDouble(), 32.0);
	EXPECT_EQ(wide.GetScaledHeightDouble(), 2.5);
}

TEST(FTexture, UnmaskedSpansShareOneRunPerColumn)
{
	FTestTexture tex("T", TEXUSE_Any, 3, 5, std::vector<uint8_t>(15, 0));
	tex.Masked = false;
	// With Masked off, every column gets one run of the full height, so all three pointers share a
	// single span list.
	FTexture::Span **spans = tex.CreateSpans(tex.Pixels.data());
	EXPECT_EQ(spans[0], spans[1]);
	EXPECT_EQ(spans[1], spans[2]);
	EXPECT_EQ(spans[0][0].Top, 0);
	EXPECT_EQ(spans[0][0].Length, 5);
	EXPECT_EQ(spans[0][1].Length, 0);
	// The spans follow the pointers in the same allocation.
	EXPECT_EQ(reinterpret_cast<uint8_t *>(spans[0]), reinterpret_cast<uint8_t *>(spans + 3));
	// FreeSpans takes the pointer array that CreateSpans returned, which holds the spans in the
	// same allocation.
	FTexture::FreeSpans(spans);
}

TEST(FTexture, MaskedSpansAreTheRunsOfNonZeroPixels)
{
	FTestTexture tex("T", TEXUSE_Any, 3, 5, {0, 7, 7, 0, 7, /**/ 0, 0, 0, 0, 0, /**/ 1, 2, 3, 4, 5});
	// Column 0 is 0, 7, 7, 0, 7: a run of 2 from row 1 and a run of 1 at row 4. Column 2 has no
	// zero, so it is one run of 5.
	EXPECT_EQ(SpansOf(tex, 0), (Column{{1, 2}, {4, 1}, {0, 0}}));
	EXPECT_EQ(SpansOf(tex, 1), (Column{{0, 0}}));
	EXPECT_EQ(SpansOf(tex, 2), (Column{{0, 5}, {0, 0}}));
	// Wrapping: column 4 of a 3-wide texture is column 1.
	EXPECT_EQ(SpansOf(tex, 4), (Column{{0, 0}}));
}

TEST(FTexture, SpansOfAnEmptyTextureAreAnEmptyAllocation)
{
	FTestTexture tex("T", TEXUSE_Any, 0, 5);
	// A zero width still yields a non-null allocation that FreeSpans accepts.
	FTexture::Span **spans = tex.CreateSpans(nullptr);
	EXPECT_NE(spans, nullptr);
	FTexture::FreeSpans(spans);
}

TEST(FTexture, CopyToBlockSkipsZeroSourcePixelsAndTranslates)
{
	// 2 x 2: column 0 holds 0, 5; column 1 holds 6, 7.
	FTestTexture tex("T", TEXUSE_Any, 2, 2, {0, 5, 6, 7});
	uint8_t translation[256];
	for (int i = 0; i < 256; i++)
		translation[i] = uint8_t(i + 100);
	// Every index is shifted up by 100, except 6, which maps to 0.
	translation[6] = 0;

	struct Case
	{
		const uint8_t *translation;
		std::vector<uint8_t> expected;
	} cases[] = {
		{nullptr, {9, 9, 9, /**/ 9, 9, 5, /**/ 9, 6, 7}},
		{translation, {9, 9, 9, /**/ 9, 9, 105, /**/ 9, 0, 107}},
	};
	for (const Case &c : cases)
	{
		std::vector<uint8_t> block(9, 9);
		// The texture goes at (1, 1) in a 3 x 3 block stored column by column. The zero source
		// pixel leaves 9 in place, but 6 translated to 0 is still written, so skipping goes by the
		// source index, not the translated one.
		tex.CopyToBlock(block.data(), 3, 3, 1, 1, 0, c.translation);
		EXPECT_EQ(block, c.expected);
	}
}

TEST(FTexture, CopyToBlockRotatesAndClips)
{
	// 2 wide, 3 high: column 0 is 1, 2, 3; column 1 is 4, 5, 6.
	FTestTexture tex("T", TEXUSE_Any, 2, 3, {1, 2, 3, 4, 5, 6});
	struct Case
	{
		// Rotate codes seen here: 0 plain, 2 half turn, 4 mirror across, 7 transpose. At (-1, -1),
		// only source column 1 from row 1 onward lands inside, giving 5, 6.
		int x, y, rotate;
		std::vector<uint8_t> expected; // a 3 x 3 block, column by column
	} cases[] = {
		// Plain, clipped at the left and the top.
		{-1, -1, 0, {5, 6, 0, 0, 0, 0, 0, 0, 0}},
		// Mirror: column 0 becomes the old column 1.
		{0, 0, 4, {4, 5, 6, 1, 2, 3, 0, 0, 0}},
		// Half turn.
		{0, 0, 2, {6, 5, 4, 3, 2, 1, 0, 0, 0}},
		// Transpose (code 7): rows become columns.
		{0, 0, 7, {1, 4, 0, 2, 5, 0, 3, 6, 0}},
	};
	for (const Case &c : cases)
	{
		std::vector<uint8_t> block(9, 0);
		tex.CopyToBlock(block.data(), 3, 3, c.x, c.y, c.rotate);
		EXPECT_EQ(block, c.expected) << c.rotate << " at " << c.x;
	}
}

TEST(FTexture, FlipSquareBlockTransposesOnlySquares)
{
	uint8_t block[4] = {1, 2, 3, 4};
	// A 2 x 2 block swaps its off-diagonal pixels, and the 2 x 1 call after it leaves the block
	// unchanged.
	FTexture::FlipSquareBlock(block, 2, 2);
	EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{1, 3, 2, 4}));
	FTexture::FlipSquareBlock(block, 2, 1);
	EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{1, 3, 2, 4}));

	uint8_t remap[256];
	for (int i = 0; i < 256; i++)
		remap[i] = uint8_t(i * 2);
	uint8_t square[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	// The remap variant transposes and maps in one pass: 1..9 transposed reads 1, 4, 7, 2, 5, 8,
	// 3, 6, 9, and each is then doubled. A 0 x 0 block touches nothing.
	FTexture::FlipSquareBlockRemap(square, 3, 3, remap);
	EXPECT_EQ(std::vector<uint8_t>(square, square + 9), (std::vector<uint8_t>{2, 8, 14, 4, 10, 16, 6, 12, 18}));
	FTexture::FlipSquareBlockRemap(square, 0, 0, remap);
	EXPECT_EQ(square[0], 2);
}

TEST(FTexture, FlipNonSquareBlockTurnsRowsIntoColumns)
{
	// Three rows of two pixels with a pitch of 4.
	const uint8_t src[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
	uint8_t dst[6] = {};
	// The arguments are width 2, height 3 and source pitch 4. Each source row of two becomes one
	// column of dst, and the two padding bytes per row are skipped.
	FTexture::FlipNonSquareBlock(dst, src, 2, 3, 4);
	EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
	uint8_t remap[256];
	for (int i = 0; i < 256; i++)
		remap[i] = uint8_t(i + 10);
	FTexture::FlipNonSquareBlockRemap(dst, src, 2, 3, 4, remap);
	EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), (std::vector<uint8_t>{11, 13, 15, 12, 14, 16}));
}

TEST(FTexture, FillBufferWritesRowsAndLeavesTheRestOfEachRow)
{
	FTestTexture tex("T", TEXUSE_Any, 2, 3, {1, 2, 3, 4, 5, 6});
	std::vector<uint8_t> buffer(12, 0xEE);
	// Pixels are stored column by column, but the buffer is filled row by row with a pitch of 4,
	// so row 0 gets 1 and 4; bytes past the width keep 0xEE.
	tex.FillBuffer(buffer.data(), 4, 3, TEXFMT_Paletted);
	EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 4, 0xEE, 0xEE, 2, 5, 0xEE, 0xEE, 3, 6, 0xEE, 0xEE}));

	FTestTexture empty("E", TEXUSE_Any, 2, 3);
	std::vector<uint8_t> untouched(12, 0xEE);
	// A texture built without pixels leaves the buffer as it was.
	empty.FillBuffer(untouched.data(), 4, 3, TEXFMT_Gray);
	EXPECT_EQ(untouched, std::vector<uint8_t>(12, 0xEE));
}

TEST(FTexture, FillBufferInTrueColourOverwritesThroughTheScreenPalette)
{
	ScreenPalette palette;
	FTestTexture tex("T", TEXUSE_Any, 2, 1, {0, 10});
	std::vector<uint8_t> buffer(16, 0xEE);
	// In RGB each pixel takes 4 bytes, so a pitch of 8 holds one row of 2 pixels. Row 1 of the 2
	// requested has no texture row and stays 0xEE.
	tex.FillBuffer(buffer.data(), 8, 2, TEXFMT_RGB);
	// Index 10 is red 10, green 20, blue 30, opaque; row 1 lies outside.
	EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 4, buffer.begin() + 8), (std::vector<uint8_t>{30, 20, 10, 255}));
	EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 8, buffer.end()), std::vector<uint8_t>(8, 0xEE));
}

TEST(FTexture, FillBufferRejectsOtherFormats)
{
	FTestTexture tex("T", TEXUSE_Any, 1, 1, {1});
	uint8_t buffer[4];
	try
	{
		// Format 5 is not among those FillBuffer handles, so it raises CRecoverableError with the
		// number in the message.
		tex.FillBuffer(buffer, 4, 1, FTextureFormat(5));
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "FTexture::FillBuffer: Unsupported format 5");
	}
}

TEST(FTexture, TrueColourCopyMakesEntriesOpaqueOnlyDuringTheCall)
{
	ScreenPalette palette;
	FTestTexture tex("T", TEXUSE_Any, 2, 1, {0, 200});
	FBitmap bitmap;
	ASSERT_TRUE(bitmap.Allocate(2, 1));
	// The call returns 0 and writes alpha 255 for index 200, though the palette holds alpha 0. The
	// loop after it checks that all 256 entries are back at alpha 0.
	EXPECT_EQ(tex.CopyTrueColorPixels(&bitmap, 0, 0), 0);
	const uint8_t *p = bitmap.GetPixels();
	// Index 0 stays transparent: the empty bitmap is untouched there.
	EXPECT_EQ(p[3], 0);
	EXPECT_EQ(p[4 + 2], 200);
	EXPECT_EQ(p[4 + 3], 255);
	for (int i = 0; i < 256; i++)
		EXPECT_EQ(palette.Screen.Palette[i].a, 0) << i;
}

TEST(FTexture, SkyCapColoursAverageTheTopAndBottomThirtyRows)
{
	ScreenPalette palette;
	// One column of 40 rows: 30 rows of index 10 over 10 rows of index 20,
	// and a second column all 12.
	std::vector<uint8_t> pixels(80, 12);
	for (int y = 0; y < 40; y++)
		pixels[y] = y < 30 ? 10 : 20;
	FTestTexture tall("T", TEXUSE_Any, 2, 40, pixels);
	// In the top 30 rows, column 0 gives 30 of index 10 and column 1 gives 30 of index 12. Red
	// averages (30 * 10 + 30 * 12) / 60 = 11, and green and blue follow at twice and three times
	// that.
	PalEntry top = tall.GetSkyCapColor(false);
	EXPECT_EQ(top.r, 11);
	EXPECT_EQ(top.g, 22);
	EXPECT_EQ(top.b, 33);
	EXPECT_EQ(top.a, 255);
	// Bottom 30 rows: 20 of index 10 and 10 of index 20 in column 0.
	PalEntry bottom = tall.GetSkyCapColor(true);
	EXPECT_EQ(bottom.r, (20 * 10 + 10 * 20 + 30 * 12) / 60);

	// Computed once: later palette changes do not show.
	palette.Screen.Palette[10] = {0, 0, 0, 0};
	EXPECT_EQ(tall.GetSkyCapColor(false).r, 11);

	// With only 4 rows, both caps use all of them: (30 + 30 + 40 + 40) / 4 = 35.
	FTestTexture small("S", TEXUSE_Any, 1, 4, {30, 30, 40, 40});
	EXPECT_EQ(small.GetSkyCapColor(true).r, small.GetSkyCapColor(false).r);
	EXPECT_EQ(small.GetSkyCapColor(true).r, 35);

	FTestTexture none("N", TEXUSE_Any);
	// A texture without size gives white with alpha 0.
	PalEntry white = none.GetSkyCapColor(false);
	EXPECT_EQ(white.r, 255);
	EXPECT_EQ(white.g, 255);
	EXPECT_EQ(white.b, 255);
	EXPECT_EQ(white.a, 0);
}

class CreateTextureTest : public TextureLumpTest
{
};

TEST_F(CreateTextureTest, ProbesGoInOrderAndTheWinnerTakesTheUseType)
{
	Bytes patch = EncodePatch(2, 2, 0, 0, {{{0, {1, 2}}}, {{0, {3, 4}}}});
	Bytes page(64000, 0);
	Load(WadBuilder()
			 .Lump("IMAGE", ImgyLump(1, 1, 0, 0, 0, {9}))
			 .Lump("PATCH", patch)
			 .Lump("EMPTY", Bytes(8, 0))
			 .Lump("PAGE", page)
			 .Lump("AUTOPAGE", Bytes(640, 1))
			 .Lump("FLAT", Bytes(4096, 1))
			 .Lump("PICTURE", PngBuilder(3, 5, 8, 0).Image(Bytes(15, 7)).Build())
			 .Lump("TARGA", TgaLump(TgaHeader(), {1, 2, 3})));

	// The use type decides which probes run, so one lump can give different textures, or none,
	// depending on the use type asked for.
	struct Case
	{
		const char *lump;
		int usetype;
		int width, height; // 0: no texture
	} cases[] = {
		{"IMAGE", TEXUSE_Flat, 1, 1},      // IMGY is tried before the flat
		{"PATCH", TEXUSE_Sprite, 2, 2},
		{"PATCH", TEXUSE_Flat, 64, 64},    // a flat accepts every lump
		{"EMPTY", TEXUSE_Wall, 1, 1},
		{"PAGE", TEXUSE_MiscPatch, 320, 200},
		{"PAGE", TEXUSE_Sprite, 0, 0},     // raw pages only for loose graphics
		{"AUTOPAGE", TEXUSE_MiscPatch, 320, 2},
		{"AUTOPAGE", TEXUSE_Wall, 0, 0},
		{"FLAT", TEXUSE_Wall, 0, 0},
		{"PICTURE", TEXUSE_Flat, 3, 5},    // image files come before flats
		{"TARGA", TEXUSE_Sprite, 1, 1},
	};
	for (const Case &c : cases)
	{
		auto tex = Create(Wads.CheckNumForName(c.lump), c.usetype);
		if (c.width == 0)
		{
			EXPECT_EQ(tex, nullptr) << c.lump << " " << c.usetype;
			continue;
		}
		ASSERT_NE(tex, nullptr) << c.lump << " " << c.usetype;
		EXPECT_EQ(tex->Width, c.width) << c.lump;
		EXPECT_EQ(tex->Height, c.height) << c.lump;
		EXPECT_EQ(tex->UseType, c.usetype) << c.lump;
		// A created texture takes the lump's name and the use type asked for.
		EXPECT_EQ(tex->Name, FString(c.lump));
	}
	// A lump number of -1 gives no texture at all.
	EXPECT_EQ(FTexture::CreateTexture(-1, TEXUSE_Any), nullptr);
}

// The probes share one read of a lump's first bytes; what they read past
// those comes from the lump itself, and nothing is read past its end.
TEST_F(CreateTextureTest, ProbesReadPastTheFirstBytesAndStopAtTheLumpsEnd)
{
	std::vector<std::vector<PatchPost>> columns;
	for (int x = 0; x < 40; x++)
		columns.push_back({{0, Bytes(30, uint8_t(x + 1))}});
	const Bytes bigpatch = EncodePatch(40, 30, 0, 0, columns);
	// With more than 512 bytes, the pixels read back from its later columns lie past the lump's
	// first bytes.
	ASSERT_GT(bigpatch.size(), 512u);
	Bytes png = PngBuilder(3, 5, 8, 0).Image(Bytes(15, 7)).Build();
	// The cut PNG keeps only the first 20 bytes of a valid image.
	const Bytes cutpng(png.begin(), png.begin() + 20);
	// A JPEG start whose first segment claims to run far past the lump.
	const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 0x00, 0x00};
	Load(WadBuilder()
			 .Lump("BIG", bigpatch)
			 .Lump("NOTHING", Bytes())
			 .Lump("THREE", Bytes{1, 2, 3})
			 .Lump("CUTPNG", cutpng)
			 .Lump("JPEG", jpeg)
			 .Lump("ZEROS127", Bytes(127, 0))
			 .Lump("ZEROS129", Bytes(129, 0)));

	auto big = Create(Wads.CheckNumForName("BIG"), TEXUSE_Sprite);
	ASSERT_NE(big, nullptr);
	EXPECT_EQ(big->Width, 40);
	EXPECT_EQ(big->Height, 30);
	for (int x : {0, 20, 39})
		EXPECT_EQ(PixelAt(*big, x, 29), Remapped(uint8_t(x + 1))) << x;

	// Each of these lumps is empty, cut off, lying about its length, or all zeros, and each gives
	// no texture.
	for (const char *name : {"NOTHING", "THREE", "CUTPNG", "JPEG", "ZEROS127", "ZEROS129"})
		EXPECT_EQ(Create(Wads.CheckNumForName(name), TEXUSE_MiscPatch), nullptr) << name;
}

TEST_F(CreateTextureTest, LargeFlatsAreScaledToTheFloorGrid)
{
	Load(WadBuilder()
			 .Lump("F128", Bytes(16384, 1))
			 .Lump("F256", Bytes(65536, 1))
			 .Lump("F64", Bytes(4096, 1))
			 .Lump("I128", ImgyLump(128, 128, 0, 0, 0, Bytes(128 * 128, 1)))
			 .Lump("I12864", ImgyLump(128, 64, 0, 0, 0, Bytes(128 * 64, 1))));
	// Flats of 128 and 256 get scales 2 and 4 plus world panning, so their scaled size is 64. An
	// IMGY lump is scaled only when square: 128 x 64 keeps scale 1.
	struct Case
	{
		const char *lump;
		double scale;
		bool worldpanning;
	} cases[] = {{"F128", 2.0, true}, {"F256", 4.0, true}, {"F64", 1.0, false},
		{"I128", 2.0, true}, {"I12864", 1.0, false}};
	for (const Case &c : cases)
	{
		auto tex = Create(Wads.CheckNumForName(c.lump), TEXUSE_Flat);
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(tex->ScaleX, c.scale) << c.lump;
		EXPECT_EQ(tex->ScaleY, c.scale) << c.lump;
		EXPECT_EQ(bool(tex->WorldPanning), c.worldpanning) << c.lump;
	}
}

TEST_F(CreateTextureTest, TheNamedFormSetsTheName)
{
	int lump = LoadOne("PATCH", EncodePatch(1, 1, 0, 0, {{{0, {1}}}}));
	// A given name is upper-cased, an empty name stays empty, and nullptr falls back to the lump's
	// name.
	std::unique_ptr<FTexture> named(FTexture::CreateTexture("lower", lump, TEXUSE_Any));
	EXPECT_EQ(named->Name, FString("LOWER"));
	std::unique_ptr<FTexture> empty(FTexture::CreateTexture("", lump, TEXUSE_Any));
	EXPECT_TRUE(empty->Name.IsEmpty());
	std::unique_ptr<FTexture> lumpname(FTexture::CreateTexture(nullptr, lump, TEXUSE_Any));
	EXPECT_EQ(lumpname->Name, FString("PATCH"));
}

TEST_F(CreateTextureTest, DestroyingALinkedTextureDetachesItFromItsLump)
{
	int lump = LoadOne("PATCH", EncodePatch(1, 1, 0, 0, {{{0, {1}}}}));
	FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_Any);
	Wads.SetLinkedTexture(lump, tex);
	delete tex;
	// Deleting the texture clears its link, so the lump no longer reports it.
	EXPECT_EQ(Wads.GetLinkedTexture(lump), nullptr);
}

TEST(FTexture, GrayMapPicksTheNearestGreys)
{
	PalEntry colors[256] = {};
	for (int i = 0; i < 256; i++)
		colors[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
	// Entry 100 is the only grey near 100; 101 is red.
	colors[101] = {0, 0, 255, 0};
	// ColorMatcher uses this palette only while InitGrayMap builds the table; afterwards it is
	// cleared.
	ColorMatcher.SetPalette(colors);
	FTexture::InitGrayMap();
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	EXPECT_EQ(FTexture::GrayMap[50], 50);
	// Entry 101 is red here, so grey 101 matches a neighbouring grey, 100 or 102, which are
	// equally near.
	EXPECT_EQ(FTexture::GrayMap[101] == 100 || FTexture::GrayMap[101] == 102, true);
}
