#pragma once
// Start-up sequence.

// Set for batch runs without output.
extern bool batchrun;
// The title and demo sequence moves to its next page at the next tic.
extern bool advancedemo;

void D_YelkMain();
