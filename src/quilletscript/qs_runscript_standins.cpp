// The least version of starting a level script by number: it records the
// call and answers what a test set (no script by default).

#include "core/standinlog.h"
#include "quilletscript/qs_script.h"

bool T_RunScriptStandInResult = false;

bool T_RunScript(int snum, AActor *trigger)
{
	StandInRecord("T_RunScript", snum, trigger);
	return T_RunScriptStandInResult;
}
