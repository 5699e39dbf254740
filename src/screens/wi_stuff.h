#pragma once
// The level-end statistics screen.

// Draws the level-end screen.
void WI_Drawer();
