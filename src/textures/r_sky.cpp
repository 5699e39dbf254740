/*
 * Defines the sky flat id and the first and second sky texture ids.
 */
#include "textures/r_sky.h"

FTextureID skyflatnum;
FTextureID sky1texture;
FTextureID sky2texture;
