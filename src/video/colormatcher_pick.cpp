// The colour matcher's search: the palette code's nearest-colour match.

#include "core/colormatcher.h"

#include "video/v_bestcolor.h"

int FColorMatcher::Pick(int r, int g, int b) const
{
	if (Pal == nullptr)
		return 1;
	// The end index is 255, not 256: the last entry is kept out of matches.
	return BestColor(Pal, r, g, b, 1, 255);
}
