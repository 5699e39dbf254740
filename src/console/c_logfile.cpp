// The log file: everything printed, without colour escapes, flushed after
// every write so that it survives a crash.

#include <ctime>

#include "console/c_console.h"

FILE *Logfile;

namespace
{

// PENDING: myasctime
const char *LogTime()
{
	static char text[50];
	time_t now = time(nullptr);
	tm *local = localtime(&now);
	if (local == nullptr || strftime(text, sizeof(text), "%F %T", local) == 0)
		return "Unknown\n";
	return text;
}

} // namespace

void execLogfile(const char *fn, bool append)
{
	if (Logfile != nullptr)
		fclose(Logfile);
	Logfile = fopen(fn, append ? "a" : "w");
	if (Logfile != nullptr)
		Printf("Log started: %s\n", LogTime());
	else
		Printf("Could not start log\n");
}

void Cmd_logfile(int argc, const char *const *argv)
{
	if (Logfile != nullptr)
	{
		Printf("Log stopped: %s\n", LogTime());
		fclose(Logfile);
		Logfile = nullptr;
	}
	if (argc >= 2)
		execLogfile(argv[1], argc >= 3);
}
