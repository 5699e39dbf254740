#pragma once
// Core's messages leave through one hook, so that core needs nothing above
// it. The console puts in its own print function before main runs, so that
// core's messages reach standard output, the scrollback, the log and the
// notify lines, filtered by level, as every other message does. Until then
// they go to standard output.

#include <cstdarg>

// Message levels.
enum
{
	MSG_LOW = 0,
	MSG_MEDIUM = 1,
	MSG_HIGH = 2,          // Printf without a level, and DPrintf
	MSG_CHAT = 3,
	MSG_TEAMCHAT = 4,
	MSG_LOGONLY = 5,       // the log file only
	MSG_ECHO = 127,        // the console's echo of an entered command
	MSG_FORCENOTIFY = 128, // shown in the notify lines even with messages off
	MSG_BOLD = 200,
};

struct FPrintHooks
{
	// Formats and prints at a level; returns the number of characters handed
	// on, 0 when nothing was printed. The default writes to standard output
	// without colour escapes and drops log-only text, as there is no log.
	int (*VPrintf)(int printlevel, const char *format, va_list parms);
	// The "developer" level, which gates developer messages; 0 by default.
	int (*DeveloperLevel)();
};

extern FPrintHooks PrintHooks;
// Core's own hooks, which PrintHooks holds until the console replaces them.
extern const FPrintHooks DefaultPrintHooks;

// Core's print functions: format and print through the hook.
int CorePrintf(int printlevel, const char *format, ...) __attribute__((format(printf, 2, 3)));
int CorePrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
