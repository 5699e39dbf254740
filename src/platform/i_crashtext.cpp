// The engine's own head of a crash report. Runs inside the crash signal
// handler, so it only formats into the given buffer and reads globals.

#include <cstdio>

#include "core/foundationimports.h"
#include "core/fstring.h"
#include "core/version.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"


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

// Level (0) and title level (7) are the states with a map.
void AddLevel(FCrashText &text)
{
	const FCrashReportImports &from = FoundationImports.CrashReport;
	const bool inlevel = from.GameState != nullptr && (*from.GameState == 0 || *from.GameState == 7);
	if (!inlevel || from.MapName == nullptr)
	{
		text.Add("\n\nNot in a level.");
		return;
	}
	text.Add("\n\nCurrent map: %s", from.MapName->GetChars());
	if (from.ViewActive == nullptr || !*from.ViewActive)
	{
		text.Add("\n\nView not active.");
		return;
	}
	// Until the renderer tells where its view is, nothing is said of it.
	if (from.ViewPos == nullptr || from.ViewAngle == nullptr)
		return;
	text.Add("\n\nviewx = %f", from.ViewPos->X);
	text.Add("\nviewy = %f", from.ViewPos->Y);
	text.Add("\nviewz = %f", from.ViewPos->Z);
	text.Add("\nviewangle = %f", *from.ViewAngle);
}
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

	for (int i = 0; i < Wads.GetNumWads(); ++i)
		text.Add("\nWad %d: %s", i, Wads.GetWadFullName(i));
	AddLevel(text);

	char *p = text.pos < text.end ? text.pos : text.end;
	*p++ = '\n';
	*p = '\0';
	return int(p - buffer) + 1;
}
