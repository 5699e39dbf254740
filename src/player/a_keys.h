#pragma once
// Lock definitions and the messages of locked doors.

// Reads the lock definitions; start-up.
void P_InitKeyMessages();
// Frees them; shutdown.
void P_DeinitKeyMessages();
