#pragma once
// Start-up sequence.

// Set for batch runs without output.
extern bool batchrun;

void D_YelkMain();
