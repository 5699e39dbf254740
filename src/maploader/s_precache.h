#pragma once
// The sounds of a new level: what its actors, the game and the level name.

// Loads the sounds the level uses and unloads the others.
void S_PrecacheLevel();
