// The views' calls up into the program, the scene's calls into the drawers,
// the status bar and the network, and the sprite tables' into the network and
// sound, filled once at start-up.

#include "program/d_viewimports.h"

#include "core/hooktable.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "program/d_display.h"
#include "program/d_title.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"

namespace
{

// The scene's and the plane code's drawers: the column and span state they
// set before each call, the drawers they call, and the light lookups.
void FillDrawerInterface()
{
	using namespace swrenderer;
	ViewImports.Scene.BeginDrawerCommands = R_BeginDrawerCommands;
	ViewImports.Scene.EndDrawerCommands = R_EndDrawerCommands;
	// WaitForWorkers is a static member, so it goes in as a plain function.
	ViewImports.Scene.WaitForWorkers = DrawerCommandQueue::WaitForWorkers;
	ViewImports.Scene.InitShadeMaps = R_InitShadeMaps;
	ViewImports.Scene.InitColumnDrawers = R_InitColumnDrawers;
	ViewImports.Scene.InitFuzzTable = R_InitFuzzTable;
	ViewImports.Scene.dc_pitch = &drawerargs::dc_pitch;
	ViewImports.Scene.dc_destorg = &drawerargs::dc_destorg;
	// The table goes in together with MAXHEIGHT as its length, so the scene has the bound along
	// with the rows.
	ViewImports.Scene.ylookup = ylookup;
	ViewImports.Scene.ylookupSize = MAXHEIGHT;
	ViewImports.Scene.fuzzviewheight = &fuzzviewheight;
	ViewImports.Scene.drawerViewRows = &DrawerCommandQueue::ViewRows;
	ViewImports.Scene.dc_color = &drawerargs::dc_color;
	// Uses the same function as InitColumnDrawers, so restoring the normal drawers and first
	// setting them run the same code.
	ViewImports.Scene.SetNormalDrawers = R_InitColumnDrawers;
	// When flat is true, the column, span and horizontal pre-step drawers become the R_Fill ones,
	// and the post-steps use rt_copy1col and rt_copy4cols. Otherwise colfunc goes back to
	// basecolfunc, the span drawer to R_DrawSpan, and the post-steps to rt_map1col and
	// rt_map4cols. All five globals change on each call.
	ViewImports.Scene.SetFrameDrawers = [](bool flat) {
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
	};
	ViewImports.Scene.DrawWallCol1 = R_DrawWallCol1;
	ViewImports.Scene.DrawWallCol4 = R_DrawWallCol4;
	ViewImports.Scene.DrawWallMaskedCol1 = R_DrawWallMaskedCol1;
	ViewImports.Scene.DrawWallMaskedCol4 = R_DrawWallMaskedCol4;
	ViewImports.Scene.GetTransMaskDrawers = R_GetTransMaskDrawers;
	ViewImports.Scene.GetColumn = R_GetColumn;
	// R_SetColorMapLight is overloaded. The two casts pick the FDynamicColormap version and the
	// uint8_t table version for their own entries.
	ViewImports.Scene.SetColorMapLight = static_cast<void (*)(FDynamicColormap *, float, int)>(R_SetColorMapLight);
	ViewImports.Scene.SetColorMapLightTable = static_cast<void (*)(uint8_t *, float, int)>(R_SetColorMapLight);
	ViewImports.Scene.colfunc = &colfunc;
	ViewImports.Scene.basecolfunc = &basecolfunc;
	ViewImports.Scene.dc_texturemid = &drawerargs::dc_texturemid;
	ViewImports.Scene.dc_colormap = &drawerargs::dc_colormap;
	ViewImports.Scene.dc_iscale = &drawerargs::dc_iscale;
	ViewImports.Scene.dc_texturefrac = &drawerargs::dc_texturefrac;
	ViewImports.Scene.dc_source = &drawerargs::dc_source;
	ViewImports.Scene.dc_count = &drawerargs::dc_count;
	ViewImports.Scene.dc_dest = &drawerargs::dc_dest;
	// These four wall fields go in without &, unlike the scalar fields above. Each entry holds
	// what the name evaluates to at fill time, while the scalar fields are shared by address.
	ViewImports.Scene.dc_wall_source = drawerargs::dc_wall_source;
	ViewImports.Scene.dc_wall_colormap = drawerargs::dc_wall_colormap;
	ViewImports.Scene.dc_wall_iscale = drawerargs::dc_wall_iscale;
	ViewImports.Scene.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	ViewImports.Scene.dc_wall_fracbits = &drawerargs::dc_wall_fracbits;

	// h is a reference into ViewImports.Plane, so every write through it fills the table itself.
	FPlaneImports &h = ViewImports.Plane;
	h.ds_y = &drawerargs::ds_y;
	h.ds_x1 = &drawerargs::ds_x1;
	h.ds_x2 = &drawerargs::ds_x2;
	h.ds_xfrac = &drawerargs::ds_xfrac;
	h.ds_yfrac = &drawerargs::ds_yfrac;
	h.ds_xstep = &drawerargs::ds_xstep;
	h.ds_ystep = &drawerargs::ds_ystep;
	h.ds_xbits = &drawerargs::ds_xbits;
	h.ds_ybits = &drawerargs::ds_ybits;
	h.ds_color = &drawerargs::ds_color;
	h.dc_srcblend = &drawerargs::dc_srcblend;
	h.dc_destblend = &drawerargs::dc_destblend;
	h.spanfunc = &spanfunc;
	h.SetupSpanBits = R_SetupSpanBits;
	h.SetSpanSource = R_SetSpanSource;
	// Each lambda's parameter types choose one overload of an overloaded drawer call, so every
	// entry gets a single fixed target.
	h.SetDSColorMapLight = [](FDynamicColormap *base, float light, int shade) {
		R_SetDSColorMapLight(base, light, shade);
	};
	h.SetDSColorMapLightFixed = [](uint8_t *base, float light, int shade) {
		R_SetDSColorMapLight(base, light, shade);
	};
	h.SetColorMapLightFixed = [](uint8_t *base, float light, int shade) {
		R_SetColorMapLight(base, light, shade);
	};
	h.DrawSpan = R_DrawSpan;
	h.DrawSpanMasked = R_DrawSpanMasked;
	h.DrawSpanTranslucent = R_DrawSpanTranslucent;
	h.DrawSpanMaskedTranslucent = R_DrawSpanMaskedTranslucent;
	h.DrawSpanAddClamp = R_DrawSpanAddClamp;
	h.DrawSpanMaskedAddClamp = R_DrawSpanMaskedAddClamp;
	h.FillSpan = R_FillSpan;
	h.DrawColoredSpan = R_DrawColoredSpan;
	h.DrawTiltedSpan = R_DrawTiltedSpan;
	// The plane table points at the same drawerargs variables as the scene table. A value set
	// through either table is therefore seen through the other.
	h.dc_dest = &drawerargs::dc_dest;
	h.dc_count = &drawerargs::dc_count;
	h.dc_wall_source = drawerargs::dc_wall_source;
	h.dc_wall_source2 = drawerargs::dc_wall_source2;
	h.dc_wall_iscale = drawerargs::dc_wall_iscale;
	h.dc_wall_texturefrac = drawerargs::dc_wall_texturefrac;
	h.dc_wall_sourceheight = drawerargs::dc_wall_sourceheight;
	h.dc_texturemid = &drawerargs::dc_texturemid;
	h.DrawSingleSkyCol1 = R_DrawSingleSkyCol1;
	h.DrawSingleSkyCol4 = R_DrawSingleSkyCol4;
	h.DrawDoubleSkyCol1 = R_DrawDoubleSkyCol1;
	h.DrawDoubleSkyCol4 = R_DrawDoubleSkyCol4;
}

// The scene's calls outside the drawers: the network kept alive between the
// long steps of a slow frame, and the status bar's crosshair and placement
// for the weapon layers. The view window ends where the bar begins.
void FillSceneInterface()
{
	// Unlike the media layer's entry, this one calls NetUpdate directly, with no test of ticdup or
	// menuactive.
	ViewImports.Scene.NetUpdate = NetUpdate;
	// The view reads the status bar's top through this pointer each time, not a copy taken here.
	// The world's status bar table points at the same gST_Y.
	ViewStatusBarTop = &gST_Y;
	ViewImports.PlayerSprite.CrosshairImage = [] { return CrosshairImage; };
	// With no status bar the displacement is 0, so the weapon layers are placed as if no bar were
	// shown.
	ViewImports.PlayerSprite.TopDisplacement = [] { return StatusBar != nullptr ? StatusBar->TopDisplacement : 0.; };
	// st_scale is read and turned into a bool on each call.
	ViewImports.PlayerSprite.StatusBarScaled = []() -> bool { return st_scale; };
}

// The sprite and skin tables' calls: the player sounds and user-information
// words that skins carry.
void FillSpriteInterface()
{
	ViewImports.Sprites.GenderToInt = D_GenderToInt;
	ViewImports.Sprites.PlayerClassToInt = D_PlayerClassToInt;
	// The sound found by name is returned as a plain int index.
	ViewImports.Sprites.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	ViewImports.Sprites.AddPlayerSound = S_AddPlayerSound;
	ViewImports.Sprites.AddPlayerSoundExisting = S_AddPlayerSoundExisting;
	ViewImports.Sprites.HashSounds = S_HashSounds;
	ViewImports.Sprites.ShrinkPlayerSoundLists = S_ShrinkPlayerSoundLists;
}

} // namespace

// The five top-level entries are filled first, then the drawer, scene and sprite groups. Each
// group writes only its own entries.
void D_FillViewImports()
{
	ViewImports.FrameCycles = &FrameCycles;
	ViewImports.DrawFSHUD = &DrawFSHUD;
	ViewImports.D_StartTitle = D_StartTitle;
	ViewImports.NoWipe = &NoWipe;
	ViewImports.wipegamestate = &wipegamestate;
	FillDrawerInterface();
	FillSceneInterface();
	FillSpriteInterface();
}

// Only the five top-level entries are listed here. The entries inside Scene, Plane, PlayerSprite
// and Sprites are not passed to I_CheckHookTable.
void D_CheckViewImports()
{
	I_CheckHookTable("ViewImports", {
	    HOOK_ENTRY(ViewImports, FrameCycles),
	    HOOK_ENTRY(ViewImports, DrawFSHUD),
	    HOOK_ENTRY(ViewImports, D_StartTitle),
	    HOOK_ENTRY(ViewImports, NoWipe),
	    HOOK_ENTRY(ViewImports, wipegamestate)});
}
