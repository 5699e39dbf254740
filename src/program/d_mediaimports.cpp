// The media layer's calls up: the renderer, the video menu, the status bar
// and the network loop, each named where the media layer calls it.

#include "program/d_mediaimports.h"

#include "core/hooktable.h"
#include "gameflow/g_level.h"
#include "menu/menu.h"
#include "menu/optionvalues.h"
#include "menu/videomenu.h"
#include "network/d_net.h"
#include "statusbar/sbar.h"
#include "swrenderer/view/r_renderer.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_utility.h"
#include "video/mediaimports.h"

// Sets each MediaImports entry from the renderer, the menus, the status bar, the network and the
// level. Entries that reach Renderer or StatusBar test for null when they are called, not when
// they are filled, so this may run before either object exists.
void D_FillMediaImports()
{
	MediaImports.RemapVoxels = [] {
		if (Renderer != nullptr)
			Renderer->RemapVoxels();
	};
	MediaImports.OnModeSet = [] {
		if (Renderer != nullptr)
			Renderer->OnModeSet();
	};
	// With no renderer yet, the answer is true, so the media layer takes the colormap path until a
	// renderer exists and says otherwise.
	MediaImports.UsesColormap = [] { return Renderer == nullptr || Renderer->UsesColormap(); };
	MediaImports.setsizeneeded = &setsizeneeded;
	MediaImports.R_OldBlend = &R_OldBlend;
	MediaImports.R_InitSkyMap = R_InitSkyMap;
	MediaImports.r_FrameTime = &r_FrameTime;

	MediaImports.M_InitVideoModesMenu = M_InitVideoModesMenu;
	MediaImports.M_RefreshModesList = M_RefreshModesList;
	MediaImports.vid_tft = &vid_tft;

	MediaImports.ScreenSizeChanged = [] {
		if (StatusBar != nullptr)
			StatusBar->ScreenSizeChanged();
	};
	MediaImports.ST_SetNeedRefresh = ST_SetNeedRefresh;

	// A ticdup of 0 or an open menu (menuactive not 0) makes the call do nothing.
	MediaImports.NetUpdate = [] {
		if (ticdup != 0 && menuactive == 0)
			NetUpdate();
	};

	MediaImports.G_DoubleSkyNames = G_DoubleSkyNames;

	// Appends one pair. Reserve(1) grows mValues by one, and the value it returns is used as the
	// index of the new slot. The value and the text pointer are then written into that slot.
	MediaImports.FOptionValues_Append = [](FOptionValues *list, double value, const char *text) {
		FOptionValues::Pair &pair = list->mValues[list->mValues.Reserve(1)];
		pair.Value = value;
		pair.Text = text;
	};

	MediaImports.OrsekMusic = &OrsekMusic;
}

void D_CheckMediaImports()
{
	// Each entry that D_FillMediaImports sets must also be listed here. An entry filled there but
	// missing from this list is never checked.
	I_CheckHookTable("MediaImports", {
	    HOOK_ENTRY(MediaImports, RemapVoxels),
	    HOOK_ENTRY(MediaImports, OnModeSet),
	    HOOK_ENTRY(MediaImports, UsesColormap),
	    HOOK_ENTRY(MediaImports, setsizeneeded),
	    HOOK_ENTRY(MediaImports, R_OldBlend),
	    HOOK_ENTRY(MediaImports, R_InitSkyMap),
	    HOOK_ENTRY(MediaImports, r_FrameTime),
	    HOOK_ENTRY(MediaImports, M_InitVideoModesMenu),
	    HOOK_ENTRY(MediaImports, M_RefreshModesList),
	    HOOK_ENTRY(MediaImports, vid_tft),
	    HOOK_ENTRY(MediaImports, ScreenSizeChanged),
	    HOOK_ENTRY(MediaImports, ST_SetNeedRefresh),
	    HOOK_ENTRY(MediaImports, NetUpdate),
	    HOOK_ENTRY(MediaImports, G_DoubleSkyNames),
	    HOOK_ENTRY(MediaImports, FOptionValues_Append),
	    HOOK_ENTRY(MediaImports, OrsekMusic)});
}
