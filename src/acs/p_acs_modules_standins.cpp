// The least versions of module loading: they record the call; the validity
// answer is settable.

#include "acs/p_acs.h"
#include "acs/p_acs_modules_standins.h"
#include "core/standinlog.h"

// StaticCheckAllGood returns this, and it starts true. A test that wants a failed validity check
// must set it false first, and it stays so until reset.
bool FBehaviorStandInAllGood = true;

void FBehavior::StaticUnloadModules()
{
	StandInRecord("FBehavior::StaticUnloadModules");
}

void FBehavior::StaticLoadModule(int lumpnum, FileReader *reader, int length)
{
	// Records only whether a reader was given, not the pointer itself, and reads nothing from it.
	StandInRecord("FBehavior::StaticLoadModule", lumpnum, reader != nullptr, length);
}

bool FBehavior::StaticCheckAllGood()
{
	StandInRecord("FBehavior::StaticCheckAllGood");
	return FBehaviorStandInAllGood;
}

void FBehavior::StaticLoadDefaultModules()
{
	StandInRecord("FBehavior::StaticLoadDefaultModules");
}

// This and the two functions below record nothing and leave the serializer untouched.
void FBehavior::StaticSerializeModuleStates(FSerializer &)
{
}

void P_WriteACSVars(FSerializer &)
{
}

void P_ReadACSVars(FSerializer &)
{
}
