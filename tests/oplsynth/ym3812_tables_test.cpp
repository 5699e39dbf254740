// The OPL2 core's tables, checked at the rows the chip's documentation
// pins and against the rules that build the rest.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "oplsynth/opl.h"
#include "oplsynth/ym3812_tables.h"

using namespace YM3812Tables;

namespace
{
// The tables are built by the first chip.
void BuildByCreatingAChip()
{
	std::unique_ptr<OPLChipEmulator> chip(YM3812Create(false));
}
} // namespace

TEST(YM3812Tables, AmplitudeRows)
{
	BuildByCreatingAChip();
	EXPECT_EQ(tl_tab[0], 4084);
	EXPECT_EQ(tl_tab[1], -4084);
	EXPECT_EQ(tl_tab[2], 4074);
	EXPECT_EQ(tl_tab[3], -4074);
	EXPECT_EQ(tl_tab[510], 2048);
	// Each level of 512 halves the one before, the negative side rounding
	// toward minus infinity.
	EXPECT_EQ(tl_tab[512 + 0], 2042);
	EXPECT_EQ(tl_tab[512 + 1], -2042);
	EXPECT_EQ(tl_tab[512 * 11 + 1], (-4084) >> 11);
	EXPECT_EQ(tl_tab[512 * 11 + 1], -2);
}

TEST(YM3812Tables, SineRowsAndTheDerivedWaveforms)
{
	BuildByCreatingAChip();
	EXPECT_EQ(sin_tab[0], 4274u);
	EXPECT_EQ(sin_tab[1], 3462u);
	EXPECT_EQ(sin_tab[2], 3086u);
	EXPECT_EQ(sin_tab[3], 2838u);
	// The quietest points are at the crossings, the loudest at the peaks;
	// odd values mark the negative half.
	EXPECT_EQ(sin_tab[255] % 2, 0u);
	EXPECT_EQ(sin_tab[512 + 255] % 2, 1u);
	EXPECT_EQ(sin_tab[255], sin_tab[512 + 255] - 1);
	for (int i = 0; i < SIN_LEN; i++)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(sin_tab[SIN_LEN + i], (i & 0x200) ? unsigned(SILENT) : sin_tab[i]);
		EXPECT_EQ(sin_tab[2 * SIN_LEN + i], sin_tab[i & 511]);
		EXPECT_EQ(sin_tab[3 * SIN_LEN + i], (i & 0x100) ? unsigned(SILENT) : sin_tab[i & 255]);
	}
}

TEST(YM3812Tables, RateRows)
{
	for (int r = 0; r < 16; r++)
	{
		EXPECT_EQ(eg_rate_row[r], ROW_HOLD);
		for (int step = 0; step < 8; step++)
			EXPECT_EQ(eg_inc[ROW_HOLD][step], 0);
	}
	// Rates 0-12: one shift for four values of r, rows 0-3.
	EXPECT_EQ(eg_rate_shift[16], 12);
	EXPECT_EQ(eg_rate_row[16], 0);
	EXPECT_EQ(eg_rate_shift[50], 4);
	EXPECT_EQ(eg_rate_row[50], 2);
	EXPECT_EQ(eg_rate_shift[67], 0);
	EXPECT_EQ(eg_rate_row[67], 3);
	for (int r = 68; r < 72; r++)
	{
		EXPECT_EQ(eg_rate_shift[r], 0);
		EXPECT_EQ(eg_rate_row[r], 4 + r - 68);
	}
	for (int r = 72; r < 76; r++)
	{
		EXPECT_EQ(eg_rate_shift[r], 0);
		EXPECT_EQ(eg_rate_row[r], 8 + r - 72);
	}
	for (int r = 76; r < RATE_COUNT; r++)
	{
		EXPECT_EQ(eg_rate_shift[r], 0);
		EXPECT_EQ(eg_rate_row[r], 12);
	}
	// The attack jumps at once from r 78 on.
	EXPECT_EQ(AttackRow(77), 12);
	EXPECT_EQ(AttackRow(78), 13);
	EXPECT_EQ(AttackShift(78), 0);
	EXPECT_EQ(AttackRow(91), 13);
	EXPECT_EQ(AttackRow(50), 2);
	EXPECT_EQ(AttackShift(50), 4);
}

TEST(YM3812Tables, KeyScaleRowsOfBlocksOneAndSeven)
{
	const uint8_t block1[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 12, 16, 20, 24, 28, 32};
	const uint8_t block7[16] = {0, 96, 128, 148, 160, 172, 180, 188, 192, 200, 204, 208, 212, 216, 220, 224};
	for (int i = 0; i < 16; i++)
	{
		EXPECT_EQ(ksl_tab[1][i], block1[i]);
		EXPECT_EQ(ksl_tab[7][i], block7[i]);
		EXPECT_EQ(ksl_tab[0][i], 0);
	}
}

TEST(YM3812Tables, TremoloShape)
{
	ASSERT_EQ(lfo_am_table.size(), 210u);
	for (int i = 0; i < 7; i++)
		EXPECT_EQ(lfo_am_table[i], 0);
	EXPECT_EQ(lfo_am_table[7], 1);
	EXPECT_EQ(lfo_am_table[10], 1);
	EXPECT_EQ(lfo_am_table[11], 2);
	// The top is 26, held three frames, and the fall ends on four 1s.
	EXPECT_EQ(lfo_am_table[106], 25);
	EXPECT_EQ(lfo_am_table[107], 26);
	EXPECT_EQ(lfo_am_table[109], 26);
	EXPECT_EQ(lfo_am_table[110], 25);
	for (int i = 206; i < 210; i++)
		EXPECT_EQ(lfo_am_table[i], 1);
}

TEST(YM3812Tables, VibratoRows)
{
	struct Case
	{
		int k;
		int8_t shallow[8], deep[8];
	};
	const Case cases[] = {
		{0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
		{3, {1, 0, 0, 0, -1, 0, 0, 0}, {3, 1, 0, -1, -3, -1, 0, 1}},
		{7, {3, 1, 0, -1, -3, -1, 0, 1}, {7, 3, 0, -3, -7, -3, 0, 3}},
	};
	for (const Case &c : cases)
		for (int s = 0; s < 8; s++)
		{
			SCOPED_TRACE(c.k * 100 + s);
			EXPECT_EQ(lfo_pm_table[c.k][s], c.shallow[s]);
			EXPECT_EQ(lfo_pm_table[c.k][8 + s], c.deep[s]);
		}
}

TEST(YM3812Tables, MultipliersAndSustainLevels)
{
	EXPECT_EQ(mul_tab[0], 1);
	EXPECT_EQ(mul_tab[1], 2);
	EXPECT_EQ(mul_tab[11], 20);
	EXPECT_EQ(mul_tab[15], 30);
	EXPECT_EQ(sl_tab[14], 224u);
	EXPECT_EQ(sl_tab[15], 496u);
}
