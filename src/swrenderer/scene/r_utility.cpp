#include "swrenderer/scene/r_utility.h"

#include "platform/i_system.h"
#include "platform/st_start.h"
#include "swrenderer/scene/r_renderer.h"
#include "video/r_translate.h"

int viewwindowx;
int viewwindowy;
bool viewactive;
int viewheight;
int viewwidth;
int setblocks = 10;
int validcount = 1;
uint32_t r_FrameTime;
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
