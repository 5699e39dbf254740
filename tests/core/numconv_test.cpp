/*
 * Checks the double-to-int32 conversions against tables of edge inputs. TruncToInt32 truncates
 * toward zero and gives INT32_MIN for anything whose truncation does not fit, infinities and NaN
 * included. FloorToInt32Saturated and SaturateToInt32 clamp to the limit on the input's own side
 * and give 0 for NaN. InFixedRange accepts values from -32768 up to, but not including, 32768.
 * Each row streams its input into the failure message, so a failing row names itself, and two
 * static_asserts require the conversions to work in constant expressions.
 */
#include "core/numconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST(TruncToInt32, TowardZeroInRangeAndTheIndefiniteValueOutside)
{
	constexpr double inf = std::numeric_limits<double>::infinity();
	constexpr double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		double value;
		int32_t expected;
	};
	// Rows run from zero and fractions below one, which all truncate to 0, through the int32
	// limits, where 2147483647.999 still gives INT32_MAX and -2147483648.999 still gives
	// INT32_MIN, and on to inputs past them.
	const Case cases[] = {
		{0.0, 0},
		{-0.0, 0},
		{std::numeric_limits<double>::denorm_min(), 0},
		{0.5, 0},
		{-0.5, 0},
		{0.999999999, 0},
		{2.9, 2},
		{-2.9, -2},
		{1e9, 1000000000},
		{2147483647.0, 2147483647},
		{2147483647.999, 2147483647},
		{-2147483648.0, INT32_MIN},
		{-2147483648.999, INT32_MIN},
		// The first values whose truncation no longer fits.
		{2147483648.0, INT32_MIN},
		{-2147483649.0, INT32_MIN},
		{4294967296.0, INT32_MIN},
		{4294967297.0, INT32_MIN},
		{1e20, INT32_MIN},
		{-1e20, INT32_MIN},
		{1e300, INT32_MIN},
		{-1e300, INT32_MIN},
		{inf, INT32_MIN},
		{-inf, INT32_MIN},
		{nan, INT32_MIN},
		{-nan, INT32_MIN},
	};
	for (const Case &c : cases)
		EXPECT_EQ(TruncToInt32(c.value), c.expected) << c.value;
}

TEST(FloorToInt32Saturated, TowardMinusInfinityAndTheNearestLimitOutside)
{
	constexpr double inf = std::numeric_limits<double>::infinity();
	constexpr double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		double value;
		int32_t expected;
	};
	// Flooring moves negative fractions down: -0.5 gives -1 and -2.1 gives -3, while -2.0 stays
	// -2. -2147483647.5 floors to -2147483648, which is INT32_MIN exactly rather than a clamp.
	const Case cases[] = {
		{0.0, 0},
		{-0.0, 0},
		{0.5, 0},
		{-0.5, -1},
		{-std::numeric_limits<double>::denorm_min(), -1},
		{2.9, 2},
		{-2.0, -2},
		{-2.1, -3},
		{2147483647.0, INT32_MAX},
		{2147483647.999, INT32_MAX},
		{2147483648.0, INT32_MAX},
		{1e12, INT32_MAX},
		{1e300, INT32_MAX},
		{inf, INT32_MAX},
		{-2147483647.5, INT32_MIN},
		{-2147483648.0, INT32_MIN},
		{-2147483648.5, INT32_MIN},
		{-1e12, INT32_MIN},
		{-inf, INT32_MIN},
		{nan, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FloorToInt32Saturated(c.value), c.expected) << c.value;
}

TEST(InFixedRange, HoldsWhat16Point16Holds)
{
	struct Case
	{
		double value;
		bool inside;
	};
	// -32768 is the lowest value the range holds. 32768 is the first value outside it, and so is
	// anything just below -32768.
	const Case cases[] = {
		{0, true}, {-32768, true}, {32767.99999, true}, {32768, false}, {-32768.00001, false},
		{2e9, false}, {std::numeric_limits<double>::quiet_NaN(), false},
		{-std::numeric_limits<double>::infinity(), false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(InFixedRange(c.value), c.inside) << c.value;
}

// Single-precision values widen exactly, so they need no form of their own.
TEST(TruncToInt32, FloatsWidenExactly)
{
	// Floats near 2^31 are spaced 128 apart, so 2147483520 is the largest float below 2^31 and
	// still fits. 2147483648.f is 2^31 itself and falls outside.
	EXPECT_EQ(TruncToInt32(2147483520.f), 2147483520);
	EXPECT_EQ(TruncToInt32(2147483648.f), INT32_MIN);
	EXPECT_EQ(TruncToInt32(-2.75f), -2);
	EXPECT_EQ(TruncToInt32(std::nanf("")), INT32_MIN);
}

TEST(SaturateToInt32, TowardZeroInRangeAndTheNearestEndOutside)
{
	constexpr double inf = std::numeric_limits<double>::infinity();
	constexpr double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		double value;
		int32_t expected;
	};
	// Unlike TruncToInt32, an out-of-range input here clamps to the end on its own side and NaN
	// yields 0. In-range inputs still truncate: 2147483646.5 gives 2147483646, not 2147483647.
	const Case cases[] = {
		{0.0, 0},
		{2.9, 2},
		{-2.9, -2},
		{2147483646.5, 2147483646},
		{2147483647.0, INT32_MAX},
		{2147483648.0, INT32_MAX},
		{1e300, INT32_MAX},
		{inf, INT32_MAX},
		{-2147483647.5, -2147483647},
		{-2147483648.0, INT32_MIN},
		{-2147483649.0, INT32_MIN},
		{-inf, INT32_MIN},
		{nan, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SaturateToInt32(c.value), c.expected) << c.value;
}

// A conversion that stops being constexpr fails the build here, before any test runs.
static_assert(TruncToInt32(-7.5) == -7, "usable in constant expressions");
static_assert(SaturateToInt32(1e10) == INT32_MAX, "usable in constant expressions");

} // namespace
