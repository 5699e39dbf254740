// Gains of the sample synthesizer's voices: the pan law.

#include <cmath>

#include "softsynths/timidity.h"

namespace Timidity
{
void Renderer::compute_pan(double pan, int, float &left_offset, float &right_offset)
{
	// Equal power: left² + right² = 1 across the field.
	if (pan <= 0)
	{
		left_offset = 1;
		right_offset = 0;
	}
	else if (pan >= 127 / 128.0)
	{
		left_offset = 0;
		right_offset = 1;
	}
	else
	{
		left_offset = float(sqrt(1 - pan));
		right_offset = float(sqrt(pan));
	}
}
} // namespace Timidity
