#include "swrenderer/scene/r_utility.h"

#include "core/calltrace.h"
#include "maploader/p_bsp.h"
#include "platform/i_system.h"
#include "platform/st_start.h"
#include "playsim/standinlog.h"
#include "swrenderer/scene/r_renderer.h"
#include "video/r_translate.h"
#include "video/v_video.h"

int viewwindowx;
int viewwindowy;
int viewheight;
int viewwidth;
int centerx;
int centery;
int setblocks = 10;
int validcount = 1;
uint32_t r_FrameTime;
DCanvas *RenderTarget;

CVAR(Int, screenblocks, 10, CVF_ARCHIVE)
// The alpha of the soul-translucent style.
CUSTOM_CVAR(Float, transsouls, 0.75f, CVF_ARCHIVE)
{
	if (!(self >= 0.25f))
		self = 0.25f;
	else if (self > 1.f)
		self = 1.f;
}
bool r_NoInterpolate;

subsector_t *R_PointInSubsector(int32_t x, int32_t y)
{
	if (numnodes == 0)
		return subsectors;
	void *child = &nodes[numnodes - 1];
	do
	{
		const node_t *node = static_cast<const node_t *>(child);
		// The old fixed-point side test: only the product's integer part
		// counts. Far points may overflow it; it wraps as a 64-bit integer.
		const int64_t cross = int64_t(uint64_t(int64_t(y) - node->y) * uint64_t(int64_t(node->dx)) +
		    uint64_t(int64_t(node->x) - x) * uint64_t(int64_t(node->dy)));
		child = node->children[(cross >> 32) > 0 ? 1 : 0];
	} while (!IsLeafChild(child));
	return ChildLeaf(child);
}

// There is no view to interpolate until the renderer draws one.
void R_ResetViewInterpolation()
{
	StandInLog.Record("R_ResetViewInterpolation");
}

void R_AddInterpolationPoint(const DVector3a &vec)
{
	StandInLog.Record("R_AddInterpolationPoint", vec.pos, vec.angle);
}

void R_ClearInterpolationPath()
{
	StandInLog.Record("R_ClearInterpolationPath");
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
