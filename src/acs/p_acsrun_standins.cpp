// The least run of a script until the interpreter lands: a script asked to
// leave is taken out as the end of a run does; any other stays as it is.

#include "acs/p_acs.h"

#include "core/standinlog.h"

#ifdef THYRREL_TEST_HOOKS
void (*ACSRunObserver)(DLevelScript *script);
#endif

int DLevelScript::RunScript()
{
	StandInRecord("DLevelScript::RunScript", script);
#ifdef THYRREL_TEST_HOOKS
	if (ACSRunObserver != nullptr)
		ACSRunObserver(this);
#endif
	if (state == SCRIPT_PleaseRemove)
	{
		DACSThinker *thinker = DACSThinker::Active();
		if (thinker != nullptr)
		{
			DLevelScript **registered = thinker->RunningScripts.CheckKey(script);
			if (registered != nullptr && *registered == this)
				thinker->RunningScripts.Remove(script);
		}
		Unlink();
	}
	return 1;
}
