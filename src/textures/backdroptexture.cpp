/*
 * Draws the player backdrop. Each render fills a column-major byte picture from two rotated,
 * zoomed 32 x 32 patterns plus a plasma of four cosine waves, then advances the phase, angle and
 * zoom counters. GetColumn and GetPixels render only when the tic has changed or the pixels are
 * gone, so a picture is made at most once per gametic unless Unload intervenes. CheckModified
 * reports the change of tic.
 */
#include "textures/backdroptexture.h"

#include <algorithm>
#include <cmath>

#include "console/g_state.h"

namespace
{

// The full 32-bit range is one turn: 0x40000000 gives pi/2.
double Radians(uint32_t phase)
{
	return phase * (2 * M_PI / 4294967296.0);
}

// The top five bits of a wrapped coordinate: a cell of a 32 x 32 pattern.
unsigned Cell(uint32_t value)
{
	// Example: 0xF8000000 gives cell 31.
	return value >> 27;
}

} // namespace

// One span running down the whole column, followed by the {0, 0} that ends the list.
const FTexture::Span FBackdropTexture::DummySpan[2] = {{0, BACKDROP_HEIGHT}, {0, 0}};

FBackdropTexture::FBackdropTexture()
{
	for (int i = 0; i < 256; i++)
		CosineTable[i] = int32_t(std::cos(i * (2 * M_PI / 256)) * 65536);
	Width = BACKDROP_WIDTH;
	Height = BACKDROP_HEIGHT;
	// Set directly: the drawers step columns by these, and the width is no
	// power of two.
	WidthBits = 8;
	HeightBits = 8;
	WidthMask = 255;
}

bool FBackdropTexture::CheckModified()
{
	// Stays true until the next Render stamps the current tic.
	return LastRenderTic != gametic;
}

void FBackdropTexture::RenderIfDue()
{
	if (Pixels == nullptr || LastRenderTic != gametic)
		Render();
}

const uint8_t *FBackdropTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	RenderIfDue();
	if (spans_out != nullptr)
		*spans_out = DummySpan;
	return Pixels.get() + std::min(column, unsigned(BACKDROP_WIDTH - 1)) * BACKDROP_HEIGHT;
}

const uint8_t *FBackdropTexture::GetPixels()
{
	RenderIfDue();
	return Pixels.get();
}

void FBackdropTexture::Render()
{
	if (Pixels == nullptr)
		Pixels = std::make_unique<uint8_t[]>(size_t(BACKDROP_WIDTH) * BACKDROP_HEIGHT);

	// Each scale is a fraction of 2^27, the width of one pattern cell. At 1.0 each pixel crosses
	// one cell, and at 0.5 it takes two pixels.
	const double scale1 = (std::cos(Radians(Zoom2)) * 0.25 + 0.5) * 134217728.0;
	const double scale2 = (std::cos(Radians(Zoom1)) * 0.25 + 0.75) * 134217728.0;
	// Products wrap modulo 2^32, so the steps are kept unsigned.
	const uint32_t a1x = uint32_t(int32_t(scale1 * std::cos(Radians(Angle1))));
	const uint32_t a1y = uint32_t(int32_t(scale1 * std::sin(Radians(Angle1))));
	const uint32_t a2x = uint32_t(int32_t(scale2 * std::cos(Radians(Angle2))));
	const uint32_t a2y = uint32_t(int32_t(scale2 * std::sin(Radians(Angle2))));

	uint8_t *out = Pixels.get();
	for (int x = 0; x < BACKDROP_WIDTH; x++)
	{
		const int32_t c1 = int32_t(std::cos(Radians(ColumnPhase1 + uint32_t(x) * 8521760u)) * 65536);
		const int32_t c2 = int32_t(std::cos(Radians(ColumnPhase2 - uint32_t(x) * 15907366u)) * 65536);
		const uint32_t dx = uint32_t(x - BACKDROP_WIDTH / 2);
		for (int y = 0; y < BACKDROP_HEIGHT; y++)
		{
			const uint32_t dy = uint32_t(y - BACKDROP_HEIGHT / 2);
			const uint32_t i1 = a1x * dx + a1y * dy, j1 = a1x * dy - a1y * dx;
			const uint32_t i2 = a2x * dx + a2y * dy, j2 = a2x * dy - a2y * dx;
			const int layer1 = BackdropPattern1[Cell(i1) * 32 + Cell(j1)];
			const int layer2 = BackdropPattern2[Cell(i2) * 32 + Cell(j2)];
			const int32_t waves = CosineTable[(RowPhase1 + uint32_t(y) * 5965232u) >> 24] +
				CosineTable[(RowPhase2 - uint32_t(y) * 11930465u) >> 24] + c1 + c2;
			// An arithmetic shift: the plasma lies in -64..64.
			const int plasma = waves >> 12;
			*out++ = uint8_t(layer1 + layer2 + plasma - 128);
		}
	}

	// The counters move on each call, so the animation advances once per picture made, not once
	// per request.
	RowPhase1 -= 23860930;
	RowPhase2 -= 33803063;
	ColumnPhase1 += 27261111;
	ColumnPhase2 -= 7953683;
	Angle1 += 0x280000;
	Angle2 -= 0x680000;
	Zoom1 += 0x180000;
	Zoom2 += 0x200000;
	LastRenderTic = gametic;
}

FBackdropTexture *GetBackdropTexture()
{
	auto *backdrop = new FBackdropTexture;
	backdrop->Name = "PlayerBackdrop";
	return backdrop;
}
