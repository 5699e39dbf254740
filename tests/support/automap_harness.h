#pragma once
// The automap drawn into a test frame buffer: a screen of a chosen size
// with gST_Y set above a status bar of a chosen height, a palette of a
// 6 x 6 x 6 colour cube that the colour matcher uses, and everything put
// back when the harness ends.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "support/temp_dir.h"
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
	// Writes the screen as a PNG in the harness's palette for a person to
	// look at, and prints its CRC-32; no test compares the file.
	void SavePng(const std::string &name) const;
	// The index at a pixel of the screen.
	uint8_t Pixel(int x, int y) const;

	TestFrameBuffer *Screen;
	PaletteBytes Palette;

private:
	static void RematchColorCVars();

	uint32_t Packed[256];
	DFrameBuffer *SavedScreen;
	int SavedSTY;
	FColorMatcher SavedMatcher;
};

// The automap's tics as the game runs them, with the map's buttons pressed
// and released between tics by their console commands ("+am_zoomin",
// "-am_zoomin"), as a bound key does. Whatever is still held is released at
// the end.
class FAutomapTicDriver
{
public:
	FAutomapTicDriver() = default;
	~FAutomapTicDriver();
	FAutomapTicDriver(const FAutomapTicDriver &) = delete;
	FAutomapTicDriver &operator=(const FAutomapTicDriver &) = delete;

	// A button by its command's name without the sign: "am_panleft".
	void Press(const std::string &button);
	void Release(const std::string &button);
	// Runs the tics, with the buttons named held for them and released after.
	void Run(int tics, std::initializer_list<const char *> held = {});

private:
	std::vector<std::string> Held;
};

struct MapDesc;

// A level loaded from a map the map builder wrote, its blockmap built from
// the lines, freed again at the end.
class FBuiltLevel
{
public:
	explicit FBuiltLevel(const MapDesc &map);
	~FBuiltLevel();
	FBuiltLevel(const FBuiltLevel &) = delete;
	FBuiltLevel &operator=(const FBuiltLevel &) = delete;

private:
	TempDir Dir;
};
