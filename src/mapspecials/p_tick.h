#pragma once
// The play tic: whether the level advances this tic, and in which order the
// players, the script handlers, the status bar, the thinkers and the
// level's timed rules step.

// One tic of play. Called by the game ticker in the level and title-level
// states.
void P_Ticker();
// Whether a menu or the console holds play this tic; when it does, sound
// is paused too.
bool P_CheckTickerPaused();
// The level's per-tic rules: the deathmatch time limit.
void P_UpdateSpecials();
