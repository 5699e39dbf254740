#pragma once
// Sine and cosine of binary angles from a table.
//
// A binary angle counts 2^32 units per full turn, so it wraps for free and
// splits into a quadrant (top 2 bits), a table index (next 11) and an
// interpolation fraction (low 19).

#include <cstdint>

class FFastTrig
{
public:
	FFastTrig();

	double sin(uint32_t angle) const;
	double cos(uint32_t angle) const;

	// One table step per 2^19 angle units; 2048 steps make a quarter turn.
	static constexpr int QUARTERSTEPS = 2048;
	static constexpr int FRACBITS = 19;
	static constexpr uint32_t FRACMASK = (1u << FRACBITS) - 1;

	// sin(i * pi / 4096) for i = 0 to 2048: the first quarter wave.
	float sinetable[QUARTERSTEPS + 1];

private:
	// Sine of an offset 0..2^30 into the first quarter.
	double sinq1(uint32_t offset) const;
};

extern FFastTrig fasttrig;
