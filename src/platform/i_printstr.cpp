#include "platform/i_system.h"

#include <cstdio>
#include <cstring>

void I_PrintStr(const char *text)
{
	// Bytes 28 to 31 are the colour escape and the bar glyphs; each swallows
	// the byte after it. A terminal shows neither.
	char stackbuf[1024];
	size_t len = strlen(text);
	char *out = len < sizeof(stackbuf) ? stackbuf : new char[len + 1];
	char *p = out;
	for (const char *s = text; *s != '\0'; ++s)
	{
		if (*s >= 0x1C && *s <= 0x1F)
		{
			if (*++s == '\0')
				break;
			continue;
		}
		*p++ = *s;
	}
	fwrite(out, 1, p - out, stdout);
	fflush(stdout);
	if (out != stackbuf)
		delete[] out;
}
