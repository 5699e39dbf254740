#pragma once
// The palette test picture: the 256 colours as a 16 x 16 grid, plain or
// through one of the standard translations.

#include <cstdint>

#include "textures/textures.h"

class FPaletteTester : public FTexture
{
public:
	FPaletteTester();

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	// True while the pixels show another translation than the one asked for.
	bool CheckModified() override;
	// The pixels are rebuilt on demand and cost nothing to keep.
	void Unload() override;
	// 1 shows the palette as it is; 2 to 9 the standard tables 0 to 7.
	// Other values are ignored.
	void SetTranslation(int num);

protected:
	uint8_t Pixels[16 * 16];
	int CurTranslation = 0;
	int Translation = 1;

	void MakeTexture();
};
