#pragma once
// The backdrop texture: a 144 x 160 picture computed once per game tic from
// two turning, zooming patterns and a plasma of cosine waves.

#include <cstdint>
#include <memory>

#include "textures/textures.h"

class FBackdropTexture : public FTexture
{
public:
	FBackdropTexture();

	// Column 143 and every column past it give the last column.
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	// The phases stay where they are.
	void Unload() override { Pixels.reset(); }
	bool CheckModified() override;

	// One picture; the phases move on a step.
	void Render();

	static constexpr int BACKDROP_WIDTH = 144, BACKDROP_HEIGHT = 160;
	static const Span DummySpan[2];
	static const uint8_t BackdropPattern1[32 * 32];
	static const uint8_t BackdropPattern2[32 * 32];

	int32_t CosineTable[256];
	std::unique_ptr<uint8_t[]> Pixels;
	int32_t LastRenderTic = 0;
	// Binary angles: the whole 32-bit range is one turn.
	uint32_t RowPhase1 = 0x80000000;
	uint32_t RowPhase2 = 0x27D27D27;
	uint32_t ColumnPhase1 = 0x46666666;
	uint32_t ColumnPhase2 = 0x00B60B60;
	uint32_t Angle1 = 0x40000000;
	uint32_t Angle2 = 0;
	uint32_t Zoom1 = 0;
	uint32_t Zoom2 = 0x20000000;

private:
	// A request that finds no pixels makes a picture whatever the tic:
	// every caller expects a whole picture back.
	void RenderIfDue();
};

// A new backdrop named "PlayerBackdrop"; the caller owns it.
FBackdropTexture *GetBackdropTexture();
