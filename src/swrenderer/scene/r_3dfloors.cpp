// Until 3D floors are drawn their stacks stay empty; the steps only keep
// the skybox depth and note their calls.

#include "swrenderer/scene/r_3dfloors.h"

#include "core/calltrace.h"

int fakeActive;
int fake3D;
int CurrentSkybox;

void R_3D_ResetClip()
{
	CallTrace.Note("R_3D_ResetClip");
}

void R_3D_EnterSkybox()
{
	CurrentSkybox++;
	CallTrace.Note("R_3D_EnterSkybox %d", CurrentSkybox);
}

void R_3D_LeaveSkybox()
{
	CurrentSkybox--;
	CallTrace.Note("R_3D_LeaveSkybox %d", CurrentSkybox);
}

void R_3D_DeleteHeights()
{
	CallTrace.Note("R_3D_DeleteHeights");
}
