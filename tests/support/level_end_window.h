#pragma once
// The level-end screen of the real program in its window, as a person gets
// through it: the use key pressed now and then (the screen takes buttons
// from the tic commands) until the program announces the next map.

#include <string>

#include "support/playable_window.h"

// Waits up to the seconds for the arrival text (the "mapNN - Name" line a
// level prints when it starts) to appear count times, pressing the use key
// once a second while press is set. False when it never came.
bool PressOnToMap(FPlayableWindow &window, const std::string &arrival, bool press, int seconds = 60, size_t count = 1);
