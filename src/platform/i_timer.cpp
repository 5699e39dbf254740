#include "platform/i_timer.h"

// The tic clock is not started yet, so there is nothing to stop.
void I_ShutdownTimer()
{
}
