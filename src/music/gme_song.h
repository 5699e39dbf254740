#pragma once
// Game-console music rendered by the game-music emulator library into a
// stream.

#include <cstdint>

class FileReader;
class MusInfo;

// The library's type text for a file's first four bytes (little-endian);
// empty when it knows none.
const char *GME_CheckFormat(uint32_t header);
// Null when the data is no song of that type; the reader is then back where
// it was.
MusInfo *GME_OpenSong(FileReader &reader, const char *fmt);
