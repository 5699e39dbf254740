#pragma once
// Music lumps and files may come packed with gzip.

#include <cstdint>

class FileReader;

// The unpacked contents of a whole gzip file, as a reader that owns them;
// null when the header, the data or the stored size is wrong. The packed
// bytes stay the caller's.
FileReader *UnpackGzipMusic(const uint8_t *data, long size);
