// Least sky placement until the sky mapping is set up from the level's sky
// textures: a 256-column cylinder at the horizon, unscaled, not scrolling.

#include "swrenderer/scene/r_sky.h"

double skytexturemid;
double skyscale = 1;
float skyiscale = 1;
bool skystretch;
int sky1cyl = 256, sky2cyl = 256;
double sky1pos, sky2pos;
CVAR(Int, r_skymode, 2, CVF_ARCHIVE)
