// Slopes of sector planes. No slope special or vertex height is read yet, so
// every plane stays flat.

#include "maploader/p_setup.h"

void P_SetSlopes()
{
}
