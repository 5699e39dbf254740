#pragma once
// The reader of the sound definition lumps (SNDINFO format).

// Reads one lump of sound definitions over the current ones; a script error
// stops it with the lump's name and line.
void S_ReadSndInfoLump(int lump);
