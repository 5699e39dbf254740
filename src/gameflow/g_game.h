#pragma once
// Game flow: the game ticker, demos and game actions.

// Finishes a demo being recorded or played back; true when one was.
bool G_CheckDemoStatus();
