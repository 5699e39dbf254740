#pragma once
// The level-end statistics screen.

// Draws the level-end screen.
void WI_Drawer();

// One tic of the level-end screen. Until the screen exists, the call is
// recorded in StandInLog.
void WI_Ticker();
