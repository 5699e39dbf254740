#pragma once
// The second built-in synthesizer's library, shut down at program exit.

void WildMidi_Shutdown();

#ifdef THYRREL_TEST_HOOKS
// How often it was called since the program started.
extern int WildMidiShutdownCalls;
#endif
