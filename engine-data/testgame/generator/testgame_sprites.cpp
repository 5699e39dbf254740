// The sprites of the fighting classes and the switch's two pictures. Every
// frame shows its sprite's number and its frame letter on a ground of the
// class's own ramp, so a picture of the program tells which class and which
// state it drew.

#include <string>
#include <vector>

#include "generator/testgame.h"
#include "generator/testgame_glyphs.h"
#include "writers/image_writer.h"

namespace
{

// Pixels column by column, as patches keep them; 0 is a hole.
struct Canvas
{
	int Width, Height;
	std::vector<uint8_t> Pixels;

	Canvas(int w, int h, uint8_t fill) : Width(w), Height(h), Pixels(size_t(w) * size_t(h), fill) {}

	void Set(int x, int y, uint8_t color)
	{
		if (x >= 0 && x < Width && y >= 0 && y < Height)
			Pixels[size_t(x) * size_t(Height) + size_t(y)] = color;
	}

	void Glyph(int index, int x, int y, int scale, uint8_t color)
	{
		for (int row = 0; row < 5; row++)
			for (int col = 0; col < 3; col++)
				if (TestGameGlyphs[index][row][col] == '#')
					for (int dy = 0; dy < scale; dy++)
						for (int dx = 0; dx < scale; dx++)
							Set(x + col * scale + dx, y + row * scale + dy, color);
	}

	void Number(int number, int x, int y, int scale, uint8_t color)
	{
		for (char ch : std::to_string(number))
		{
			Glyph(ch - '0', x, y, scale, color);
			x += 4 * scale;
		}
	}
};

struct SpriteLook
{
	const char *name;
	const char *frames;
	int width, height;
	TestGameRamp ramp;
	// Hangs below its origin as a weapon on the screen does, rather than
	// standing on it.
	bool onScreen = false;
};

// Numbered from 31 in this order, after the maps' own pictures.
const SpriteLook Sprites[] = {
	{"TAPP", "A", 32, 16, RAMP_YELLOW},
	{"TAPG", "AB", 48, 40, RAMP_YELLOW, true},
	{"PUFF", "AB", 12, 12, RAMP_GREY},
	{"PELL", "A", 24, 16, RAMP_OLIVE},
	{"MEND", "A", 24, 16, RAMP_RED},
	{"PLAT", "A", 24, 16, RAMP_CYAN},
	{"SKEY", "A", 16, 16, RAMP_LIME},
	{"LUNG", "ABCDEFGH", 40, 56, RAMP_ORANGE},
	{"LOBB", "ABCDEFGH", 40, 56, RAMP_VIOLET},
	{"BOLT", "ABCD", 12, 12, RAMP_ROSE},
	{"TDST", "A", 16, 16, RAMP_GREY},
};

// A framed ground of the ramp with the sprite's number above the frame's
// letter; each later frame a shade lighter, so frames differ in colour too.
Bytes SpriteFrame(const SpriteLook &look, int number, int frame)
{
	const uint8_t ground = Shade(look.ramp, 6 + frame % 6);
	Canvas pic(look.width, look.height, ground);
	for (int x = 0; x < look.width; x++)
	{
		pic.Set(x, 0, Shade(look.ramp, 13));
		pic.Set(x, look.height - 1, Shade(look.ramp, 13));
	}
	for (int y = 0; y < look.height; y++)
	{
		pic.Set(0, y, Shade(look.ramp, 13));
		pic.Set(look.width - 1, y, Shade(look.ramp, 13));
	}
	const int scale = look.height >= 32 ? 2 : 1;
	pic.Number(number, 2, 2, scale, Shade(RAMP_GREY, 15));
	if (look.height >= 12 + 6 * scale)
		pic.Glyph(GLYPH_LETTER_A + (look.frames[frame] - 'A'), 2, 4 + 6 * scale, scale, Shade(RAMP_GREY, 1));
	else
		pic.Glyph(GLYPH_LETTER_A + (look.frames[frame] - 'A'), 2 + 8 * scale, 2, scale, Shade(RAMP_GREY, 1));
	// Standing things have their origin at the bottom middle; the weapon's
	// origin is the top left of the 320 by 200 screen, its picture
	// centred above the status bar.
	const int left = look.onScreen ? -(160 - look.width / 2) : look.width / 2;
	const int top = look.onScreen ? -(168 - look.height) + 32 : look.height - 1;
	return PixelPatch(look.width, look.height, pic.Pixels, left, top);
}

// The switch of the fight map, off and on: one number each, the "on"
// picture lit.
Bytes SwitchPatch(int number, bool on)
{
	Canvas pic(64, 128, Shade(RAMP_STONE, 7));
	for (int y = 40; y < 88; y++)
		for (int x = 16; x < 48; x++)
			pic.Set(x, y, on ? Shade(RAMP_LIME, 14) : Shade(RAMP_RED, 5));
	pic.Number(number, 2, 2, 2, Shade(RAMP_GREY, 15));
	return PixelPatch(64, 128, pic.Pixels);
}

} // namespace

void AddFightSprites(WadBuilder &wad)
{
	int number = 31;
	for (const SpriteLook &look : Sprites)
	{
		for (int frame = 0; look.frames[frame] != '\0'; frame++)
			wad.Lump(std::string(look.name) + look.frames[frame] + "0", SpriteFrame(look, number, frame));
		number++;
	}
}

void AddFightTextures(WadBuilder &wad)
{
	wad.Lump("TGP_SWOF", SwitchPatch(41, false));
	wad.Lump("TGP_SWON", SwitchPatch(42, true));
	wad.Lump("TEXTURES", TextBytes("walltexture \"TGSWOFF\", 64, 128\n{\n\tpatch \"TGP_SWOF\", 0, 0\n}\n"
	                               "walltexture \"TGSWON\", 64, 128\n{\n\tpatch \"TGP_SWON\", 0, 0\n}\n"));
}
