#pragma once
// The level-end statistics screen.

// Draws the level-end screen.
void WI_Drawer();

// One tic of the level-end screen. Until the screen exists, the call is
// recorded in StandInLog.
void WI_Ticker();

struct wbstartstruct_t;
// Starts the level-end screen with the finished level's results; its end
// continues with G_WorldDone. Until the screen exists, the call is recorded
// in StandInLog and the screen ends at once.
void WI_Start(wbstartstruct_t *wbstartstruct);
