#pragma once
// The specials' steps of a level's set-up and teardown (3D floors,
// specials, polyobjects, portals), noted in the call log among the
// stand-ins' calls while the scope lives, so that a test reads the whole
// order of a load as one table. A fixture holds one as a member.

#include "mapspecials/p_spec.h"
#include "core/standinlog.h"

class FSetupStepsInLog
{
public:
	FSetupStepsInLog() : Saved(SpecialsTestHooks.SetupStepObserver)
	{
		SpecialsTestHooks.SetupStepObserver = [](const char *step) { StandInLog.Record(step); };
	}
	~FSetupStepsInLog() { SpecialsTestHooks.SetupStepObserver = Saved; }
	FSetupStepsInLog(const FSetupStepsInLog &) = delete;
	FSetupStepsInLog &operator=(const FSetupStepsInLog &) = delete;

private:
	void (*Saved)(const char *step);
};
