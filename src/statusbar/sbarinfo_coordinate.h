#pragma once
// A position of an SBARINFO command: one 32-bit word, the value in bits 1
// to 31 and, in bit 0, whether it counts from the screen's centre. Commands
// copy it as a plain integer.

#include <cstdint>

class SBarInfoCoordinate
{
public:
	constexpr SBarInfoCoordinate() = default;
	// The value is packed through uint32_t, so one beyond +-2^30 wraps as
	// the 32-bit word does instead of overflowing a signed shift.
	constexpr SBarInfoCoordinate(int32_t value, bool relCenter) : Word(Pack(value, relCenter)) {}

	// The signed offset: the word shifted right arithmetically by one.
	constexpr int32_t Value() const { return Word >> 1; }
	constexpr bool RelCenter() const { return (Word & 1) != 0; }
	constexpr void Set(int32_t value, bool relCenter) { Word = Pack(value, relCenter); }
	constexpr void SetRelCenter(bool relCenter) { Word = Pack(Value(), relCenter); }

	constexpr SBarInfoCoordinate operator+(int32_t n) const
	{
		return SBarInfoCoordinate(int32_t(uint32_t(Value()) + uint32_t(n)), RelCenter());
	}
	constexpr SBarInfoCoordinate &operator+=(int32_t n) { return *this = *this + n; }
	constexpr bool operator==(const SBarInfoCoordinate &other) const = default;

private:
	static constexpr int32_t Pack(int32_t value, bool relCenter)
	{
		return int32_t((uint32_t(value) << 1) | (relCenter ? 1u : 0u));
	}

	int32_t Word = 0;
};
