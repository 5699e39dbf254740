#include "swrenderer/scene/r_utility.h"

#include "core/calltrace.h"
#include "platform/i_system.h"
#include "platform/st_start.h"
#include "swrenderer/scene/r_renderer.h"
#include "video/r_translate.h"
#include "video/v_video.h"

int viewwindowx;
int viewwindowy;
int viewheight;
int viewwidth;
int setblocks = 10;
int validcount = 1;
uint32_t r_FrameTime;
DCanvas *RenderTarget;

CVAR(Int, screenblocks, 10, CVF_ARCHIVE)
bool r_NoInterpolate;

// There is no view to interpolate until the renderer draws one.
void R_ResetViewInterpolation()
{
}

namespace
{

void R_Shutdown()
{
	R_DeinitTranslationTables();
}

} // namespace

void R_Init()
{
	addterm(R_Shutdown, "R_Shutdown");
	if (StartScreen != nullptr)
		StartScreen->Progress();
	R_InitTranslationTables();
	setsizeneeded = true;
}

// Until views are rendered there is no field of view to keep.
void R_SetFOV(float fov)
{
	CallTrace.Note("R_SetFOV %g", fov);
}

// Until reduced views are drawn, the view fills the screen.
void R_ExecuteSetViewSize()
{
	CallTrace.Note("R_ExecuteSetViewSize");
	setsizeneeded = false;
	if (screen == nullptr)
		return;
	viewwindowx = viewwindowy = 0;
	viewwidth = screen->GetWidth();
	viewheight = screen->GetHeight();
}
