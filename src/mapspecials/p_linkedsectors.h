#pragma once
// Sectors whose planes follow a control sector's planes.

#include "core/tarray.h"

class DInterpolation;
struct sector_t;

// Appends, with a reference each, the plane interpolations of the sectors
// linked to the control sector's floor (ceiling).
void P_StartLinkedSectorInterpolations(TArray<DInterpolation *> &list, sector_t *sector, bool ceiling);
