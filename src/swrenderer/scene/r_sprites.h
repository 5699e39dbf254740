#pragma once
// The frame and skin tables behind the sprite table: the pictures of each
// sprite frame by rotation, and the player skins.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "textures/textures.h"
#include "video/palentry.h"

struct FVoxelDef;

struct spriteframe_t
{
	FVoxelDef *voxelDef;
	FTextureID rotations[16]; // an id of 0 or below: none
	uint16_t flipBits;        // bit r set: rotation r is drawn mirrored
};

struct FPlayerSkin
{
	FString Name;
	// The palette range a player's colour replaces; both 0: none.
	uint8_t range0start = 0;
	uint8_t range0end = 0;
	bool othergame = false; // drawn with the other game's palette remap
	DVector2 Scale = DVector2(1, 1);
	int sprite = 0;
	int crouchsprite = 0; // 0: the skin has none
};
template<> struct IsRelocatable<FPlayerSkin> : std::true_type {};

extern TArray<spriteframe_t> SpriteFrames;
extern TArray<FPlayerSkin> Skins;

// What a skin made for another game starts its player translation from.
extern uint8_t OtherGameSkinRemap[256];
extern PalEntry OtherGameSkinPalette[256];

// The skin of that name for player class pclass: the class's own skin for
// "base" and for a name that is not a skin; skins are searched after the
// classes' own.
int R_FindSkin(const char *name, int pclass);

// Start-up: the sprite definitions and skins.
void R_InitSprites();
