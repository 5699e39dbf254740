#include "swrenderer/scene/r_sky.h"

#include "core/calltrace.h"

FTextureID skyflatnum;
FTextureID sky1texture;
FTextureID sky2texture;
int R_SkyMapInits;

// The sky's placement and stretch follow from the texture's size, which the
// renderer's texture data will supply; nothing is drawn yet.
void R_InitSkyMap()
{
	R_SkyMapInits++;
}

// No sky scrolls until the sky is drawn.
void R_UpdateSky(uint32_t mstime)
{
	CallTrace.Note("R_UpdateSky %u", mstime);
}
