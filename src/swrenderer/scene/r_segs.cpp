#include "swrenderer/scene/r_segs.h"

drawseg_t *drawsegs;
int16_t *openings;
size_t MaxDrawSegs;
drawseg_t *firstdrawseg;
drawseg_t *ds_p;
TArray<size_t> InterestingDrawsegs;
size_t FirstInterestingDrawseg;
int16_t ceilingclip[MAXWIDTH];
int16_t floorclip[MAXWIDTH];
int16_t walltop[MAXWIDTH];
int16_t wallbottom[MAXWIDTH];
int16_t wallupper[MAXWIDTH];
int16_t walllower[MAXWIDTH];
