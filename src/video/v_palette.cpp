// Colour texts. Colour names come from the X11R6RGB lump; until lumps are
// loaded no name is known.

#include "video/v_palette.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/cmdlib.h"
#include "core/colormatcher.h"

namespace
{

bool IsColorBlank(char c)
{
	return c >= 0 && c <= ' ' && c != '\0';
}

} // namespace

int V_GetColorFromString(const uint32_t *palette, const char *colorstring, FScriptPosition *sc)
{
	int c[3] = {0, 0, 0};
	size_t len = strlen(colorstring);

	if (colorstring[0] == '#')
	{
		if (len == 7)
		{
			for (int i = 0; i < 3; i++)
			{
				char pair[3] = {colorstring[1 + i * 2], colorstring[2 + i * 2], '\0'};
				c[i] = ParseHex(pair, sc);
			}
		}
		else if (len == 4)
		{
			for (int i = 0; i < 3; i++)
			{
				char pair[3] = {colorstring[1 + i], colorstring[1 + i], '\0'};
				c[i] = ParseHex(pair, sc);
			}
		}
	}
	else
	{
		char *end;
		long number = strtol(colorstring, &end, 16);
		if (len == 6 && *end == '\0')
		{
			c[0] = (number >> 16) & 0xff;
			c[1] = (number >> 8) & 0xff;
			c[2] = number & 0xff;
		}
		else
		{
			const char *p = colorstring;
			for (int i = 0; i < 3; i++)
			{
				while (IsColorBlank(*p))
					p++;
				if (*p == '\0')
					break;
				const char *run = p;
				while (*p != '\0' && !IsColorBlank(*p))
					p++;
				char pair[3] = {run[0], p - run >= 2 ? run[1] : run[0], '\0'};
				c[i] = ParseHex(pair, sc);
			}
		}
	}
	// The palette pointer only selects the mode; the game's palette is the
	// colour matcher's.
	if (palette != nullptr)
		return ColorMatcher.Pick(c[0], c[1], c[2]);
	return c[0] << 16 | c[1] << 8 | c[2];
}

FString V_GetColorStringByName(const char *, FScriptPosition *)
{
	return FString();
}

int BlendR, BlendG, BlendB, BlendA;

void V_SetBlend(int blendr, int blendg, int blendb, int blenda)
{
	BlendR = blendr;
	BlendG = blendg;
	BlendB = blendb;
	BlendA = blenda;
}
