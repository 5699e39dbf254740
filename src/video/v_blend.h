#pragma once
// Blending runs of palette entries toward a colour.

struct PalEntry;

// Blends count entries of from toward (r, g, b) by a/256 (a is 0 to 256)
// into to: (in * (256 - a) + colour * a) >> 8 per colour byte, the fourth
// byte kept; a = 256 gives the plain colour with a fourth byte of 0. from and to may be the same array, but must not overlap
// otherwise. Any count; the vector loop of the processor takes the largest
// multiple of four entries.
void DoBlending(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a);
