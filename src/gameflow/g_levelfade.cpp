// The "testfade" command: the level's fade colour, set by hand.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/v_getcolor.h"
#include "gameflow/g_level.h"
#include "video/v_colormaps.h"

namespace
{

// A colour by name, or in any form a colour string takes.
int ParseFadeColor(const char *text)
{
	FString named = V_GetColorStringByName(text);
	return V_GetColorFromString(nullptr, named.IsNotEmpty() ? named.GetChars() : text);
}

} // namespace

CCMD(testfade)
{
	if (argv.argc() < 2)
	{
		Printf("testfade <color>\n");
		return;
	}
	const PalEntry color = MakePalEntry(uint32_t(ParseFadeColor(argv[1])));
	level.FadeColor = color;
	NormalLight.ChangeFade(color);
}
