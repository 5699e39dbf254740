#pragma once
// Fields of the binary map lumps, which are little-endian records decoded
// field by field: their 26- and 30-byte records have no natural layout in
// memory.

#include <cstdint>

#include "core/tarray.h"

struct MapData;

inline int16_t LumpShort(const uint8_t *p)
{
	return int16_t(uint16_t(p[0] | p[1] << 8));
}

inline uint16_t LumpUShort(const uint8_t *p)
{
	return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t LumpULong(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void PutLumpShort(uint8_t *p, int16_t value)
{
	p[0] = uint8_t(uint16_t(value));
	p[1] = uint8_t(uint16_t(value) >> 8);
}

// The whole slot; empty when the slot is.
TArray<uint8_t> ReadMapLump(MapData *map, int slot);
