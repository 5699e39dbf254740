#pragma once
// The sky of the software renderer.

#include "textures/textures.h"

// The flat that marks a plane as open to the sky.
extern FTextureID skyflatnum;
// The current first sky texture.
extern FTextureID sky1texture;
// The current second sky texture.
extern FTextureID sky2texture;

// Sets up the sky's drawing after a sky texture change.
void R_InitSkyMap();
// How often the sky was set up so far.
extern int R_SkyMapInits;
// Moves the sky's scroll positions to the millisecond time.
void R_UpdateSky(uint32_t mstime);
