#pragma once
// The crash reporter: on a fatal signal a second copy of the program writes
// the crash log.

typedef int (*CrashCallback)(char *buffer, char *end);

// Returns 0 when the handlers are in place.
int cc_install_handlers(int argc, char **argv, int num_signals, int *signals, const char *filename, CrashCallback callback);
