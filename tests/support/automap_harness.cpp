#include "support/automap_harness.h"

#include "core/colormatcher.h"
#include "statusbar/sbar.h"

FAutomapHarness::FAutomapHarness(int width, int height, int barHeight)
{
	Palette.assign(768, 0);
	int n = 0;
	for (int r = 0; r < 6; r++)
		for (int g = 0; g < 6; g++)
			for (int b = 0; b < 6; b++, n++)
				SetColor(Palette, n, {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
	// The rest are greys between the cube's, for the grid and crosshair.
	for (; n < 256; n++)
	{
		const uint8_t v = uint8_t((n - 216) * 6 + 8);
		SetColor(Palette, n, {v, v, v});
	}
	for (int i = 0; i < 256; i++)
		Packed[i] = (uint32_t(Palette[i * 3]) << 16) | (uint32_t(Palette[i * 3 + 1]) << 8) | Palette[i * 3 + 2];

	SavedMatcher = ColorMatcher;
	ColorMatcher.SetPalette(Packed);
	SavedScreen = screen;
	Screen = new TestFrameBuffer(width, height);
	for (int i = 0; i < 256; i++)
		Screen->GetPalette()[i] = PalEntry{uint8_t(Packed[i]), uint8_t(Packed[i] >> 8), uint8_t(Packed[i] >> 16), 255};
	screen = Screen;
	SavedSTY = gST_Y;
	gST_Y = height - barHeight;
}

FAutomapHarness::~FAutomapHarness()
{
	screen = SavedScreen;
	delete Screen;
	gST_Y = SavedSTY;
	ColorMatcher = SavedMatcher;
}

int FAutomapHarness::Nearest(uint32_t rgb) const
{
	// The engine's matcher never answers 0 or 255.
	return NearestColor(Palette, int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), 1, 255);
}
