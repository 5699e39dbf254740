// The scene's conversion of doubles to fixed point: rounding to nearest
// with ties to even (or truncation) in 64 bits, the low 32 bits kept, and
// 0x80000000 for values no 64-bit integer holds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "swrenderer/scene/r_fixedconv.h"

namespace
{

TEST(SceneFixedConversion, RoundsTruncatesWrapsAndMarksTheUnrepresentable)
{
	struct Case
	{
		double value;
		int32_t rounded, truncated;
	};
	const double inf = std::numeric_limits<double>::infinity();
	const Case cases[] = {
	    {0, 0, 0},
	    {2.5, 2, 2},
	    {3.5, 4, 3},
	    {-2.5, -2, -2},
	    {-2.7, -3, -2},
	    {65536.49, 65536, 65536},
	    {4294967296.0 + 5, 5, 5},
	    {2147483648.0, INT32_MIN, INT32_MIN},
	    {-2147483649.0, INT32_MAX, INT32_MAX},
	    {9.0e18, int32_t(uint32_t(uint64_t(int64_t(9.0e18)))), int32_t(uint32_t(uint64_t(int64_t(9.0e18))))},
	    {9.5e18, INT32_MIN, INT32_MIN},
	    {-1e300, INT32_MIN, INT32_MIN},
	    {inf, INT32_MIN, INT32_MIN},
	    {-inf, INT32_MIN, INT32_MIN},
	    {std::nan(""), INT32_MIN, INT32_MIN},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(R_FixedRound(c.value), c.rounded) << c.value;
		EXPECT_EQ(R_FixedTrunc(c.value), c.truncated) << c.value;
	}
}

} // namespace
