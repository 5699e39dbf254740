// Sector operations of the map specials.

#include "maploader/r_defs.h"

// Floor clipping follows the floor's terrain, which no actor reads yet.
void sector_t::AdjustFloorClip() const
{
}
