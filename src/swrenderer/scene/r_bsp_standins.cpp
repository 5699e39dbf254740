// The per-seg state the BSP walk hands to the wall code, until the walk
// that fills it exists.

#include "swrenderer/scene/r_bsp.h"

FWallCoords WallC;
FWallTmapVals WallT;
seg_t *curline;
sector_t *frontsector;
sector_t *backsector;
double rw_frontcz1, rw_frontcz2, rw_frontfz1, rw_frontfz2;
double rw_backcz1, rw_backcz2, rw_backfz1, rw_backfz2;
bool rw_havehigh, rw_havelow;
bool rw_mustmarkfloor, rw_mustmarkceiling;
bool rw_prepped;
int doorclosed;
int rw_ceilstat, rw_floorstat;
