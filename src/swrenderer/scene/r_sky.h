#pragma once
// The sky of the software renderer.

#include "console/c_cvars.h"
#include "textures/textures.h"

// The flat that marks a plane as open to the sky.
extern FTextureID skyflatnum;
// The current first sky texture.
extern FTextureID sky1texture;
// The current second sky texture.
extern FTextureID sky2texture;

// The sky's placement: the texture row at the horizon before stretching,
// the screen-to-sky scale and its inverse per screen row, whether the sky
// is stretched for free look, the texels of one full turn of each layer and
// the layers' scroll positions (16.16 texture columns).
extern double skytexturemid;
extern double skyscale;
extern float skyiscale;
extern bool skystretch;
extern int sky1cyl, sky2cyl;
extern double sky1pos, sky2pos;
// 2 draws sky planes by columns, other values through the wall scan.
EXTERN_CVAR(Int, r_skymode)

// Sets up the sky's drawing after a sky texture change.
void R_InitSkyMap();
// How often the sky was set up so far.
extern int R_SkyMapInits;
// Moves the sky's scroll positions to the millisecond time.
void R_UpdateSky(uint32_t mstime);
