// Core's print functions and their defaults.

#include "core/printhook.h"

#include <cstdio>

#include "core/foundationimports.h"
#include "core/fstring.h"

namespace
{

// Bytes 28 to 31 are the colour escape and the bar glyphs; each swallows the
// byte after it, and a terminal shows neither.
void WriteWithoutEscapes(const char *text)
{
	for (const char *s = text; *s != '\0'; ++s)
	{
		if (*s >= 0x1C && *s <= 0x1F)
		{
			if (*++s == '\0')
				break;
			continue;
		}
		fputc(*s, stdout);
	}
	fflush(stdout);
}

} // namespace

int CoreDefaultVPrintf(int printlevel, const char *format, va_list parms)
{
	if (printlevel == MSG_LOGONLY)
		return 0;
	FString text;
	text.VFormat(format, parms);
	WriteWithoutEscapes(text.GetChars());
	return int(text.Len());
}

int CoreDefaultDeveloperLevel()
{
	return 0;
}

int CorePrintf(int printlevel, const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = FoundationImports.Print.VPrintf(printlevel, format, argptr);
	va_end(argptr);
	return count;
}

int CorePrintf(const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = FoundationImports.Print.VPrintf(MSG_HIGH, format, argptr);
	va_end(argptr);
	return count;
}
