// Screen wipes on the canvas: which wipe a request starts, how each mixes
// the old and the new picture, and when each is over.

#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/colormatcher.h"
#include "core/m_random.h"
#include "platform/display/f_wipe.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "video/v_palette.h"

namespace
{

constexpr uint8_t Old = 10;
constexpr uint8_t New = 250;

class WipeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		GPalette.SetPalette(GreyPalette().data());
		ColorMatcher.SetPalette(GPalette.Colors);
		V_BuildTransTables(GPalette.Colors);
	}
	void TearDown() override
	{
		wipe_Cleanup();
		DropScreen();
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	static void DropScreen()
	{
		if (screen != nullptr)
		{
			screen->Unlock();
			screen->Destroy();
			screen = nullptr;
		}
	}

	void MakeScreen(int width, int height)
	{
		DropScreen();
		screen = new TestFrameBuffer(width, height);
		screen->Lock(true);
	}

	static void Fill(uint8_t index)
	{
		for (int y = 0; y < screen->GetHeight(); y++)
			for (int x = 0; x < screen->GetWidth(); x++)
				screen->GetBuffer()[y * screen->GetPitch() + x] = index;
	}

	static uint8_t At(int x, int y) { return screen->GetBuffer()[y * screen->GetPitch() + x]; }

	// Old picture captured, new picture drawn and captured, as the frame
	// display does it.
	static bool Start(int type)
	{
		Fill(Old);
		if (!wipe_StartScreen(type))
			return false;
		Fill(New);
		wipe_EndScreen();
		return true;
	}

	// Rows from the top showing the new picture in column x.
	static int NewRows(int x)
	{
		int y = 0;
		while (y < screen->GetHeight() && At(x, y) == New)
			y++;
		return y;
	}
};

} // namespace

TEST_F(WipeTest, NoTypeStartsNoWipe)
{
	MakeScreen(320, 200);
	for (int type : {0, -1})
	{
		EXPECT_FALSE(Start(type));
		EXPECT_TRUE(wipe_ScreenWipe(1)) << "the step reports completion at once";
		EXPECT_EQ(At(5, 5), Old) << "nothing is drawn";
	}
}

TEST_F(WipeTest, ACrossfadeFinishesOnItsThirtyThirdStep)
{
	MakeScreen(320, 200);
	ASSERT_TRUE(Start(7)) << "types above the last run the last, the crossfade";
	EXPECT_EQ(At(0, 0), Old) << "the end capture puts the old picture back";
	for (int step = 1; step <= 32; step++)
	{
		ASSERT_FALSE(wipe_ScreenWipe(1)) << step;
		if (step == 16)
		{
			EXPECT_NEAR(At(100, 100), (Old + New) / 2, 6) << "half way, half of each";
		}
	}
	EXPECT_GT(At(100, 100), 230) << "at level 64 the new picture all but shows";
	EXPECT_TRUE(wipe_ScreenWipe(1));
	EXPECT_EQ(At(100, 100), New);
	EXPECT_EQ(At(319, 199), New);
}

TEST_F(WipeTest, TheMeltMovesWholeUnitsPerColumn)
{
	for (int width : {320, 640})
	{
		SCOPED_TRACE(width);
		MakeScreen(width, 200);
		M_Random.Init(1234);
		ASSERT_TRUE(Start(1));
		int units = width / 320; // 16-bit units per melt column
		int steps = 0;
		bool done = false;
		while (!done && steps < 1000)
		{
			done = wipe_ScreenWipe(1);
			steps++;
			for (int column = 0; column < 160; column++)
			{
				int x = column * 2 * units;
				for (int k = 1; k < 2 * units; k++)
					ASSERT_EQ(NewRows(x + k), NewRows(x)) << "pixel " << x + k << " at step " << steps;
				// Below the new part the old picture is shown shifted down.
				ASSERT_EQ(At(x, 199), NewRows(x) == 200 ? New : Old);
			}
		}
		EXPECT_TRUE(done);
		EXPECT_LT(steps, 60);
		for (int x = 0; x < width; x += 7)
			EXPECT_EQ(NewRows(x), 200) << x;
		wipe_Cleanup();
	}
}

TEST_F(WipeTest, AFixedSeedGivesAFixedMelt)
{
	MakeScreen(320, 200);
	auto melt = [](uint32_t seed) {
		M_Random.Init(seed);
		Start(1);
		wipe_ScreenWipe(3);
		std::vector<int> rows;
		for (int x = 0; x < 320; x += 2)
			rows.push_back(NewRows(x));
		wipe_Cleanup();
		return rows;
	};
	std::vector<int> first = melt(99);
	EXPECT_EQ(melt(99), first);
	EXPECT_NE(melt(100), first);
	// Neighbouring columns start at most one tic apart.
	for (size_t i = 1; i < first.size(); i++)
		EXPECT_LE(std::abs(first[i] - first[i - 1]), 10) << i;
}

TEST_F(WipeTest, AnOddWidthLeavesTheLastColumnOutOfTheMelt)
{
	MakeScreen(321, 200);
	ASSERT_TRUE(Start(1));
	for (int y = 0; y < 200; y++)
		ASSERT_EQ(At(320, y), New) << "the new frame stays in the last column";
	EXPECT_EQ(At(319, 100), Old);
	while (!wipe_ScreenWipe(1))
		for (int y = 0; y < 200; y++)
			ASSERT_EQ(At(320, y), New);
}

