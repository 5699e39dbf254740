// The least versions of starting and stopping scripts.

#include "acs/p_acs.h"
#include "acs/p_acs_script_standins.h"

#include "gameflow/g_level.h"
#include "core/standinlog.h"

// Every P_StartScript call returns this unchanged until a test assigns another value.
int P_StartScriptStandInResult = 0;

void FBehavior::StaticStartTypedScripts(uint16_t type, AActor *activator, bool always, int arg1, bool runNow)
{
	StandInRecord("FBehavior::StaticStartTypedScripts", int(type), activator, always, arg1, runNow);
}

void FBehavior::StaticStopMyScripts(AActor *actor)
{
	StandInRecord("FBehavior::StaticStopMyScripts", actor);
}

int P_StartScript(AActor *who, line_t *where, int script, const char *map, const int *args, int argcount, int flags)
{
	FString argtext;
	// Joins the arguments with single spaces: args {3, -1, 7} with argcount 3 give "3 -1 7", and
	// argcount 0 gives an empty text.
	for (int i = 0; i < argcount; i++)
		argtext.AppendFormat("%s%d", i == 0 ? "" : " ", args[i]);
	// The line's index in level.lines, found by pointer difference, so where must point into that
	// array; null is recorded as -1.
	const int lineno = where != nullptr ? int(where - &level.lines[0]) : -1;
	// A null map name is logged as the text "null".
	StandInRecord("P_StartScript", who, lineno, script, map != nullptr ? map : "null", argtext.GetChars(), argcount, flags);
	return P_StartScriptStandInResult;
}

void P_SuspendScript(int script, const char *map)
{
	StandInRecord("P_SuspendScript", script, map != nullptr ? map : "null");
}

void P_TerminateScript(int script, const char *map)
{
	StandInRecord("P_TerminateScript", script, map != nullptr ? map : "null");
}

void P_DoDeferedScripts()
{
	StandInRecord("P_DoDeferedScripts");
}
