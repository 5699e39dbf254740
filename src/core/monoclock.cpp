/*
 * Elapsed time as double seconds from the monotonic clock.
 */
#include "core/monoclock.h"

#include <ctime>

double MonotonicSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
