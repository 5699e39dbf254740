#pragma once
// The built-in sample-based synthesizer's configuration, which music start-up
// loads and shutdown frees.

namespace Timidity
{
void LoadConfig();
void FreeAll();

#ifdef THYRREL_TEST_HOOKS
// How often each was called since the program started.
extern int LoadConfigCalls;
extern int FreeAllCalls;
#endif
} // namespace Timidity
