// Colour text: hexadecimal forms, three components, and the colour names
// of the X11R6RGB lump.

#include "console/v_getcolor.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/colormatcher.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Control characters and space separate the components; bytes above 127
// belong to a component.
bool IsColorBlank(char c)
{
	return uint8_t(c) <= ' ' && c != '\0';
}

int ParseHexPair(char first, char second, FScriptPosition *sc)
{
	const char pair[3] = {first, second, '\0'};
	return ParseHex(pair, sc);
}

void ReportX11(FScriptPosition *sc, const char *message)
{
	if (sc != nullptr)
		sc->Message(SEVERITY_WARNING, "%s", message);
	else
		Printf("%s\n", message);
}

} // namespace

int V_GetColorFromString(const uint32_t *palette, const char *colorstring, FScriptPosition *sc)
{
	int c[3] = {0, 0, 0};
	size_t len = strlen(colorstring);

	if (colorstring[0] == '#')
	{
		// Any length but "#rrggbb" and "#rgb" is black.
		if (len == 7)
		{
			for (int i = 0; i < 3; i++)
				c[i] = ParseHexPair(colorstring[1 + i * 2], colorstring[2 + i * 2], sc);
		}
		else if (len == 4)
		{
			for (int i = 0; i < 3; i++)
				c[i] = ParseHexPair(colorstring[1 + i], colorstring[1 + i], sc);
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
				// Only the first two characters count; one alone is doubled.
				c[i] = ParseHexPair(run[0], p - run >= 2 ? run[1] : run[0], sc);
			}
		}
	}
	// The palette pointer only selects the mode; the game's palette is the
	// colour matcher's.
	if (palette != nullptr)
		return ColorMatcher.Pick(c[0], c[1], c[2]);
	return c[0] << 16 | c[1] << 8 | c[2];
}

FString V_GetColorStringByName(const char *name, FScriptPosition *sc)
{
	if (Wads.GetNumLumps() == 0)
		return FString();

	int lump = Wads.CheckNumForName("X11R6RGB");
	if (lump < 0)
	{
		ReportX11(sc, "X11R6RGB lump not found");
		return FString();
	}

	// Read on every call: names are looked up rarely, mostly at start-up,
	// and the lump is small.
	FString text = Wads.ReadLump(lump).GetString();
	const char *p = text.GetChars();
	const char *end = p + Wads.LumpLength(lump);
	const size_t namelen = strlen(name);
	unsigned long rgb[3] = {0, 0, 0};
	int c = 0;

	for (;;)
	{
		while (p < end && IsColorBlank(*p))
			p++;
		if (p >= end)
			return FString();
		if (c == 0 && *p == '!')
		{
			while (p < end && *p != '\n')
				p++;
			continue;
		}
		if (c < 3)
		{
			char *after;
			rgb[c] = strtoul(p, &after, 10);
			if (after == p)
				break;
			c++;
			p = after;
			continue;
		}
		const char *start = p;
		while (p < end && *p != '\n')
			p++;
		const char *stop = p;
		while (stop > start && IsColorBlank(stop[-1]))
			stop--;
		if (size_t(stop - start) == namelen && strncasecmp(start, name, namelen) == 0)
		{
			FString result;
			result.Format("#%02x%02x%02x", unsigned(rgb[0]), unsigned(rgb[1]), unsigned(rgb[2]));
			return result;
		}
		c = 0;
	}

	ReportX11(sc, "X11R6RGB lump is corrupt");
	return FString();
}

int V_GetColor(const uint32_t *palette, const char *str, FScriptPosition *sc)
{
	FString named = V_GetColorStringByName(str, sc);
	return V_GetColorFromString(palette, named.IsNotEmpty() ? named.GetChars() : str, sc);
}

int V_GetColor(const uint32_t *palette, FScanner &sc)
{
	FScriptPosition pos(sc);
	return V_GetColor(palette, sc.TokenText, &pos);
}
