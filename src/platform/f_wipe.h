#pragma once
// Screen wipes between game states. Until they exist no wipe is ever
// started, so every frame shows the new picture at once.

// Captures the old picture for a wipe of that type; false when none runs.
bool wipe_StartScreen(int type);
void wipe_EndScreen();
// Advances the wipe; true when it is over.
bool wipe_ScreenWipe(int ticks);
void wipe_Cleanup();
