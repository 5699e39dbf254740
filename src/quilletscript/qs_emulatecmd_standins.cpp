// The least version of the legacy console commands a script may run: it
// records the command's text.

#include "core/standinlog.h"
#include "quilletscript/qs_functions.h"

void QS_EmulateCmd(const char *string)
{
	StandInRecord("QS_EmulateCmd", string);
}
