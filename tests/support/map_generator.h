#pragma once
// Deterministic test maps of any size: a grid of square rooms joined by
// two-sided walls, some of them split into several colinear lines, with
// square and diamond pillars (rooms that are not convex), raised platforms
// (steps into a sector of their own) and, optionally, a polyobject kept in
// the void beside the grid with its start spot in the first room. The same
// seed and size always give the same map; nothing is read from outside.

#include <cstdint>
#include <string>

#include "support/map_builder.h"

// Editor numbers of the polyobject things the generator places.
constexpr int16_t GEN_POLY_ANCHOR = 9300;
constexpr int16_t GEN_POLY_SPOT = 9301;

struct MapGeneratorOptions
{
	int roomsAcross = 4;
	int roomsDown = 4;
	uint32_t seed = 1;
	bool polyobject = true;
	int16_t roomSize = 256;
};

// The grid's room at column i, row j is sector j * roomsAcross + i; its
// corners are (i * roomSize, j * roomSize) and one room size further.
// Platforms get the sectors after the rooms. Orsek layout, so that the
// polyobject's start line can carry its number.
MapDesc GenerateMap(const MapGeneratorOptions &options);

// A square grid whose line count is about the one asked for.
MapGeneratorOptions OptionsForLines(int lines, uint32_t seed = 1);

// The same map as UYMF text in the "Orsek" namespace.
std::string TextMapOf(const MapDesc &map);
