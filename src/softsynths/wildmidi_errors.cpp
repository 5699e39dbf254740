// The library's error output: coded errors to the console in red, free text
// (warnings) to standard error.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/c_console.h"
#include "softsynths/wildmidi_internal.h"

// Prints one coded error to the console with the calling function and line, then the code's text,
// then wmfor if it is given, then the system's text for error if it is nonzero.
void _WM_ERROR(const char *func, unsigned int lne, int wmerno, const char *wmfor, int error)
{
	static const char *const errors[] = {"No error", "Unable to obtain memory", "Unable to stat", "Unable to load",
		"Unable to open", "Unable to read", "Invalid or Unsuported file format", "File corrupt",
		"Library not Initialized", "Invalid argument", "Library Already Initialized", "Not a midi file",
		"Refusing to load unusually long file"};
	// The table holds one text per error code, in enum order. A code outside 0 to WM_ERR_LONGFIL
	// gets a fixed text, so it never indexes past the table.
	const char *message = wmerno >= 0 && wmerno <= WM_ERR_LONGFIL ? errors[wmerno] : "Invalid error code";

	if (wmfor != nullptr && error != 0)
		Printf("\034GlibWildMidi(%s:%u): ERROR %s %s (%s)\n", func, lne, message, wmfor, strerror(error));
	else if (wmfor != nullptr)
		Printf("\034GlibWildMidi(%s:%u): ERROR %s %s\n", func, lne, message, wmfor);
	else if (error != 0)
		Printf("\034GlibWildMidi(%s:%u): ERROR %s (%s)\n", func, lne, message, strerror(error));
	else
		Printf("\034GlibWildMidi(%s:%u): ERROR %s\n", func, lne, message);
}

// Formats a printf-style message to standard error and ends it with a newline.
void _WM_ERROR_NEW(const char *fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	// The carriage return first moves to the start of the line, so the message overwrites any
	// partial line on a terminal.
	fputc('\r', stderr);
	vfprintf(stderr, fmt, args);
	fputc('\n', stderr);
	va_end(args);
}
