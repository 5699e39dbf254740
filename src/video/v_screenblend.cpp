// The tint laid over the player's view.

#include "video/v_screenblend.h"

void V_AddBlend(float r, float g, float b, float a, float v_blend[4])
{
	if (a <= 0)
		return;
	// Example: alpha 0.5 added to an empty blend gives a2 0.5 and a3 0, so the colour becomes r,
	// g, b exactly.
	const float a2 = v_blend[3] + (1 - v_blend[3]) * a;
	const float a3 = v_blend[3] / a2;
	v_blend[0] = v_blend[0] * a3 + r * (1 - a3);
	v_blend[1] = v_blend[1] * a3 + g * (1 - a3);
	v_blend[2] = v_blend[2] * a3 + b * (1 - a3);
	v_blend[3] = a2;
}
