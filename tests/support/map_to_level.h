#pragma once
// A map's records put straight into the level's arrays, with no lump reading
// and no textures: what the node builder's tests and benchmark start from.

#include "maploader/nodebuild.h"
#include "support/map_builder.h"

// The level's vertices, sectors, sides and lines from the records, with the
// pointers and deltas the loaders would set. The arrays must be empty.
void PutMapIntoLevel(const MapDesc &map);

// The builder's view of the level's current arrays.
FNodeBuilder::FLevel NodeBuilderView();

// The spots and anchors of the generator's polyobject things.
void PolyStartsOf(const MapDesc &map, TArray<FNodeBuilder::FPolyStart> &spots,
    TArray<FNodeBuilder::FPolyStart> &anchors);
