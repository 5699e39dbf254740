// Colour texts. Colour names come from the X11R6RGB lump; until lumps are
// loaded no name is known.

#include "video/v_palette.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"

namespace
{

int HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// A component of one or two hexadecimal digits; a bad digit is reported and
// gives 0.
int ParseComponent(const char *text)
{
	int value = 0;
	for (const char *p = text; *p != '\0'; p++)
	{
		int digit = HexDigit(*p);
		if (digit < 0)
		{
			Printf("Bad hex number: %s\n", text);
			return 0;
		}
		value = value * 16 + digit;
	}
	return value;
}

bool IsColorBlank(char c)
{
	return c >= 0 && c <= ' ' && c != '\0';
}

} // namespace

int V_GetColorFromString(const uint32_t *, const char *colorstring, FScriptPosition *)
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
				c[i] = ParseComponent(pair);
			}
		}
		else if (len == 4)
		{
			for (int i = 0; i < 3; i++)
			{
				char pair[3] = {colorstring[1 + i], colorstring[1 + i], '\0'};
				c[i] = ParseComponent(pair);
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
				c[i] = ParseComponent(pair);
			}
		}
	}
	return c[0] << 16 | c[1] << 8 | c[2];
}

FString V_GetColorStringByName(const char *, FScriptPosition *)
{
	return FString();
}
