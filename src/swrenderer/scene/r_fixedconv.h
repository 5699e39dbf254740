#pragma once
// The scene's one conversion of a double to a fixed-point integer. The
// values are rounded (or truncated) in 64 bits and keep their low 32 bits,
// as the 32-bit code's conversions wrapped; a NaN, an infinity or a value
// beyond the 64-bit range gives 0x80000000, what the processor's own
// conversion gives for them, so a row at the horizon (an infinite slope)
// draws something defined instead of undefined behaviour.

#include <cmath>
#include <cstdint>

// Nearest value, ties to even.
inline int32_t R_FixedRound(double value)
{
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return INT32_MIN;
	return int32_t(uint32_t(uint64_t(int64_t(std::nearbyint(value)))));
}

// Towards zero.
inline int32_t R_FixedTrunc(double value)
{
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return INT32_MIN;
	return int32_t(uint32_t(uint64_t(int64_t(value))));
}
