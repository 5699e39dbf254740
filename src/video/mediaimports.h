#pragma once
// What the media layer calls in the layers above it: the renderer, the menus,
// the status bar and the network loop, which the video mode, the textures,
// the 2D drawing and the statistics display must tell about a change, and
// the map definitions the texture manager reads. The program fills the
// table at start-up (program/d_mediaimports.cpp) and checks it complete.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"

class FBoolCVar;
class FOptionValues;

struct FMediaImports
{
	// The renderer: its voxel palettes after a palette change, its tables
	// after a mode change, whether it draws through colormaps, its request
	// for a new view size, and the blend of the last frame. The calls on the
	// renderer do nothing while there is none, and UsesColormap then
	// answers true: the colormaps are made for the software renderer, the
	// only one.
	void (*RemapVoxels)();
	void (*OnModeSet)();
	bool (*UsesColormap)();
	bool *setsizeneeded;
	int *R_OldBlend;
	// The sky's placement, again after a sky texture changed, and the time
	// of the frame being rendered, by which warped textures are made once a
	// frame.
	void (*R_InitSkyMap)();
	uint32_t *r_FrameTime;

	// The video menu's list of modes, built once and refreshed after a mode
	// change, and its choice of a 5:4 flat panel.
	void (*M_InitVideoModesMenu)();
	void (*M_RefreshModesList)();
	FBoolCVar *vid_tft;

	// The status bar, laid out anew after the screen's size or scale
	// changed (nothing while there is none), and redrawn whole: the
	// statistics pages draw over it, and switching one off leaves it to
	// be drawn again.
	void (*ScreenSizeChanged)();
	void (*ST_SetNeedRefresh)();

	// Keeps a network game running while a long 2D drawing holds the frame
	// (nothing outside a network game and while a menu is open).
	void (*NetUpdate)();

	// Calls band(data, i, n) for every i in 0 .. n - 1 and returns when all
	// are done, the calls running at the same time on the renderer's drawing
	// threads. Optional by design, and left out of the check: the drawers
	// set it while their threads run and clear it when they stop; while it
	// is null the converter does the whole frame itself.
	void (*PfxRunBands)(void (*band)(void *data, int index, int count), void *data);

	// The first sky of every map definition with the "doublesky" flag,
	// which the texture manager makes a front layer.
	TArray<FString> (*G_DoubleSkyNames)();

	// The menus' option lists, which music fills with its MIDI devices:
	// appends one entry of a numeric value and its display text.
	void (*FOptionValues_Append)(FOptionValues *list, double value, const char *text);

	// The song of each map number of the Orsek game, which the sound
	// definitions fill and empty and the map definitions read.
	TMap<int, FString> *OrsekMusic;
};

extern FMediaImports MediaImports;
