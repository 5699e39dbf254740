#include "swrenderer/scene/r_segs.h"

drawseg_t *drawsegs;
int16_t *openings;
int16_t ceilingclip[MAXWIDTH];
int16_t floorclip[MAXWIDTH];
