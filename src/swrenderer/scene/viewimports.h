#pragma once
// The views' calls up into the program (the frame display's timing and
// full-screen HUD flag, and the title loop an intermission sequence returns
// to), the scene's calls into the drawers, the status bar and the network,
// and the sprite tables' into the network and sound, kept in the table so
// that the scene's tests and benchmarks can stand in for them. The program fills every entry at start-up
// (D_FillViewImports); D_CheckViewImports and the renderer's start-up
// (R_CheckHooks) stop a program that lacks one. Only Scene.NetUpdate and
// Scene.drawerViewRows are optional.

#include <cstdint>

#include "core/vectors.h"

class FTexture;
struct FDynamicColormap;

// What the scene asks of the drawers it hands its columns to and of the
// network it keeps alive between long steps of a frame.
struct FSceneImports
{
	// The drawer pass: opening and closing one, and waiting until every
	// queued command has painted (before the scene writes pixels itself).
	void (*BeginDrawerCommands)() = nullptr;
	void (*EndDrawerCommands)() = nullptr;
	void (*WaitForWorkers)() = nullptr;

	// The drawers' tables and their destination: the pitch the fuzz table
	// was built for, the view window's origin and the row offsets.
	void (*InitShadeMaps)() = nullptr;
	void (*InitColumnDrawers)() = nullptr;
	void (*InitFuzzTable)(int pitch) = nullptr;
	int *dc_pitch = nullptr;
	uint8_t **dc_destorg = nullptr;
	int *ylookup = nullptr;
	int ylookupSize = 0;
	// The last row the fuzz effect may sample.
	int *fuzzviewheight = nullptr;
	// The view's rows, which the drawing threads split among themselves
	// before a frame's commands are all queued. Optional: without it the
	// drawers split each run's rows when it is flushed.
	int *drawerViewRows = nullptr;
	// The fill colour of the flat-shaded mode, set for each wall.
	int *dc_color = nullptr;

	// The drawer selection: every pointer to the normal drawers (start-up),
	// and a frame's wall, span and four-column drawers, normal or flat.
	void (*SetNormalDrawers)() = nullptr;
	void (*SetFrameDrawers)(bool flat) = nullptr;

	// The network: sends and receives what is due while a frame is slow.
	// Optional: a program without a network leaves it null and the scene
	// skips it.
	void (*NetUpdate)() = nullptr;

	// The wall drawers: the solid and masked front ends, the translucent
	// pair matching the selected column drawer, the texture column getter
	// and the light table selection.
	void (*DrawWallCol1)() = nullptr;
	void (*DrawWallCol4)() = nullptr;
	void (*DrawWallMaskedCol1)() = nullptr;
	void (*DrawWallMaskedCol4)() = nullptr;
	bool (*GetTransMaskDrawers)(void (**drawCol1)(), void (**drawCol4)()) = nullptr;
	const uint8_t *(*GetColumn)(FTexture *tex, int col) = nullptr;
	void (*SetColorMapLight)(FDynamicColormap *base, float light, int shade) = nullptr;
	void (*SetColorMapLightTable)(uint8_t *base, float light, int shade) = nullptr;
	// The selected column drawers, and the wall state the front ends copy.
	void (**colfunc)() = nullptr;
	void (**basecolfunc)() = nullptr;
	double *dc_texturemid = nullptr;
	uint8_t **dc_colormap = nullptr;
	int *dc_iscale = nullptr;
	int *dc_texturefrac = nullptr;
	const uint8_t **dc_source = nullptr;
	int *dc_count = nullptr;
	uint8_t **dc_dest = nullptr;
	const uint8_t **dc_wall_source = nullptr;
	uint8_t **dc_wall_colormap = nullptr;
	uint32_t *dc_wall_iscale = nullptr;
	uint32_t *dc_wall_texturefrac = nullptr;
	int *dc_wall_fracbits = nullptr;
};

// What the plane and sky drawing asks of the drawers: the span and
// sky-column state it sets before each call, the drawers it calls and the
// light lookups.
struct FPlaneImports
{
	// Span state.
	int *ds_y = nullptr;
	int *ds_x1 = nullptr;
	int *ds_x2 = nullptr;
	uint32_t *ds_xfrac = nullptr;
	uint32_t *ds_yfrac = nullptr;
	uint32_t *ds_xstep = nullptr;
	uint32_t *ds_ystep = nullptr;
	int *ds_xbits = nullptr;
	int *ds_ybits = nullptr;
	int *ds_color = nullptr;
	const uint32_t **dc_srcblend = nullptr;
	const uint32_t **dc_destblend = nullptr;
	void (**spanfunc)() = nullptr;

