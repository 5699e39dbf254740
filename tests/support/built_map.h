#pragma once
// A map written by a test loaded into the level as the map loader does
// (geometry, nodes, blockmap), with no actors and no level start: what the
// harnesses that draw or walk a made-up map stand on.

#include "support/map_builder.h"
#include "support/temp_dir.h"

// Writes the map as MAP01 of a wad in dir, opens it as the only archive over
// the textures a made-up map names ("FLOOR", "CEILING", "WALL") and loads
// it; whatever level geometry was there before is freed first.
void LoadBuiltMap(const TempDir &dir, const MapDesc &map);
// Frees what LoadBuiltMap loaded and closes the archive and the textures.
// The tests' actors and handlers are left: they outlive such a map.
void UnloadBuiltMap();
