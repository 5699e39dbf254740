// No model is loaded yet; remapping one only notes its call.

#include "swrenderer/scene/r_voxel.h"

#include "core/calltrace.h"

TArray<FVoxel *> Voxels;

void FVoxel::Remap()
{
	CallTrace.Note("FVoxel::Remap");
}
