// Least pass state of the 3D floors until they are drawn: fully opaque.

#include "swrenderer/scene/r_3dfloors.h"

int fakeAlpha = 0x10000;
