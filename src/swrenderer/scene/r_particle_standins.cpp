// Until particles are projected, the walk's hand-over of a particle only
// notes the call with its arguments.

#include "combat/p_effects.h"
#include "core/calltrace.h"
#include "maploader/r_defs.h"
#include "swrenderer/scene/r_particle.h"

void R_ProjectParticle(particle_t *particle, const sector_t *sector, int shade, int fakeside)
{
	CallTrace.Note("R_ProjectParticle %d sector %d shade %d side %d", int(particle->PaletteColor), sector->sectornum, shade,
	    fakeside);
}
