// The drawers' entries of the scene's hook table.

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_scenehooks.h"

namespace
{

using namespace swrenderer;

void DrawerHooksFrame(bool flat)
{
	if (flat)
	{
		colfunc = R_FillColumn;
		spanfunc = R_FillSpan;
		hcolfunc_pre = R_FillColumnHoriz;
		hcolfunc_post1 = rt_copy1col;
		hcolfunc_post4 = rt_copy4cols;
	}
	else
	{
		colfunc = basecolfunc;
		spanfunc = R_DrawSpan;
		hcolfunc_pre = R_DrawColumnHoriz;
		hcolfunc_post1 = rt_map1col;
		hcolfunc_post4 = rt_map4cols;
	}
}

const bool DrawerSceneHooks = [] {
	SceneHooks.BeginDrawerCommands = R_BeginDrawerCommands;
	SceneHooks.EndDrawerCommands = R_EndDrawerCommands;
	SceneHooks.WaitForWorkers = DrawerCommandQueue::WaitForWorkers;
	SceneHooks.InitShadeMaps = R_InitShadeMaps;
	SceneHooks.InitColumnDrawers = R_InitColumnDrawers;
	SceneHooks.InitFuzzTable = R_InitFuzzTable;
	SceneHooks.dc_pitch = &drawerargs::dc_pitch;
	SceneHooks.dc_destorg = &drawerargs::dc_destorg;
	SceneHooks.ylookup = ylookup;
	SceneHooks.ylookupSize = MAXHEIGHT;
	SceneHooks.fuzzviewheight = &fuzzviewheight;
	SceneHooks.dc_color = &drawerargs::dc_color;
	SceneHooks.SetNormalDrawers = R_InitColumnDrawers;
	SceneHooks.SetFrameDrawers = DrawerHooksFrame;
	return true;
}();

} // namespace
