#include "platform/d_main.h"

bool batchrun;

// The start-up sequence has nothing to load yet; returning ends the program
// cleanly.
void D_YelkMain()
{
}
