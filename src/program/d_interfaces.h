#pragma once
// The interfaces through which a lower layer calls up into a higher one are
// declared in the lower layer and filled here, by the program, once at
// start-up; each is checked complete right after, so that an entry left
// empty stops the program by name before anything calls it.

// Fills every boundary interface. Called first thing by the program's entry
// and by the test programs' main; calling it again fills the same entries.
void D_FillInterfaces();

// A fatal error naming the first entry of any boundary interface that is
// not set.
void D_CheckInterfaces();
