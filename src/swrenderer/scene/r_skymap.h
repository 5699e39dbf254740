#pragma once
// The sky of the software renderer: how the level's sky textures are
// placed, scaled and wrapped around the view, and their scrolling.

#include <cstdint>

#include "console/c_cvars.h"
#include "textures/r_sky.h"

// The sky texture's row at the horizon, before stretching.
extern double skytexturemid;
// Screen-to-sky scale, and sky texture rows per screen row.
extern double skyscale;
extern float skyiscale;
// The sky is stretched vertically for free look.
extern bool skystretch;
// Texture columns of one full turn of each layer.
extern int sky1cyl;
extern int sky2cyl;
// Scroll positions of the two layers, 16.16 texture columns.
extern double sky1pos;
extern double sky2pos;

EXTERN_CVAR(Int, r_skymode)
EXTERN_CVAR(Int, testskyoffset)

// Recomputes the sky's placement after a sky texture, the level or the view
// window changed.
void R_InitSkyMap();
// Moves the sky's scroll positions to the millisecond time.
void R_UpdateSky(uint32_t mstime);
