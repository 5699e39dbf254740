// The movement speed setting, which scales the walking and running speeds
// of the tic commands.

#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_input.h"

CUSTOM_CVAR(Float, turbo, 100.f, 0)
{
	// Setting the value again runs this once more with the value in range.
	if (self < 10.f)
		self = 10.f;
	else if (self > 255.f)
		self = 255.f;
	else
	{
		const double scale = self * 0.01;
		for (int i = 0; i < 2; i++)
		{
			forwardmove[i] = TruncToInt32(normforwardmove[i] * scale);
			sidemove[i] = TruncToInt32(normsidemove[i] * scale);
		}
	}
}
