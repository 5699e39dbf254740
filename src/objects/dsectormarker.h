#pragma once
// Marks the object pointers of the level geometry in slices, so that one
// propagate step of the collector stays short however large the level is.

#include "objects/dobject.h"

class DSectorMarker : public DObject
{
	DECLARE_CLASS(DSectorMarker, DObject)
public:
	// Marks the next slice and puts itself back on the gray list while
	// records remain; the work is the records examined times the in-memory
	// size of one record.
	size_t PropagateMark() override;

	int SectorIndex = 0;
	int PolyIndex = 0;
	int SideIndex = 0;

	// Records per slice.
	static constexpr int SECTOR_SLICE = 32;
	static constexpr int POLYOBJ_SLICE = 120;
	static constexpr int SIDE_SLICE = 240;
};

namespace GC
{
// Made by root marking while the level has sectors; dropped when it has none.
extern DSectorMarker *SectorMarker;
} // namespace GC
