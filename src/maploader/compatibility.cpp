#include "maploader/compatibility.h"

// The table itself comes with the map loader; until then no map has forced
// bits.
int ii_compatflags;
int ii_compatflags2;
int ib_compatflags;

// No compatibility lump is read yet: the table stays empty.
void ParseCompatibility()
{
}
