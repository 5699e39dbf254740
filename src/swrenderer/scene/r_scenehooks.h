#pragma once
// What the scene asks of the folders built after it: the drawers it hands
// its columns to and the network it keeps alive between long steps of a
// frame. Each of those folders fills its entries when the engine loads; an
// entry left null is skipped, so the scene also runs in a program without
// them.

#include <cstdint>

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
};

extern FSceneHooks SceneHooks;
