#include "core/fasttrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/cmath.h"

namespace
{

uint64_t TrigBits(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return bits;
}

const float *table = fasttrig.sinetable;

TEST(FastTrig, TableHoldsAQuarterWave)
{
	for (int i = 0; i <= 2048; i++)
		ASSERT_EQ(table[i], (float)c_sin(i * PI / 4096)) << i;
	EXPECT_EQ(table[0], 0.0f);
	EXPECT_EQ(table[2048], 1.0f);
	EXPECT_EQ((double)table[1024], 0.70710676908493042);
}

TEST(FastTrig, QuadrantBoundaries)
{
	struct Case
	{
		uint32_t angle;
		double sine, cosine; // zeros compare with their sign
	};
	const double half = table[1024]; // sin 45 degrees as the table has it
	const Case cases[] = {
		{ 0x00000000, 0.0, 1.0 },
		{ 0x20000000, half, half },
		{ 0x40000000, 1.0, -0.0 },
		{ 0x60000000, half, -half },
		{ 0x80000000, -0.0, -1.0 },
		{ 0xA0000000, -half, -half },
		{ 0xC0000000, -1.0, 0.0 },
		{ 0xE0000000, -half, half },
		// whole table steps read the table without interpolating
		{ 1u << 19, table[1], table[2047] },
		{ 0x40000000 + (5u << 19), table[2043], -(double)table[5] },
		{ 0xFFF80000, -(double)table[1], table[2047] },
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(TrigBits(fasttrig.sin(c.angle)), TrigBits(c.sine)) << std::hex << c.angle << " sin " << fasttrig.sin(c.angle);
		EXPECT_EQ(TrigBits(fasttrig.cos(c.angle)), TrigBits(c.cosine)) << std::hex << c.angle << " cos " << fasttrig.cos(c.angle);
	}
}

TEST(FastTrig, LargestFractionReachesTheNextEntry)
{
	// Interpolating over 0x7FFFF, not 2^19, lands on table[1] itself and not
	// short of it; the reciprocal's rounding is below a double's last bit.
	EXPECT_EQ(fasttrig.sin(0x7FFFF), (double)table[1]);
	EXPECT_EQ(fasttrig.sin((7u << 19) + 0x7FFFF), (double)table[8]);
	EXPECT_EQ(fasttrig.cos(0x3FF80001), (double)table[1]);
	EXPECT_EQ(fasttrig.sin(0x80000000 + 0x7FFFF), -(double)table[1]);
}

TEST(FastTrig, InterpolatesBetweenEntries)
{
	// The midpoint of a step is close to the average of its two entries.
	for (uint32_t i : { 0u, 1u, 700u, 2047u })
	{
		double mid = fasttrig.sin((i << 19) + (1u << 18));
		EXPECT_NEAR(mid, (table[i] + (double)table[i + 1]) / 2, 1e-6 * (table[i + 1] - table[i]) + 1e-15) << i;
	}

	// Over a full turn the table sine stays within the float table's
	// accuracy and the linear interpolation's error of c_sin and c_cos.
	double worst = 0;
	for (uint64_t a = 0; a < (1ull << 32); a += 0x10001 * 7)
	{
		double radians = (double)a * (2 * PI / 4294967296.0);
		worst = std::fmax(worst, std::fabs(fasttrig.sin((uint32_t)a) - c_sin(radians)));
		worst = std::fmax(worst, std::fabs(fasttrig.cos((uint32_t)a) - c_cos(radians)));
	}
	EXPECT_LT(worst, 2e-7);
	EXPECT_GT(worst, 1e-9); // interpolation is not exact
}

TEST(FastTrig, QuadrantsMirrorEachOther)
{
	// From 1: the zero at a half turn is a negative zero.
	for (uint32_t a = 1; a < 0x40000000; a += 0x12345)
	{
		double s = fasttrig.sin(a);
		EXPECT_EQ(TrigBits(fasttrig.sin(0x80000000 - a)), TrigBits(s)) << a;
		EXPECT_EQ(TrigBits(fasttrig.sin(a + 0x80000000)), TrigBits(-s)) << a;
		EXPECT_EQ(TrigBits(fasttrig.cos(0x40000000 - a)), TrigBits(s)) << a;
		// cosine is the sine a quarter turn on, through the wrap as well
		for (uint32_t q = 0; q < 4; q++)
		{
			uint32_t b = a + q * 0x40000000u;
			EXPECT_EQ(TrigBits(fasttrig.cos(b)), TrigBits(fasttrig.sin(b + 0x40000000u))) << b;
		}
	}
}

TEST(FastTrig, RisesThroughTheFirstQuadrant)
{
	double previous = -1;
	for (uint32_t a = 0; a <= 0x40000000; a += 0x1001)
	{
		double s = fasttrig.sin(a);
		EXPECT_GE(s, previous) << a;
		previous = s;
	}
}

} // namespace
