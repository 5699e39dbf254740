// Colour names need the X11R6RGB lump, which is read once lumps are loaded;
// the scripts read before that (IWADINFO) give their colours as numbers.

#include "video/v_getcolor.h"

#include "core/sc_man.h"
#include "video/v_palette.h"

uint32_t V_GetColor(const uint32_t *palette, FScanner &sc)
{
	FScriptPosition pos(sc);
	return uint32_t(V_GetColorFromString(palette, sc.TokenText, &pos));
}
