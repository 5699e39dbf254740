// Until things are projected, the walk's hand-over of a sector's things
// only notes the call with its arguments.

#include "core/calltrace.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_things.h"

void R_AddSprites(sector_t *sec, int lightlevel, int fakeside)
{
	CallTrace.Note("R_AddSprites sector %d light %d side %d", sec->sectornum, lightlevel, fakeside);
}
