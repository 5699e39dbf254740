#pragma once
// The level's sky textures: the flat that opens a plane to the sky and the
// first and second sky.

#include "textures/textures.h"

// The flat that marks a plane as open to the sky.
extern FTextureID skyflatnum;
// The current first and second sky textures.
extern FTextureID sky1texture;
extern FTextureID sky2texture;
