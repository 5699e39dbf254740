#pragma once
// Binary and text maps for tests: the shared map writer, and the map wrapped
// as "maps/NAME.wad" in a zip.

#include <string>

#include "support/archive_builder.h"
#include "writers/map_writer.h"

// A zip holding this map as "maps/NAME.wad".
Bytes MapZip(const MapDesc &map, const std::string &name);
