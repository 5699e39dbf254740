// The global colour matcher. Its search, Pick, belongs to the palette code
// and is defined there.

#include "core/colormatcher.h"

FColorMatcher ColorMatcher;
