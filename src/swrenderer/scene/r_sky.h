#pragma once
// The sky of the software renderer.

#include "textures/textures.h"

// The current first sky texture.
extern FTextureID sky1texture;
// The flat that stands for the sky on floors and ceilings.
extern FTextureID skyflatnum;

// Sets up the sky's drawing after a sky texture change.
void R_InitSkyMap();
// How often the sky was set up so far.
extern int R_SkyMapInits;
