// The log file: everything printed, without colour escapes, flushed after
// every write so that it survives a crash.

#include "console/c_console.h"
#include "core/cmdlib.h"

FILE *Logfile;

// An open log is closed first, so that its handle is never lost.
void execLogfile(const char *fn, bool append)
{
	if (Logfile != nullptr)
		fclose(Logfile);
	Logfile = fopen(fn, append ? "a" : "w");
	if (Logfile != nullptr)
		Printf("Log started: %s\n", myasctime());
	else
		Printf("Could not start log\n");
}

void Cmd_logfile(int argc, const char *const *argv)
{
	if (Logfile != nullptr)
	{
		Printf("Log stopped: %s\n", myasctime());
		fclose(Logfile);
		Logfile = nullptr;
	}
	if (argc >= 2)
		execLogfile(argv[1], argc >= 3);
}
