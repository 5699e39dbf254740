#pragma once
// Drawing one frame by game state.

// Draws the frame of the current game state and shows it.
void D_Display();
