// The least versions of starting and stopping scripts.

#include "acs/p_acs.h"

#include "playsim/standinlog.h"

void FBehavior::StaticStartTypedScripts(uint16_t type, AActor *activator, bool always, int arg1, bool runNow)
{
	StandInLog.Record("FBehavior::StaticStartTypedScripts", int(type), activator, always, arg1, runNow);
}

void FBehavior::StaticStopMyScripts(AActor *actor)
{
	StandInLog.Record("FBehavior::StaticStopMyScripts", actor);
}