	void (*SetupSpanBits)(FTexture *tex) = nullptr;
	void (*SetSpanSource)(FTexture *tex) = nullptr;
	void (*SetDSColorMapLight)(FDynamicColormap *base, float light, int shade) = nullptr;
	void (*SetDSColorMapLightFixed)(uint8_t *base, float light, int shade) = nullptr;
	void (*SetColorMapLightFixed)(uint8_t *base, float light, int shade) = nullptr;

	// The span drawers.
	void (*DrawSpan)() = nullptr;
	void (*DrawSpanMasked)() = nullptr;
	void (*DrawSpanTranslucent)() = nullptr;
	void (*DrawSpanMaskedTranslucent)() = nullptr;
	void (*DrawSpanAddClamp)() = nullptr;
	void (*DrawSpanMaskedAddClamp)() = nullptr;
	void (*FillSpan)() = nullptr;
	void (*DrawColoredSpan)(int y, int x1, int x2) = nullptr;
	void (*DrawTiltedSpan)(int y, int x1, int x2, const TVector3<float> &plane_sz, const TVector3<float> &plane_su,
	                       const TVector3<float> &plane_sv, bool plane_shade, int planeshade,
	                       float planelightfloat, int pviewx, int pviewy) = nullptr;

	// Sky column state: entries 0 .. 3 of each array.
	uint8_t **dc_dest = nullptr;
	int *dc_count = nullptr;
	const uint8_t **dc_wall_source = nullptr;
	const uint8_t **dc_wall_source2 = nullptr;
	uint32_t *dc_wall_iscale = nullptr;
	uint32_t *dc_wall_texturefrac = nullptr;
	int *dc_wall_sourceheight = nullptr;
	double *dc_texturemid = nullptr;

	// The sky column drawers: solid top and bottom colours.
	void (*DrawSingleSkyCol1)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawSingleSkyCol4)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawDoubleSkyCol1)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
	void (*DrawDoubleSkyCol4)(uint32_t solid_top, uint32_t solid_bottom) = nullptr;
};

// What the weapon layers need of the status bar: the crosshair picture (null
// when none), the bar's displacement (0 for scaled bars) and whether the bar
// is scaled to the screen.
struct FPlayerSpriteImports
{
	FTexture *(*CrosshairImage)() = nullptr;
	double (*TopDisplacement)() = nullptr;
	bool (*StatusBarScaled)() = nullptr;
};

// What the sprite and skin tables ask of the network and of sound: the
// user-information words and the player sounds that skins carry.
struct FSpriteImports
{
	// The gender number of a word, and the player class of a display name
	// (-1 none).
	int (*GenderToInt)(const char *gender) = nullptr;
	int (*PlayerClassToInt)(const char *name) = nullptr;

	// The sound id of a logical name (0 none); a player sound of a class
	// name and gender from a lump, or as an alias of an existing id; the
	// sound hash and the player sound lists after skins added theirs.
	int (*FindSound)(const char *name) = nullptr;
	int (*AddPlayerSound)(const char *pclass, int gender, int refid, int lumpnum, bool fromskin) = nullptr;
	int (*AddPlayerSoundExisting)(const char *pclass, int gender, int refid, int aliasto, bool fromskin) = nullptr;
	void (*HashSounds)() = nullptr;
	void (*ShrinkPlayerSoundLists)() = nullptr;
};

struct FViewImports
{
	// Seconds spent drawing the last frame, for the frame statistics.
	double *FrameCycles = nullptr;
	// The full-screen HUD is wanted: the view size fills the screen.
	bool *DrawFSHUD = nullptr;
	void (*D_StartTitle)() = nullptr;
	// The wipe machinery's state: frames with no wipe, and the game state
	// (or forced wipe kind) the next wipe starts from.
	int *NoWipe = nullptr;
	int *wipegamestate = nullptr;
	FSceneImports Scene;
	FPlaneImports Plane;
	FPlayerSpriteImports PlayerSprite;
	FSpriteImports Sprites;
};
extern FViewImports ViewImports;
