#include "platform/i_system.h"

#include <cstdio>
#include <cstring>

void I_PrintStr(const char *text)
{
	// Bytes 28 to 31 are the colour escape and the bar glyphs; each swallows
	// the byte after it. A terminal shows neither, so the text goes out in
	// the runs between them.
	const char *run = text;
	const char *s = text;
	while (*s != '\0')
	{
		if (*s >= 0x1C && *s <= 0x1F)
		{
			fwrite(run, 1, s - run, stdout);
			if (*++s != '\0')
				++s;
			run = s;
			continue;
		}
		++s;
	}
	fwrite(run, 1, s - run, stdout);
	fflush(stdout);
}
