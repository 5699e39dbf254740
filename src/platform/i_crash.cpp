#include "platform/i_crash.h"

// Crash reporting is not in place yet; a fatal signal ends the process the
// default way.
int cc_install_handlers(int, char **, int, int *, const char *, CrashCallback)
{
	return 0;
}
