#pragma once
// The string hashes behind every name-keyed table. Stateless; callers reduce
// the 32-bit result to their bucket count themselves.

#include <cstddef>
#include <cstdint>

// The bytes as they are; 0 for null or a length of 0.
uint32_t SuperFastHash(const char *data, size_t len);
// Letter case ignored (C-locale tolower per byte); 0 for null or a length of 0.
uint32_t SuperFastHashI(const char *data, size_t len);

// Case-insensitive key of a NUL-terminated text; 0 for null or empty.
uint32_t MakeKey(const char *s);
uint32_t MakeKey(const char *s, size_t len);
