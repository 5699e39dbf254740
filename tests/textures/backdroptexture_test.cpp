/*
 * Checks the animated player backdrop texture: its fixed size and cosine table, the two 32 x 32
 * cloud patterns it samples, and how its pixels, column lookups and eight phase counters respond
 * to the global gametic. The fixture makes a fresh texture for each test and puts gametic back
 * afterwards, so a test may set the tic freely. Phases snapshots the counters, which lets a test
 * tell whether a request rendered a new picture, because each render moves them by fixed steps.
 */
#include "textures/backdroptexture.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/g_state.h"

namespace
{

class BackdropTest : public ::testing::Test
{
protected:
	// gametic is global, so without this restore one test's tic would leak into the next.
	~BackdropTest() override { gametic = SavedTic; }

	struct Phases
	{
		uint32_t values[8];
		// Bytewise comparison of all eight counters: snapshots are equal only if every counter
		// matches.
		bool operator==(const Phases &other) const { return memcmp(values, other.values, sizeof(values)) == 0; }
	};
	static Phases Of(const FBackdropTexture &b)
	{
		return {{b.RowPhase1, b.RowPhase2, b.ColumnPhase1, b.ColumnPhase2, b.Angle1, b.Angle2, b.Zoom1, b.Zoom2}};
	}

