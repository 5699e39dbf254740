#pragma once
// The font kinds read from one lump (FON1, FON2, BMF) and the font made of
// one picture.

#include "textures/textures.h"
#include "video/v_font.h"

class FSingleLumpFont : public FFont
{
public:
	// Ends the program for a lump that is no font of the three formats.
	FSingleLumpFont(const char *fontname, int lump);
	void LoadTranslations() override;
	// Makes this a one-glyph font holding the picture as 'A'.
	void CreateFontFromPic(FTextureID picnum);

private:
	void LoadFON1(const uint8_t *data, size_t size);
	void LoadFON2(const uint8_t *data, size_t size);
	void LoadBMF(const uint8_t *data, size_t size);
	void CheckFON1Chars(double *luminosity);
	void FixupPalette(uint8_t *identity, double *luminosity, const uint8_t *palette, bool rescale,
	    PalEntry *out_palette);

	enum
	{
		FONT1,
		FONT2,
		BMFFONT,
	};

	int FontType = FONT1;
	uint8_t PaletteData[768] = {};
	bool StretchLuminosity = false;
};

class FSinglePicFont : public FFont
{
public:
	// Ends the program when no texture has the name.
	explicit FSinglePicFont(const char *picname);
	FTexture *GetChar(int code, int *const width) const override;
	int GetCharWidth(int code) const override;

private:
	FTextureID Picture;
};
