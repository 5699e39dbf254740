// The 3D-floor pass state the wall code reads, until the 3D-floor passes
// that set it exist.

#include "swrenderer/scene/r_3dfloors.h"

F3DFloor *fakeFloor;
int fakeAlpha;
double sclipTop;
double sclipBottom;
CVAR(Int, r_3dfloors, 1, 0)
