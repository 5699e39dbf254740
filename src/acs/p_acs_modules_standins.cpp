// The least versions of module loading: they record the call; the validity
// answer is settable.

#include "acs/p_acs.h"
#include "acs/p_acs_modules_standins.h"
#include "playsim/standinlog.h"

bool FBehaviorStandInAllGood = true;

void FBehavior::StaticUnloadModules()
{
	StandInLog.Record("FBehavior::StaticUnloadModules");
}

void FBehavior::StaticLoadModule(int lumpnum, FileReader *reader, int length)
{
	StandInLog.Record("FBehavior::StaticLoadModule", lumpnum, reader != nullptr, length);
}

bool FBehavior::StaticCheckAllGood()
{
	StandInLog.Record("FBehavior::StaticCheckAllGood");
	return FBehaviorStandInAllGood;
}

void FBehavior::StaticLoadDefaultModules()
{
	StandInLog.Record("FBehavior::StaticLoadDefaultModules");
}

void FBehavior::StaticSerializeModuleStates(FSerializer &)
{
}

void P_WriteACSVars(FSerializer &)
{
}

void P_ReadACSVars(FSerializer &)
{
}
