#pragma once
// The tint laid over the player's view: an accumulator of colours with
// opacities, each 0 to 1, as {red, green, blue, alpha}.

struct player_t;

// Adds one colour with opacity a; earlier tints keep their share.
void V_AddBlend(float r, float g, float b, float a, float v_blend[4]);
// Adds the tints of the player's items, pickups, pain, poison, hazards and
// ice; the total opacity is kept to maxinvalpha, which an opaque item tint
// raises.
void V_AddPlayerBlend(player_t *CPlayer, float blend[4], float maxinvalpha, int maxpainblend);
