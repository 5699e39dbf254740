// The built-in synthesizers have no instruments or patches to load or free
// yet; music start-up and shutdown still make their calls.

#include "softsynths/timidity.h"
#include "softsynths/wildmidi_lib.h"

#ifdef THYRREL_TEST_HOOKS
int Timidity::LoadConfigCalls;
int Timidity::FreeAllCalls;
int WildMidiShutdownCalls;
#endif

void Timidity::LoadConfig()
{
#ifdef THYRREL_TEST_HOOKS
	LoadConfigCalls++;
#endif
}

void Timidity::FreeAll()
{
#ifdef THYRREL_TEST_HOOKS
	FreeAllCalls++;
#endif
}

void WildMidi_Shutdown()
{
#ifdef THYRREL_TEST_HOOKS
	WildMidiShutdownCalls++;
#endif
}
