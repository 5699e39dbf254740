#pragma once
// The frame and skin tables behind the sprite table: the pictures of each
// sprite frame by rotation, the voxel models bound to frames, and the
// player skins read from the loaded files.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "textures/textures.h"
#include "core/palentry.h"

struct FVoxelDef;

// At most this many frames a sprite ('A' to ']') and rotations a frame.
constexpr int MAX_SPRITE_FRAMES = 29;
constexpr int SPRITE_ROTATIONS = 16;

struct spriteframe_t
{
	FVoxelDef *voxelDef;
	FTextureID rotations[16]; // an id of 0 or below: none
	uint16_t flipBits;        // bit r set: rotation r is drawn mirrored
};

struct FPlayerSkin
{
	FString SkinName;
	FString Face;             // the status bar's face prefix (three letters), or empty
	uint8_t gender = 0;
	// The palette range a player's colour replaces; both 0: none.
	uint8_t range0start = 0;
	uint8_t range0end = 0;
	bool othergame = false;   // drawn with the other game's palette remap
	DVector2 Scale = DVector2(1, 1);
	int sprite = 0;
	int crouchsprite = 0;     // -1: none
	int namespc = 0;          // the lump namespace of the skin's lumps
};
template<> struct IsRelocatable<FPlayerSkin> : std::true_type {};

extern TArray<spriteframe_t> SpriteFrames;
extern TArray<FPlayerSkin> Skins;

// What a skin made for another game starts its player translation from.
extern uint8_t OtherGameSkinRemap[256];
extern PalEntry OtherGameSkinPalette[256];
