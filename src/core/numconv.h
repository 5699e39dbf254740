#pragma once
// The float-to-integer conversions of the engine. Console variables, the
// scanner, the type system and the script machine's casts all truncate
// through one function, and map code converts to fixed point through one,
// so that a value gives the same integer wherever it is read.

#include <cstdint>
#include <cstring>

// Toward zero. NaN and values whose truncation does not fit 32 bits give
// 0x80000000, what the processor's truncating conversion (cvttsd2si)
// returns for them; a plain cast would be undefined there.
constexpr int32_t TruncToInt32(double value)
{
	// Both limits are exact doubles; NaN fails both comparisons.
	if (value > -2147483649.0 && value < 2147483648.0)
		return static_cast<int32_t>(value);
	return INT32_MIN;
}

// Toward zero, with values beyond the range held at its nearest end and NaN
// as 0: for sizes and counts computed from data, where a wrapped or
// indefinite value would turn a large size into a negative one.
constexpr int32_t SaturateToInt32(double value)
{
	if (value != value)
		return 0;
	if (value <= -2147483648.0)
		return INT32_MIN;
	if (value >= 2147483647.0)
		return INT32_MAX;
	return static_cast<int32_t>(value);
}

// Toward negative infinity, saturated: values below the range give
// INT32_MIN, values above it INT32_MAX, and NaN 0. For positions that
// script or data control, where any value must give a usable cell.
constexpr int32_t FloorToInt32Saturated(double value)
{
	if (!(value == value))
		return 0;
	if (value < -2147483648.0)
		return INT32_MIN;
	if (value >= 2147483648.0)
		return INT32_MAX;
	const int64_t truncated = static_cast<int64_t>(value);
	return static_cast<int32_t>(static_cast<double>(truncated) > value ? truncated - 1 : truncated);
}

// The blockmap cell index of a coordinate in cell units: round to nearest,
// ties to even, of (value - 0.499999985), by the same mantissa trick as
// FloatToFixed. Unlike floor(), a value less than 1.5e-8 below an integer
// counts as that integer, which sight traces through cell corners rely on.
inline int32_t FloorToInt32(double value)
{
	double shifted = (value - 0.499999985) + 6755399441055744.0;
	uint64_t bits;
	memcpy(&bits, &shifted, sizeof(bits));
	return int32_t(uint32_t(bits));
}

// 16.16 holds map units from -32768 up to, not including, 32768; a
// coordinate outside would wrap in FloatToFixed. NaN is outside.
constexpr bool InFixedRange(double value)
{
	return value >= -32768.0 && value < 32768.0;
}

// 16.16 fixed point, rounded to nearest, ties to even: 1.5 * 2^52 added
// leaves the integer in the low bits of the mantissa, whose low 32 bits wrap
// as the old conversion did for far points.
inline int32_t FloatToFixed(double value)
{
	double shifted = value * 65536.0 + 6755399441055744.0;
	uint64_t bits;
	memcpy(&bits, &shifted, sizeof(bits));
	return int32_t(uint32_t(bits));
}
