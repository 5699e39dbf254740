#pragma once
// The automap.

// The automap is showing in place of the view.
extern bool automapactive;

// Closes the automap.
void AM_Stop();

// Reads the automap's definitions.
void AM_StaticInit();
// Forgets the automap colour sets.
void AM_ClearColorsets();
