#pragma once
// Voxel models: KVX models loaded from the voxel namespace, the bindings of
// models to sprite frames (by lump name or VOXELDEF), and the remapping of
// a model's colours to the game palette.

#include <cstdint>
#include <memory>

#include "core/tarray.h"
#include "core/vectors.h"

// One level of detail. The column offsets, the column-row offsets and the
// slab data share one block owned by the level.
struct FVoxelMipLevel
{
	int SizeX = 0;
	int SizeY = 0;
	int SizeZ = 0;
	DVector3 Pivot = {0, 0, 0}; // in voxels
	// SizeX + 1 entries, counted from the start of the slab data; the last
	// one is SlabBytes.
	int32_t *OffsetX = nullptr;
	// SizeX * (SizeY + 1) entries: entry x * (SizeY + 1) + y is where the
	// slabs of (x, y) begin within column x; entry y + 1 ends them.
	int16_t *OffsetXY = nullptr;
	// Slabs of top z, length, face bits and length colour bytes; null for
	// an empty level.
	uint8_t *SlabData = nullptr;
	int32_t SlabBytes = 0;
	std::unique_ptr<int32_t[]> Block;
};

struct FVoxel
{
	static constexpr int MAXMIPS = 5;

	int LumpNum = 0;
	int NumMips = 0;
	// 768 bytes of red, green and blue (0 to 63); null once remapped or
	// dropped, when the slab colours are game palette indices.
	std::unique_ptr<uint8_t[]> Palette;
	FVoxelMipLevel Mips[MAXMIPS];

	// Maps the slab colours to the game palette once and drops the palette.
	void Remap();
	// Takes the slab colours as game palette indices.
	void RemovePalette();
};

// A model bound to sprite frames.
struct FVoxelDef
{
	FVoxel *Voxel = nullptr;
	int PlacedSpin = 0;  // degrees per second
	int DroppedSpin = 0; // degrees per second, for things with DROPPED
	double Scale = 1;
	double AngleOffset = 90; // degrees
};

// Every loaded model and every binding, owned by the tables.
extern TArray<FVoxel *> Voxels;
extern TArray<FVoxelDef *> VoxelDefs;

// The model of a KVX lump, or null when the lump is not a valid one.
FVoxel *R_LoadKVX(int lumpnum);
// The model of a lump bound with both spins, scale 1 and angle offset 90;
// null (and a message) when the lump is not a valid model.
FVoxelDef *R_LoadVoxelDef(int lumpnum, int spin);
// Applies every VOXELDEF lump.
void R_InitVoxels();
// Deletes every model and binding: the tables are built again on restart.
void R_DeinitVoxels();
