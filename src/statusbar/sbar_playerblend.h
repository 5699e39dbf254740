#pragma once
// The player's own tints over the view, added to the accumulator of
// video/v_screenblend.h.

struct player_t;

// Adds the tints of the player's items, pickups, pain, poison, hazards and
// ice; the total opacity is kept to maxinvalpha, which an opaque item tint
// raises.
void V_AddPlayerBlend(player_t *CPlayer, float blend[4], float maxinvalpha, int maxpainblend);
