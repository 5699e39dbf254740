#include "swrenderer/scene/r_utility.h"

#include "platform/st_start.h"
#include "swrenderer/scene/r_renderer.h"
#include "video/r_translate.h"

int viewwindowx;
int viewwindowy;
bool viewactive;
int viewheight;
bool r_NoInterpolate;

// There is no view to interpolate until the renderer draws one.
void R_ResetViewInterpolation()
{
}

void R_Init()
{
	if (StartScreen != nullptr)
		StartScreen->Progress();
	R_InitTranslationTables();
	setsizeneeded = true;
}
