#pragma once
// The building of the frame and skin tables from the loaded files, and the
// skin lookups that need the player classes.

#include "textures/r_sprites.h"

// The skin of that name for player class pclass: the class's own skin for
// "base", for a name that is not a skin and for a skin the class may not
// wear; skins are searched after the classes' own.
int R_FindSkin(const char *name, int pclass);

// Start-up and restart: the frames of every registered sprite, the voxel
// bindings and the skins, from the loaded files.
void R_InitSprites();

// Binds a voxel to one frame of a sprite, lengthening the sprite's frame
// list when it is shorter.
void VOX_AddVoxel(int sprnum, int frame, FVoxelDef *def);
