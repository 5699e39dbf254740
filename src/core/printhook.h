#pragma once
// Core's messages leave through the foundation's imports, so that core
// needs nothing above it. The program puts in the console's print function
// at start-up, so that core's messages reach standard output, the
// scrollback, the log and the notify lines, filtered by level, as every
// other message does. Until then they go to standard output.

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

// Core's print functions: format and print through the imports.
int CorePrintf(int printlevel, const char *format, ...) __attribute__((format(printf, 2, 3)));
int CorePrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
