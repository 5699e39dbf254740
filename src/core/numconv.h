#pragma once
// The one float-to-integer truncation of the engine. Console variables, the
// scanner, the type system and the script machine's casts all convert
// through it, so that a value gives the same integer wherever it is read.

#include <cstdint>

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
