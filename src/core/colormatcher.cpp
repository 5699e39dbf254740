// Nearest palette colour; the search itself belongs to the palette code.

#include "core/colormatcher.h"

#include "video/v_bestcolor.h"

FColorMatcher ColorMatcher;

int FColorMatcher::Pick(int r, int g, int b) const
{
	if (Pal == nullptr)
		return 1;
	// The end index is 255, not 256: the last entry is kept out of matches.
	return BestColor(Pal, r, g, b, 1, 255);
}
