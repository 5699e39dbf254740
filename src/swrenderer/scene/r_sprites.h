#pragma once
// The frame and skin tables behind the sprite table: the pictures of each
// sprite frame by rotation, and the player skins.

#include <cstdint>

#include "core/tarray.h"
#include "core/vectors.h"
#include "textures/textures.h"

struct FVoxelDef;

struct spriteframe_t
{
	FVoxelDef *voxelDef;
	FTextureID rotations[16]; // an id of 0 or below: none
	uint16_t flipBits;        // bit r set: rotation r is drawn mirrored
};

struct FPlayerSkin
{
	bool othergame = false; // drawn with the other game's palette remap
	DVector2 Scale = DVector2(1, 1);
	int sprite = 0;
};

extern TArray<spriteframe_t> SpriteFrames;
extern TArray<FPlayerSkin> Skins;
