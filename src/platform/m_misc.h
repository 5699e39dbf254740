#pragma once
// Whole-file helpers of the platform layer.

#include <cstddef>
#include <cstdint>

// Reads the whole file into a new byte array, which the caller releases with
// delete[], and returns its size. A file that cannot be opened, measured or
// fully read raises a recoverable error.
size_t M_ReadFile(const char *name, uint8_t **buffer);
