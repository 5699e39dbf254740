#pragma once
// Tic clock: 35 tics per second.

void I_ShutdownTimer();
