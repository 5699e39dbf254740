// The frame and skin tables.

#include "swrenderer/scene/r_sprites.h"

TArray<spriteframe_t> SpriteFrames;
TArray<FPlayerSkin> Skins;
