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

} // namespace

// The tic clock is not started yet, so there is nothing to stop.
void I_ShutdownTimer()
{
}

uint32_t I_MSTime()
{
	return uint32_t(MonotonicMS() - TimerBase);
}
