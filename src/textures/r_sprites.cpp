/*
 * Defines the sprite frame table, skin list and other-game skin remap tables.
 */
#include "textures/r_sprites.h"

TArray<spriteframe_t> SpriteFrames;
TArray<FPlayerSkin> Skins;
uint8_t OtherGameSkinRemap[256];
PalEntry OtherGameSkinPalette[256];
