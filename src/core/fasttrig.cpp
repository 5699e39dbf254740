// Table sine and cosine for the play simulation.

#include "core/fasttrig.h"

#include "core/cmath.h"

namespace
{
constexpr uint32_t QUARTER = 1u << 30;
constexpr uint32_t HALF = 1u << 31;
constexpr uint32_t THREEQUARTERS = 3u << 30;

// The double nearest 1/0x7FFFF. Dividing by 0x7FFFF (not 2^19) makes the
// largest fraction land on the next table entry rather than short of it.
constexpr double INVFRACSTEP = 0x1.0000200004p-19;
} // namespace

// Filled before main so that every user, static initialisers included,
// finds the table ready.
FFastTrig fasttrig;

FFastTrig::FFastTrig()
{
	for (int i = 0; i <= QUARTERSTEPS; i++)
		sinetable[i] = (float)c_sin(i * (PI / (2 * QUARTERSTEPS)));
}

double FFastTrig::sinq1(uint32_t offset) const
{
	uint32_t index = offset >> FRACBITS;
	uint32_t frac = offset & FRACMASK;

	if (frac == 0)
		return sinetable[index];

	// Extended precision keeps the interpolation the same on every x86
	// machine; the one rounding to double comes last.
	long double sum = (long double)sinetable[index] * (long double)(FRACMASK - frac)
		+ (long double)sinetable[index + 1] * (long double)frac;
	return (double)(sum * (long double)INVFRACSTEP);
}

double FFastTrig::sin(uint32_t angle) const
{
	if (angle < QUARTER)
		return sinq1(angle);
	if (angle < HALF)
		return sinq1(HALF - angle);
	if (angle < THREEQUARTERS)
		return -sinq1(angle - HALF);
	return -sinq1(0u - angle); // 2^32 - angle
}

double FFastTrig::cos(uint32_t angle) const
{
	if (angle < QUARTER)
		return sinq1(QUARTER - angle);
	if (angle < HALF)
		return -sinq1(angle - QUARTER);
	if (angle < THREEQUARTERS)
		return -sinq1(THREEQUARTERS - angle);
	return sinq1(angle - THREEQUARTERS);
}
