#include "mapspecials/p_linkedsectors.h"

// Until the linking specials exist no sector follows another: there is
// nothing to append.
void P_StartLinkedSectorInterpolations(TArray<DInterpolation *> &, sector_t *, bool)
{
}
