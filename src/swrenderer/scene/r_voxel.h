#pragma once
// Voxel models: the loaded models, whose colours follow the palette.

#include "core/tarray.h"

struct FVoxel
{
	// Maps the model's colours to the current palette.
	void Remap();
};

// Every loaded model, owned by the table.
extern TArray<FVoxel *> Voxels;
