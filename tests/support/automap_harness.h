#pragma once
// The automap drawn into a test frame buffer: a screen of a chosen size
// with gST_Y set above a status bar of a chosen height, a palette of a
// 6 x 6 x 6 colour cube that the colour matcher uses, and everything put
// back when the harness ends.

#include <cstdint>
#include <string>

#include "core/colormatcher.h"
#include "support/test_framebuffer.h"
#include "writers/palette_writer.h"

class FAutomapHarness
{
public:
	FAutomapHarness(int width = 320, int height = 200, int barHeight = 32);
	~FAutomapHarness();
	FAutomapHarness(const FAutomapHarness &) = delete;
	FAutomapHarness &operator=(const FAutomapHarness &) = delete;

	// The palette index nearest to the colour, found by the palette writer's
	// own search rather than the engine's matcher.
	int Nearest(uint32_t rgb) const;

	TestFrameBuffer *Screen;
	PaletteBytes Palette;

private:
	uint32_t Packed[256];
	DFrameBuffer *SavedScreen;
	int SavedSTY;
	FColorMatcher SavedMatcher;
};
