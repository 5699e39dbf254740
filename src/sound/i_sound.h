#pragma once
// Starting and stopping the sound back end.

// Creates the sound back end for the rest of the run.
void I_InitSound();
// Shuts the back end down; nothing when there is none.
void I_ShutdownSound();
