#pragma once
// Camera textures: a canvas the renderer draws a live view into, and the
// column-order pixels made from it.

#include <cstdint>

#include "textures/textures.h"

class DSimpleCanvas;

// The largest canvas side a camera gets, in pixels; a definition asking for
// more gets this many and keeps its asked-for size in the world.
constexpr int MAX_CAMERA_SIZE = 4096;

class FCanvasTexture : public FTexture
{
public:
	FCanvasTexture(const char *name, int width, int height);
	~FCanvasTexture() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	void Unload() override;
	// True once after each redraw.
	bool CheckModified() override;

	DSimpleCanvas *GetCanvas() const { return Canvas; }
	bool OwnsPixelArray() const { return OwnsPixels; }

	// Flags the renderer reads and sets around a redraw.
	bool NeedsUpdate = true;
	bool DidUpdate = false;
	bool FirstUpdate = true;

private:
	void MakeTexture();

	DSimpleCanvas *Canvas = nullptr; // collected; a soft root while it exists
	uint8_t *Pixels = nullptr;       // the canvas's memory, or new[] when OwnsPixels
	Span DummySpans[2];
	bool OwnsPixels = false;
};
