#pragma once
// An 8-bit render target for drawer tests: a buffer of a chosen size and
// pitch set up as the drawers' destination, a palette made from formulas run
// through the blend tables, and a way to look at what a test drew.

#include <cstdint>
#include <string>
#include <vector>

#include "core/palentry.h"

class DrawerCanvas
{
public:
	// Sets dc_destorg, dc_pitch and ylookup to the canvas, and the palette
	// with the tables built from it; the destructor puts the previous
	// destination back.
	DrawerCanvas(int width, int height, int pitch);
	~DrawerCanvas();
	DrawerCanvas(const DrawerCanvas &) = delete;
	DrawerCanvas &operator=(const DrawerCanvas &) = delete;

	int Width() const { return CanvasWidth; }
	int Height() const { return CanvasHeight; }
	int Pitch() const { return CanvasPitch; }
	uint8_t *Pixels() { return Buffer.data(); }
	uint8_t &At(int x, int y) { return Buffer[size_t(y) * CanvasPitch + x]; }
	void Fill(uint8_t index);

	// Writes the canvas as a paletted PNG named after the running test and
	// the given name, into THYRREL_SCREENSHOT_DIR or screenshots/ under the
	// working directory. Tests never compare the files.
	void SavePng(const std::string &name) const;

	// 8 levels of red, 8 of green and 4 of blue: index r << 5 | g << 2 | b.
	static PalEntry FormulaColor(int index);
	// Makes the formula colours the game palette, with the colour matcher
	// and the blend tables built from them.
	static void UseFormulaPalette();
	// The nearest formula index of a colour.
	static uint8_t FormulaIndex(int red, int green, int blue);

private:
	int CanvasWidth, CanvasHeight, CanvasPitch;
	std::vector<uint8_t> Buffer;
	uint8_t *SavedDestOrg;
	int SavedPitch;
	std::vector<int> SavedRows;
};
