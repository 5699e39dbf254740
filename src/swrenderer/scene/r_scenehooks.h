#pragma once
// What the scene asks of the drawers it hands its columns to and of the
// network it keeps alive between long steps of a frame. The program fills
// every entry at start-up (D_FillInterfaces), and R_CheckHooks stops a
// program that lacks one. Only NetUpdate is optional: a program without a
// network leaves it null and the scene skips it.

#include <cstdint>

class FTexture;
struct FDynamicColormap;

struct FSceneHooks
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
	// The fill colour of the flat-shaded mode, set for each wall.
	int *dc_color = nullptr;

	// The drawer selection: every pointer to the normal drawers (start-up),
	// and a frame's wall, span and four-column drawers, normal or flat.
	void (*SetNormalDrawers)() = nullptr;
	void (*SetFrameDrawers)(bool flat) = nullptr;

	// The network: sends and receives what is due while a frame is slow.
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

extern FSceneHooks SceneHooks;
