/*
 * Waits a second at a time for the arrival text, tapping space between waits; a failed key press
 * is reported and the waiting goes on.
 */
#include "support/level_end_window.h"

#include <gtest/gtest.h>

bool PressOnToMap(FPlayableWindow &window, const std::string &arrival, bool press, int seconds, size_t count)
{
	for (int second = 0; second < seconds; second++)
	{
		if (window.WaitForCount(arrival, count, 1.0))
			return true;
		std::string error;
		if (press && !window.Keys({"keydown space", "sleep 0.15", "keyup space"}, error))
			ADD_FAILURE() << error;
	}
	return false;
}
