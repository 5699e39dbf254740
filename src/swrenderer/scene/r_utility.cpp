#include "swrenderer/scene/r_utility.h"

int viewwindowx;
int viewwindowy;
bool viewactive;
int viewheight;
bool r_NoInterpolate;

// There is no view to interpolate until the renderer draws one.
void R_ResetViewInterpolation()
{
}
