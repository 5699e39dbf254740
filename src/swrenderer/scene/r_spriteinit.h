#pragma once
// The building of the frame and skin tables from the loaded files.

#include "textures/r_sprites.h"

// Start-up and restart: the frames of every registered sprite, the voxel
// bindings and the skins, from the loaded files.
void R_InitSprites();

// Binds a voxel to one frame of a sprite, lengthening the sprite's frame
// list when it is shorter.
void VOX_AddVoxel(int sprnum, int frame, FVoxelDef *def);
