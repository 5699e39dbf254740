// The platform's part of the fatal-error path: the report goes to the log
// file as well as to standard error, and a failed allocation is fatal.

#include "platform/i_system.h"

#include <cstdio>

#include "console/c_console.h"

namespace
{

void ReportFatal(const char *message)
{
	if (Logfile != nullptr)
	{
		fprintf(Logfile, "\n**** DIED WITH FATAL ERROR:\n%s\n", message);
		fflush(Logfile);
	}
	fprintf(stderr, "%s\n", message);
}

// Put in before main runs, so that even a fatal error of start-up reaches
// the log.
struct FReporterInstaller
{
	FReporterInstaller() { I_ReportFatalError = ReportFatal; }
} ReporterInstaller;

} // namespace

void NewHandlerFatal()
{
	I_FatalError("Failed to allocate memory from system heap");
}