TEST_F(WipeTest, ABurnEndsWithinFortyOneTics)
{
	MakeScreen(320, 200);
	ASSERT_TRUE(Start(2));
	int steps = 0;
	bool done = false;
	while (!done && steps < 100)
	{
		done = wipe_ScreenWipe(1);
		steps++;
		if (steps == 1)
		{
			EXPECT_EQ(At(160, 0), Old) << "the fire starts at the bottom";
		}
	}
	EXPECT_TRUE(done);
	EXPECT_LE(steps, 41);
	int shown = 0;
	for (int x = 0; x < 320; x++)
		shown += At(x, 199) != Old;
	EXPECT_GT(shown, 0) << "the bottom has burnt through";
}

TEST_F(WipeTest, AModeChangeBetweenTheCapturesShowsTheNewPictureAtOnce)
{
	MakeScreen(320, 200);
	Fill(Old);
	ASSERT_TRUE(wipe_StartScreen(3));
	MakeScreen(640, 400);
	Fill(New);
	wipe_EndScreen();
	EXPECT_TRUE(wipe_ScreenWipe(1));
	EXPECT_EQ(At(639, 399), New);
}

// The melt's columns from a seed: the first starts 0 to 15 tics late, each
// next one at most a tic from its neighbour, all between 15 tics late and
// at once; a started column grows to 2y + 1 below 16, else by 8, up to 200
// rows of 200. Above its front a column shows the new picture, below it the
// old one pushed down.
TEST_F(WipeTest, TheMeltFollowsItsColumnsFromTheSeed)
{
	MakeScreen(320, 200);
	// The old picture differs row by row, so that its shift shows.
	auto oldRow = [](int y) { return uint8_t(20 + y % 100); };
	for (uint32_t seed : {7u, 4242u})
	{
		SCOPED_TRACE(seed);
		for (int y = 0; y < 200; y++)
			memset(screen->GetBuffer() + y * screen->GetPitch(), oldRow(y), 320);
		M_Random.Init(seed);
		ASSERT_TRUE(wipe_StartScreen(1));
		Fill(New);
		wipe_EndScreen();

		FRandom probe;
		probe.Init(seed);
		std::vector<int> columns(160);
		columns[0] = -int(probe.GenRand32() & 15);
		for (int i = 1; i < 160; i++)
			columns[i] = std::clamp(columns[i - 1] + probe() % 3 - 1, -15, 0);

		bool done = false;
		for (int tic = 1; tic <= 60 && !done; tic++)
		{
			done = wipe_ScreenWipe(1);
			bool grown = false;
			for (int &y : columns)
			{
				if (y < 0)
					y++, grown = true;
				else if (y < 200)
					y = std::min(y < 16 ? 2 * y + 1 : y + 8, 200), grown = true;
			}
			ASSERT_EQ(done, !grown) << "tic " << tic;
			for (int i = 0; i < 160; i++)
			{
				const int front = std::max(columns[i], 0);
				ASSERT_EQ(NewRows(2 * i), front) << "column " << i << " at tic " << tic;
				if (front < 200 && columns[i] >= 0)
				{
					ASSERT_EQ(At(2 * i + 1, front), oldRow(0)) << "column " << i << " at tic " << tic;
					ASSERT_EQ(At(2 * i, 199), oldRow(199 - front)) << "column " << i << " at tic " << tic;
				}
			}
		}
		EXPECT_TRUE(done);
		wipe_Cleanup();
	}
}

// Each crossfade step mixes old and new with the weights 64 - level and
// level, the level rising by two a tic, through the palette's tables.
TEST_F(WipeTest, EachCrossfadeStepMixesThroughThePaletteTables)
{
	MakeScreen(320, 200);
	ASSERT_TRUE(Start(3));
	for (int step = 1; step <= 32; step++)
	{
		ASSERT_FALSE(wipe_ScreenWipe(1));
		const int level = 2 * step;
		const uint32_t mixed = (Col2RGB8[level][New] + Col2RGB8[64 - level][Old]) | 0x1F07C1F;
		ASSERT_EQ(At(17, 33), RGB32k.All[mixed & (mixed >> 15)]) << "step " << step;
		ASSERT_EQ(At(300, 190), At(17, 33));
	}
}

// Every burnt pixel is the old one (cold cells), the new one (cells above
// 125) or a mix of the two whose weight is half the cell's heat, 1 to 62;
// the mixes show while the fire climbs.
TEST_F(WipeTest, TheBurnShowsOldNewOrAMixWeightedByHalfTheHeat)
{
	MakeScreen(320, 200);
	ASSERT_TRUE(Start(2));
	auto mix = [](int level) {
		const uint32_t value = (Col2RGB8[level][New] + Col2RGB8[64 - level][Old]) | 0x1F07C1F;
		return RGB32k.All[value & (value >> 15)];
	};
	std::vector<bool> allowed(256, false);
	allowed[Old] = allowed[New] = true;
	for (int level = 1; level <= 62; level++)
		allowed[mix(level)] = true;

	bool mixed = false;
	bool done = false;
	for (int step = 0; step < 41 && !done; step++)
	{
		done = wipe_ScreenWipe(1);
		for (int y = 0; y < 200; y++)
		{
			for (int x = 0; x < 320; x++)
			{
				const uint8_t pixel = At(x, y);
				ASSERT_TRUE(allowed[pixel]) << int(pixel) << " at " << x << "," << y << " step " << step;
				mixed |= pixel != Old && pixel != New;
			}
		}
	}
	EXPECT_TRUE(mixed);
}
