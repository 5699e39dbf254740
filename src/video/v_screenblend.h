#pragma once
// The tint laid over the player's view: an accumulator of colours with
// opacities, each 0 to 1, as {red, green, blue, alpha}.

// Adds one colour with opacity a; earlier tints keep their share.
void V_AddBlend(float r, float g, float b, float a, float v_blend[4]);
