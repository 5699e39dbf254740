#pragma once
// Binary and text maps for tests: the shared map writer, and the map wrapped
// as "maps/NAME.wad" in a zip.

#include <string>

#include "support/archive_builder.h"
#include "writers/map_writer.h"

// A zip holding this map as "maps/NAME.wad".
Bytes MapZip(const MapDesc &map, const std::string &name);

// One rectangular room as a whole map: its four walls, one leaf of their
// four segs and no nodes, as a node builder writes a convex level.
MapDesc SingleRoomMap(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
