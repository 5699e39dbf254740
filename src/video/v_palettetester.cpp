// The palette test picture of "vid_showpalette".

#include "video/v_palettetester.h"

#include "video/r_translate.h"

FPaletteTester::FPaletteTester() : FTexture("PALTEST")
{
	Width = 16;
	Height = 16;
	WidthBits = 4;
	HeightBits = 4;
	WidthMask = 15;
	CurTranslation = 0;
	Translation = 1;
	MakeTexture();
}

bool FPaletteTester::CheckModified()
{
	return CurTranslation != Translation;
}

void FPaletteTester::SetTranslation(int num)
{
	if (num >= 1 && num <= 9)
		Translation = num;
}

void FPaletteTester::Unload()
{
}

const uint8_t *FPaletteTester::GetColumn(unsigned int column, const Span **spans_out)
{
	static const Span whole[2] = {{0, 16}, {0, 0}};
	if (CurTranslation != Translation)
		MakeTexture();
	column &= 15;
	if (spans_out != nullptr)
		*spans_out = whole;
	return Pixels + column * 16;
}

const uint8_t *FPaletteTester::GetPixels()
{
	if (CurTranslation != Translation)
		MakeTexture();
	return Pixels;
}

// Column-major like every texture: pixel (x, y) at x * 16 + y shows colour
// y * 16 + x, so the palette reads row by row on screen.
void FPaletteTester::MakeTexture()
{
	const FRemapTable *remap = nullptr;
	if (Translation != 1)
		remap = translationtables[TRANSLATION_Standard].Size() > unsigned(Translation - 2)
		    ? translationtables[TRANSLATION_Standard][Translation - 2]
		    : nullptr;
	for (int x = 0; x < 16; x++)
	{
		for (int y = 0; y < 16; y++)
		{
			const int index = y * 16 + x;
			Pixels[x * 16 + y] = remap != nullptr ? remap->Remap[index] : uint8_t(index);
		}
	}
	CurTranslation = Translation;
}
