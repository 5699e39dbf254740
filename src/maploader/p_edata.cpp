// No ExtraData lump is read yet, so there is no record to apply.

#include "maploader/p_edata.h"

void ProcessEDLinedef(line_t *, int)
{
}

void ProcessEDMapthing(FMapThing *, int)
{
}
