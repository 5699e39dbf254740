// The least versions of the script global variables and the string lookup.

#include "acs/p_acs.h"

int32_t ACS_GlobalVars[NUM_GLOBALVARS];
FWorldGlobalArray ACS_GlobalArrays[NUM_GLOBALVARS];

#ifdef THYRREL_TEST_HOOKS
TArray<FString> ACSStandInStrings;
#endif

const char *FBehavior::StaticLookupString(uint32_t index)
{
#ifdef THYRREL_TEST_HOOKS
	if (index < ACSStandInStrings.Size())
		return ACSStandInStrings[index].GetChars();
#endif
	(void)index;
	return nullptr;
}
