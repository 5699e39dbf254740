#pragma once
// Tic clock: 35 tics per second.

#include <cstdint>

void I_ShutdownTimer();

constexpr int TICRATE = 35;

// Tics since the timer's base, from the millisecond clock. With waitForTic,
// first waits until the count differs from the one returned last.
int I_GetTime(bool waitForTic);

// Milliseconds since the timer's base, the moment the program was loaded;
// wraps after 49 days as every 32-bit millisecond count does.
uint32_t I_MSTime();

#ifdef THYRREL_TEST_HOOKS
// Tests that depend on timing (double clicks, redraw rates) script the
// clock: once set, I_MSTime returns the set value, and I_GetTime the tics it
// makes, until it is set again or released.
void I_SetMSTime(uint32_t ms);
void I_ReleaseMSTime();
#endif
