// Palette blending: the trivial alphas, the processor's vector loop and the
// entries it leaves over.

#include "video/v_blend.h"

#include <cstring>

#include "core/x86.h"
#include "core/palentry.h"

void DoBlending(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a)
{
	if (count <= 0)
		return;

	if (a == 0)
	{
		if (from != to)
			memcpy(to, from, count * sizeof(PalEntry));
		return;
	}

	if (a == 256)
	{
		// Full strength is the plain colour, fourth byte 0.
		for (int i = 0; i < count; i++)
			to[i] = PalEntry{ (uint8_t)b, (uint8_t)g, (uint8_t)r, 0 };
		return;
	}

	// The vector loops step two or four entries at a time.
	int done = 0;
	if (CPU.HasSSE2())
	{
		done = count & ~3;
		DoBlending_SSE2(from, to, done, r, g, b, a);
	}
	else if (CPU.HasMMX())
	{
		done = count & ~3;
		DoBlending_MMX(from, to, done, r, g, b, a);
	}

	int blend = 256 - a;
	int cr = r * a, cg = g * a, cb = b * a;
	for (int i = done; i < count; i++)
	{
		PalEntry in = from[i];
		to[i] = PalEntry{ (uint8_t)((in.b * blend + cb) >> 8), (uint8_t)((in.g * blend + cg) >> 8),
			(uint8_t)((in.r * blend + cr) >> 8), in.a };
	}
}
