#pragma once
// The polyobject spots of a map, for the node builder to keep each
// polyobject's start inside one leaf.

#include "core/tarray.h"
#include "maploader/nodebuild.h"

struct MapData;

// Appends the start spots and anchors among the map's things.
void P_GetPolySpots(MapData *map, TArray<FNodeBuilder::FPolyStart> &spots, TArray<FNodeBuilder::FPolyStart> &anchors);
