// The platform's part of the fatal-error path: the report goes to the log
// file as well as to standard error, and a failed allocation is fatal.

#include "platform/i_system.h"

#include <cstdio>

#include "console/c_console.h"

void I_ReportFatalToLog(const char *message)
{
	if (Logfile != nullptr)
	{
		fprintf(Logfile, "\n**** DIED WITH FATAL ERROR:\n%s\n", message);
		fflush(Logfile);
	}
	fprintf(stderr, "%s\n", message);
}

void NewHandlerFatal()
{
	I_FatalError("Failed to allocate memory from system heap");
}
