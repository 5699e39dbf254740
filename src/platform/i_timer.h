#pragma once
// Tic clock: 35 tics per second, counted by a real-time interval timer's
// signal or, when that timer cannot start, by polling the millisecond clock.

#include <cstdint>

constexpr int TICRATE = 35;

// Chosen on the first call through any of them; null before I_InitTimer.
// I_GetTime returns the current tic and, with saveMS, records the
// millisecond clock at the start of that tic for interpolation.
extern int (*I_GetTime)(bool saveMS);
// Waits until the tic number exceeds prevtic and returns it.
extern int (*I_WaitForTic)(int prevtic);
// true stops game time, false resumes it where it stopped.
extern void (*I_FreezeTime)(bool frozen);

// Starts SDL's timer subsystem and points the three functions above at the
// variants that choose the implementation on first use.
void I_InitTimer();
void I_ShutdownTimer();

// The fraction of the current tic that has passed, in [0, 1]; 1 before a
// tic's start was recorded. With ms given, stores the end of the tic there.
float I_GetTimeFrac(uint32_t *ms);

// Milliseconds of game time: the clock less the base that thawing moves.
uint32_t I_MSTime();
// The raw millisecond clock, for frame rates and texture animation.
uint32_t I_FPSTime();

// Sleeps count seventieths of a second, all of them even when the tic
// signal interrupts the sleep.
void I_WaitVBL(int count);

#ifdef THYRREL_TEST_HOOKS
// Tests that depend on timing (double clicks, redraw rates) script the
// clock: once set, the millisecond clock reads the set value until it is set
// again or released. Setting it also picks the polling tic clock when none
// is chosen yet, so that tic numbers follow the scripted clock.
void I_SetMSTime(uint32_t ms);
void I_ReleaseMSTime();
// Counts the waits on the tic semaphore that ended in I_WaitForTic, not
// those that only drained posts that had piled up.
int I_TicWakeups();
// True when the signal-driven variant was chosen.
bool I_TimerIsSignaled();
// Returns the clock to its state before I_InitTimer, so that a test can
// watch the choice of variant again: the interval timer stopped, SIGALRM
// back to its default, the three functions null, every count, stamp and
// base at zero and the clock no longer scripted.
void I_ResetTimer();
#endif
