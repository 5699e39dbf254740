// Until visplanes exist a pass collects no planes; each step only notes its
// call, so that a frame's order can be read back.

#include "swrenderer/scene/r_plane.h"

#include "core/calltrace.h"

bool CurrentPortalInSkybox;

void R_InitPlanes()
{
	CallTrace.Note("R_InitPlanes");
}

void R_DeinitPlanes()
{
	CallTrace.Note("R_DeinitPlanes");
}

void R_PlaneInitData()
{
	CallTrace.Note("R_PlaneInitData");
}

void R_ClearPlanes(bool fullclear)
{
	CallTrace.Note("R_ClearPlanes %d", int(fullclear));
}

void R_DrawPlanes()
{
	CallTrace.Note("R_DrawPlanes");
}

void R_DrawPortals()
{
	CallTrace.Note("R_DrawPortals");
}
