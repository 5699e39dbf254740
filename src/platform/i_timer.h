#pragma once
// Tic clock: 35 tics per second.

#include <cstdint>

void I_ShutdownTimer();

// Milliseconds since the timer's base, the moment the program was loaded;
// wraps after 49 days as every 32-bit millisecond count does.
uint32_t I_MSTime();
