#pragma once
// The automap.

// The automap is showing in place of the view.
extern bool automapactive;

// Closes the automap.
void AM_Stop();
