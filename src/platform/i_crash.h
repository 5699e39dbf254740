#pragma once
// The crash reporter: on a fatal signal a second copy of the program writes
// the crash log, with a debugger backtrace, and shows it.

typedef int (*CrashCallback)(char *buffer, char *end);

// In a crash child (the single argument "--cc-handle-crash") writes the
// report and ends the process. Otherwise installs the handler for the
// signals (only 4, 7, 8 and 11 are taken) and returns 0, or -1 when an
// entry was refused; refused entries are set to 0.
int cc_install_handlers(int argc, char **argv, int num_signals, int *signals, const char *filename, CrashCallback callback);
