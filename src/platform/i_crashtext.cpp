// The engine's own head of a crash report. Runs inside the crash signal
// handler, so it only formats into the given buffer and reads globals.

#include <cstdio>

#include "core/version.h"
#include "objects/dargs.h"
#include "platform/i_system.h"

namespace
{
// Appends to the report, cutting each piece at the space left.
struct FCrashText
{
	char *pos;
	char *end;

	template <typename... T> void Add(const char *format, T... args)
	{
		if (pos >= end)
			return;
		int n = snprintf(pos, end - pos, format, args...);
		if (n < 0)
			return;
		pos += n < end - pos ? n : end - pos - 1;
	}
};
}

int CrashTextCallback(char *buffer, char *end)
{
	// Two bytes stay free for the final newline and NUL.
	FCrashText text{buffer, end - 2};
	if (text.pos < text.end)
		*text.pos = '\0';

	text.Add("Thyrrel version %s (%s)\n", GetVersionString(), GetGitHash());
	text.Add("Compiler version: %s\n", __VERSION__);
	text.Add("\nCommand line:");
	for (int i = 0; Args != nullptr && i < Args->NumArgs(); ++i)
		text.Add(" %s", Args->GetArg(i));
	text.Add("\n");

	// Neither game data files nor levels can be loaded yet, so the report
	// has no files to list and is never in a level.
	text.Add("\n\nNot in a level.");

	char *p = text.pos < text.end ? text.pos : text.end;
	*p++ = '\n';
	*p = '\0';
	return int(p - buffer) + 1;
}
