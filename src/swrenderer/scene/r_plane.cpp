// Until visplanes exist a pass collects no planes; each step only notes its
// call, so that a frame's order can be read back.

#include "swrenderer/scene/r_plane.h"

#include "core/calltrace.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"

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
	// The walls of the next view clip against an open screen and reserve
	// their openings from the start again.
	for (int x = 0; x < viewwidth; x++)
	{
		ceilingclip[x] = 0;
		floorclip[x] = int16_t(viewheight);
	}
	lastopening = 0;
}

void R_DrawPlanes()
{
	CallTrace.Note("R_DrawPlanes");
}

void R_DrawPortals()
{
	CallTrace.Note("R_DrawPortals");
}
