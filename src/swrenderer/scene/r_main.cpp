#include "swrenderer/scene/r_main.h"

#include "video/v_colormaps.h"

int CenterY;
uint8_t *fixedcolormap;
int fixedlightlev = -1;
FDynamicColormap *basecolormap = &NormalLight;
int16_t zeroarray[MAXWIDTH];