	std::unique_ptr<FBackdropTexture> backdrop{GetBackdropTexture()};
	// Initialised when the fixture is built, before the test body changes gametic.
	int SavedTic = gametic;
};

TEST_F(BackdropTest, SizeNameAndCosineTable)
{
	EXPECT_EQ(backdrop->Name, "PlayerBackdrop");
	EXPECT_EQ(backdrop->Width, 144);
	EXPECT_EQ(backdrop->Height, 160);
	EXPECT_EQ(backdrop->WidthBits, 8);
	EXPECT_EQ(backdrop->HeightBits, 8);
	EXPECT_EQ(backdrop->WidthMask, 255);
	EXPECT_EQ(backdrop->SourceLump, -1);
	// A 256-entry table scaled by 65536: index 64 is a quarter turn, 128 a half turn, and 255
	// mirrors 1.
	const struct
	{
		int index, value;
	} cosines[] = {{0, 65536}, {1, 65516}, {255, 65516}, {64, 0}, {192, 0}, {128, -65536}};
	for (const auto &c : cosines)
		EXPECT_EQ(backdrop->CosineTable[c.index], c.value) << c.index;
}

TEST_F(BackdropTest, PatternsHoldCloudValues)
{
	const uint8_t row1[] = {5, 9, 7, 10, 9, 15, 9, 7, 8, 10, 5, 3, 5, 7, 9, 8, 14, 8, 4, 7, 8, 9, 5, 7, 14, 7, 0, 7, 13,
		13, 9, 6};
	const uint8_t row2[] = {9, 9, 8, 8, 8, 8, 6, 6, 13, 13, 11, 21, 19, 21, 23, 18, 23, 24, 19, 19, 24, 17, 18, 12, 9,
		14, 8, 12, 12, 5, 8, 6};
	EXPECT_EQ(memcmp(FBackdropTexture::BackdropPattern1, row1, 32), 0);
	EXPECT_EQ(memcmp(FBackdropTexture::BackdropPattern2, row2, 32), 0);
	for (const uint8_t *pattern : {FBackdropTexture::BackdropPattern1, FBackdropTexture::BackdropPattern2})
	{
		int steps = 0;
		for (int i = 0; i < 32 * 32; i++)
		{
			EXPECT_LE(pattern[i], 31);
			// Each cell's right neighbour wraps within its own row, so for i = 31 it is cell 0,
			// not cell 32. Over 1024 cells the bounds below mean an average step of 2 to 5.
			steps += abs(pattern[i] - pattern[(i / 32) * 32 + (i + 1) % 32]);
		}
		// Cloud-like: neighbours a few steps apart on average.
		EXPECT_GE(steps, 2 * 1024);
		EXPECT_LE(steps, 5 * 1024);
	}
}

TEST_F(BackdropTest, TheFirstPicture)
{
	gametic = 5;
	// Pixels are stored column by column with 160 rows each, so index 72 * 160 + 80 is column 72,
	// row 80, the centre of the 144 x 160 picture.
	const uint8_t *pixels = backdrop->GetPixels();
	ASSERT_NE(pixels, nullptr);
	// The centre samples both patterns at cell 0: 5 + 9, and the plasma
	// there is -14.
	EXPECT_EQ(pixels[72 * 160 + 80], 128);
	for (int i = 0; i < 144 * 160; i++)
	{
		ASSERT_GE(pixels[i], 64) << i;
		ASSERT_LE(pixels[i], 254) << i;
	}
	EXPECT_EQ(backdrop->LastRenderTic, 5);
	// Each value is written as a base plus or minus the step one picture applies, the same steps
	// the later tests check for RowPhase1 and Zoom2.
	const Phases after = {{0x80000000u - 23860930u, 0x27D27D27u - 33803063u, 0x46666666u + 27261111u,
		0x00B60B60u - 7953683u, 0x40280000u, 0u - 0x680000u, 0x180000u, 0x20200000u}};
	EXPECT_TRUE(Of(*backdrop) == after);
}

TEST_F(BackdropTest, AtMostOnePicturePerTic)
{
	gametic = 10;
	backdrop->GetPixels();
	const Phases once = Of(*backdrop);
	// Same tic as the last render, so no new picture is reported and the further requests below
	// reuse it.
	EXPECT_FALSE(backdrop->CheckModified());
	backdrop->GetPixels();
	backdrop->GetColumn(7, nullptr);
	EXPECT_TRUE(Of(*backdrop) == once);

	// Many tics without a request still move the picture by one step.
	gametic = 500;
	EXPECT_TRUE(backdrop->CheckModified());
	backdrop->GetPixels();
	// Only one step is applied for the 490 skipped tics: RowPhase1 drops by 23860930 once and
	// Zoom2 rises by 0x200000 once.
	EXPECT_EQ(backdrop->RowPhase1, once.values[0] - 23860930u);
	EXPECT_EQ(backdrop->Zoom2, once.values[7] + 0x200000u);
}

TEST_F(BackdropTest, ColumnsPastTheWidthGiveTheLastColumn)
{
	gametic = 1;
	const FTexture::Span *spans = nullptr;
	const uint8_t *base = backdrop->GetPixels();
	EXPECT_EQ(backdrop->GetColumn(0, &spans), base);
	EXPECT_EQ(spans, FBackdropTexture::DummySpan);
	EXPECT_EQ(spans[0].Length, 160);
	EXPECT_EQ(spans[1].Length, 0);
	// Column 5 starts 5 * 160 = 800 bytes in and column 143 at 143 * 160 = 22880; column 1000 is
	// clamped to that last column.
	EXPECT_EQ(backdrop->GetColumn(5, nullptr), base + 800);
	EXPECT_EQ(backdrop->GetColumn(143, nullptr), base + 22880);
	EXPECT_EQ(backdrop->GetColumn(1000, nullptr), base + 22880);
}

TEST_F(BackdropTest, UnloadKeepsThePhasesAndARequestWithoutPixelsMakesAPicture)
{
	// The texture starts at tic 0: a first request then has no pixels but
	// the same tic.
	gametic = 0;
	// LastRenderTic equals gametic here, yet with no pixels yet the request must still render.
	ASSERT_NE(backdrop->GetColumn(3, nullptr), nullptr);
	const Phases first = Of(*backdrop);
	// Unload drops the pixels but keeps the counters and LastRenderTic, so the next GetPixels at
	// the same tic renders once more and advances one step.
	backdrop->Unload();
	EXPECT_TRUE(Of(*backdrop) == first);
	EXPECT_EQ(backdrop->LastRenderTic, 0);
	ASSERT_NE(backdrop->GetPixels(), nullptr);
	EXPECT_EQ(backdrop->RowPhase1, first.values[0] - 23860930u);
}

} // namespace
