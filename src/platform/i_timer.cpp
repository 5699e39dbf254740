#include "platform/i_timer.h"

#include <time.h>

namespace
{

uint64_t MonotonicMS()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

const uint64_t TimerBase = MonotonicMS();

#ifdef THYRREL_TEST_HOOKS
bool ScriptedClock;
uint32_t ScriptedMS;
#endif

} // namespace

// The tic clock is not started yet, so there is nothing to stop.
void I_ShutdownTimer()
{
}

int I_GetTime(bool waitForTic)
{
	static int lasttic;
	int tic = int(uint64_t(I_MSTime()) * TICRATE / 1000);
#ifdef THYRREL_TEST_HOOKS
	// A scripted clock only moves when the test moves it.
	if (ScriptedClock)
		waitForTic = false;
#endif
	while (waitForTic && tic == lasttic)
	{
		timespec pause = {0, 1000000};
		nanosleep(&pause, nullptr);
		tic = int(uint64_t(I_MSTime()) * TICRATE / 1000);
	}
	lasttic = tic;
	return tic;
}

uint32_t I_MSTime()
{
#ifdef THYRREL_TEST_HOOKS
	if (ScriptedClock)
		return ScriptedMS;
#endif
	return uint32_t(MonotonicMS() - TimerBase);
}

#ifdef THYRREL_TEST_HOOKS
void I_SetMSTime(uint32_t ms)
{
	ScriptedClock = true;
	ScriptedMS = ms;
}

void I_ReleaseMSTime()
{
	ScriptedClock = false;
}
#endif
