// The colour matcher's search: the palette code's nearest-colour match.

#include "core/colormatcher.h"

#include <cstring>

#include "video/v_bestcolor.h"

int FColorMatcher::Pick(int r, int g, int b) const
{
	if (Pal == nullptr)
		return 1;
	// The end index is 255, not 256: the last entry is kept out of matches.
	return BestColor(Pal, r, g, b, 1, 255);
}

void FColorMatcher::PickTable(int bits, uint8_t *table) const
{
	const size_t side = size_t(1) << bits;
	if (Pal == nullptr)
		memset(table, 1, side * side * side);
	else
		BestColorTable(Pal, 1, 255, bits, table);
}
