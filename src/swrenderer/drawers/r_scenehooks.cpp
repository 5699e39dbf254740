// The drawers' entries of the scene's hook table.

#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_scenehooks.h"

namespace
{

using namespace swrenderer;

// Five drawer globals are switched together for a frame: flat picks the fill variants and the copy
// post stage, and the other branch picks the textured ones. All five are set in both branches, so
// no drawer from the previous frame's choice is left behind.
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
		// The column drawer goes back to basecolfunc, whatever that holds, rather than to a fixed
		// drawer.
		colfunc = basecolfunc;
		spanfunc = R_DrawSpan;
		hcolfunc_pre = R_DrawColumnHoriz;
		hcolfunc_post1 = rt_map1col;
		hcolfunc_post4 = rt_map4cols;
	}
}

// This fills the scene's table with the same static-initialization pattern as the plane hooks,
// with the same limit on reading it from other files' static initializers.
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
	// ylookup is passed without a bound of its own, so its length is given separately as
	// MAXHEIGHT.
	SceneHooks.ylookupSize = MAXHEIGHT;
	SceneHooks.fuzzviewheight = &fuzzviewheight;
	SceneHooks.dc_color = &drawerargs::dc_color;
	// Setting the normal drawers and initializing the column drawers are one function here, so
	// both entries restore the same state.
	SceneHooks.SetNormalDrawers = R_InitColumnDrawers;
	SceneHooks.SetFrameDrawers = DrawerHooksFrame;
	SceneHooks.DrawWallCol1 = R_DrawWallCol1;
	SceneHooks.DrawWallCol4 = R_DrawWallCol4;
	SceneHooks.DrawWallMaskedCol1 = R_DrawWallMaskedCol1;
	SceneHooks.DrawWallMaskedCol4 = R_DrawWallMaskedCol4;
	SceneHooks.GetTransMaskDrawers = R_GetTransMaskDrawers;
	SceneHooks.GetColumn = R_GetColumn;
	// Both entries come from the one overloaded R_SetColorMapLight. Each cast names the overload
	// by the type of its first parameter and would fail to compile if that overload went away.
	SceneHooks.SetColorMapLight = static_cast<void (*)(FDynamicColormap *, float, int)>(R_SetColorMapLight);
	SceneHooks.SetColorMapLightTable = static_cast<void (*)(uint8_t *, float, int)>(R_SetColorMapLight);
	// colfunc is stored by address because DrawerHooksFrame reassigns it every frame, and the
	// scene has to see the current drawer.
	SceneHooks.colfunc = &colfunc;
	SceneHooks.basecolfunc = &basecolfunc;
	SceneHooks.dc_texturemid = &drawerargs::dc_texturemid;
	SceneHooks.dc_colormap = &drawerargs::dc_colormap;
	SceneHooks.dc_iscale = &drawerargs::dc_iscale;
	SceneHooks.dc_texturefrac = &drawerargs::dc_texturefrac;
	SceneHooks.dc_source = &drawerargs::dc_source;
	SceneHooks.dc_count = &drawerargs::dc_count;
	SceneHooks.dc_dest = &drawerargs::dc_dest;
	// As in the plane hooks, these take no &: the table holds each name's own value and reaches
	// the per-column entries through it.
	SceneHooks.dc_wall_source = drawerargs::dc_wall_source;
	SceneHooks.dc_wall_colormap = drawerargs::dc_wall_colormap;
	SceneHooks.dc_wall_iscale = drawerargs::dc_wall_iscale;
	SceneHooks.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	SceneHooks.dc_wall_fracbits = &drawerargs::dc_wall_fracbits;
	return true;
}();

} // namespace
