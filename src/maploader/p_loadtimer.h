#pragma once
// The stopwatch of map loading: seconds as a double, fed by the monotonic
// clock, read only for the optional printout of load times.

#include "core/monoclock.h"

struct cycle_t
{
	double Sec = 0;

	void Reset()
	{
		Sec = 0;
	}

	void Clock()
	{
		Sec -= Now();
	}

	void Unclock()
	{
		Sec += Now();
	}

	double TimeMS() const
	{
		return Sec * 1e3;
	}

private:
	static double Now()
	{
		return MonotonicSeconds();
	}
};
