#pragma once
// Whole-file helpers of the platform layer, and the response files of the
// command line.

#include <cstddef>
#include <cstdint>

// Reads the whole file into a new byte array, which the caller releases with
// delete[], and returns its size. A file that cannot be opened, measured or
// fully read raises a recoverable error.
size_t M_ReadFile(const char *name, uint8_t **buffer);
// The same into a block of M_Malloc, released with M_Free.
size_t M_ReadFileMalloc(const char *name, uint8_t **buffer);
// Replaces the file with length bytes of source: written in full beside it
// and renamed over it, so that on any failure (false) the old file stays as
// it was. A new file gets 0666 less the process's mask.
bool M_WriteFile(const char *name, const void *source, int length);

// Puts the arguments of every "@file" of the command line in its place.
void M_FindResponseFile();
