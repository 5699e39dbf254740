#pragma once
// KVX voxel models for tests: a level made from a dense grid of voxels, and
// the file of one or more levels and a palette. Every field of a level can
// be changed before the file is written, to make malformed models.

#include <cstdint>
#include <vector>

#include "writers/wad_writer.h"

// Voxel (x, y, z) at Colors[(x * SizeY + y) * SizeZ + z]; KvxEmpty is no
// voxel.
constexpr int KvxEmpty = -1;
struct KvxGrid
{
	int SizeX, SizeY, SizeZ;
	std::vector<int> Colors;

	KvxGrid(int sx, int sy, int sz, int fill = KvxEmpty) : SizeX(sx), SizeY(sy), SizeZ(sz), Colors(size_t(sx * sy * sz), fill) {}
	int &At(int x, int y, int z) { return Colors[size_t((x * SizeY + y) * SizeZ + z)]; }
};

// One level as the file stores it. Count is the byte count field; 0 writes
// the count the level's parts add up to.
struct KvxLevel
{
	int32_t Count = 0;
	int32_t SizeX = 0, SizeY = 0, SizeZ = 0;
	int32_t PivotX = 0, PivotY = 0, PivotZ = 0; // 1/256 voxel
	std::vector<int32_t> OffsetX;   // SizeX + 1, from the start of this array
	std::vector<int16_t> OffsetXY;  // SizeX * (SizeY + 1)
	Bytes Slabs;

	// The byte count the parts add up to.
	int32_t PartsCount() const;
};

// The level of a grid: one slab per run of voxels along z (face bits 0x3F),
// pivot at the grid's centre.
KvxLevel KvxLevelFromGrid(const KvxGrid &grid);
// An empty level of the sizes: no slab data.
KvxLevel KvxEmptyLevel(int sx, int sy, int sz);

// The palette every model gets unless one is given: entry i is
// (i / 4, (i * 3) / 4 % 64, 63 - i / 4), 6 bits each.
Bytes KvxDefaultPalette();
// The levels in order, then the palette.
Bytes KvxFile(const std::vector<KvxLevel> &levels, const Bytes &palette = KvxDefaultPalette());
