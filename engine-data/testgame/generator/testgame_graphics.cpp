// The images: wall patches and their textures, flats, the sky and the
// player's sprites. Every image carries the same marks, drawn over its
// ground: its number at the top left, an arrow pointing up left of the
// middle, and a checkerboard in the bottom right corner; an image drawn
// flipped, upside down or shifted shows it at once.

#include <algorithm>
#include <string>
#include <vector>

#include "generator/testgame.h"
#include "generator/testgame_glyphs.h"
#include "writers/image_writer.h"

namespace
{

// Pixels column by column, as patches and textures keep them; 0 is a hole
// in a patch.
struct Picture
{
	int width, height;
	std::vector<uint8_t> pixels;

	Picture(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

	void Set(int x, int y, uint8_t color)
	{
		if (x >= 0 && x < width && y >= 0 && y < height)
			pixels[size_t(x) * size_t(height) + size_t(y)] = color;
	}

	// Rows of pixels as flats keep them.
	Bytes RowMajor() const
	{
		Bytes rows(pixels.size());
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				rows[size_t(y) * size_t(width) + size_t(x)] = pixels[size_t(x) * size_t(height) + size_t(y)];
		return rows;
	}
};

void DrawNumber(Picture &pic, int number, int x, int y, int scale, uint8_t color)
{
	const std::string text = std::to_string(number);
	for (char ch : text)
	{
		const int digit = ch - '0';
		for (int row = 0; row < 5; row++)
			for (int col = 0; col < 3; col++)
				if (TestGameGlyphs[digit][row][col] == '#')
					for (int dy = 0; dy < scale; dy++)
						for (int dx = 0; dx < scale; dx++)
							pic.Set(x + col * scale + dx, y + row * scale + dy, color);
		x += 4 * scale;
	}
}

// An arrow with its point at the top: a shaft and a head as wide as half
// the size.
void DrawArrowUp(Picture &pic, int cx, int top, int size, uint8_t color)
{
	const int head = size / 2;
	for (int y = 0; y < head; y++)
		for (int x = -y / 2; x <= y / 2; x++)
			pic.Set(cx + x, top + y, color);
	for (int y = head; y < size; y++)
		for (int x = -1; x <= 1; x++)
			pic.Set(cx + x, top + y, color);
}

void DrawChecker(Picture &pic, int x0, int y0, int size, int cell, uint8_t a, uint8_t b)
{
	for (int y = 0; y < size; y++)
		for (int x = 0; x < size; x++)
			pic.Set(x0 + x, y0 + y, ((x / cell + y / cell) % 2) == 0 ? a : b);
}

// A ground of two shades in horizontal bands, a frame, and the marks.
Picture MarkedPicture(int width, int height, int number, TestGameRamp ramp)
{
	Picture pic(width, height, Shade(ramp, 8));
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
		{
			uint8_t c = (y / 8) % 2 == 0 ? Shade(ramp, 8) : Shade(ramp, 7);
			if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
				c = Shade(ramp, 12);
			pic.Set(x, y, c);
		}
	const int scale = height >= 64 && width >= 64 ? 2 : 1;
	DrawNumber(pic, number, 2, 2, scale, Shade(RAMP_GREY, 15));
	const int arrow = std::min(height / 2, 24);
	DrawArrowUp(pic, width / 3, height / 2 - arrow / 2, arrow, Shade(RAMP_YELLOW, 15));
	const int checker = std::min(std::min(width, height) / 4, 16);
	DrawChecker(pic, width - checker - 1, height - checker - 1, checker, std::max(checker / 4, 1),
	    Shade(RAMP_GREY, 1), Shade(RAMP_GREY, 15));
	return pic;
}

Bytes PatchOf(const Picture &pic, int left = 0, int top = 0)
{
	return PixelPatch(pic.width, pic.height, pic.pixels, left, top);
}

struct PatchSpec
{
	const char *name;
	int width, height;
	TestGameRamp ramp;
};

// The wall patches, numbered from 1 in this order; PNAMES lists them so.
const PatchSpec WallPatches[] = {
	{"TGP_WAL1", 64, 128, RAMP_STONE},
	{"TGP_WAL2", 64, 64, RAMP_BROWN},
	{"TGP_STEP", 64, 16, RAMP_OLIVE},
	{"TGP_DOOR", 64, 64, RAMP_TEAL},
	{"TGP_SKY1", 256, 128, RAMP_SKY},
};
// Drawn only through the TEXTURES definition.
const PatchSpec ExitPatch = {"TGP_EXIT", 64, 64, RAMP_RED};

void AddWallTextures(WadBuilder &wad)
{
	std::vector<std::string> names;
	int number = 1;
	for (const PatchSpec &spec : WallPatches)
	{
		wad.Lump(spec.name, PatchOf(MarkedPicture(spec.width, spec.height, number++, spec.ramp)));
		names.push_back(spec.name);
	}
	wad.Lump(ExitPatch.name, PatchOf(MarkedPicture(ExitPatch.width, ExitPatch.height, number++, ExitPatch.ramp)));
	wad.Lump("PNAMES", PnamesLump(names));

	// The directory's first texture stands for "no texture" and is never
	// drawn.
	std::vector<TextureRecord> textures = {
		{"TGNULL", 64, 64, {{0, 0, 0}}},
		{"TGWALL1", 64, 128, {{0, 0, 0}}},
		// Two patches, one above the other: a composite of its own.
		{"TGWALL2", 64, 128, {{0, 0, 1}, {0, 64, 1}}},
		{"TGSTEP", 64, 16, {{0, 0, 2}}},
		{"TGDOOR", 64, 64, {{0, 0, 3}}},
		{"TGSKY1", 256, 128, {{0, 0, 4}}},
	};
	wad.Lump("TEXTURE1", TextureDirectory(textures));
	wad.Lump("TEXTURES", TextBytes("walltexture \"TGEXIT\", 64, 64\n{\n\tpatch \"TGP_EXIT\", 0, 0\n}\n"));
}

struct FlatSpec
{
	const char *name;
	TestGameRamp ramp;
};

// The flats, numbered on from the wall patches; TGSKYF marks the sky.
const FlatSpec Flats[] = {
	{"TGFLOOR1", RAMP_GREY},
	{"TGFLOOR2", RAMP_GREEN},
	{"TGCEIL1", RAMP_STONE},
	{"TGLIFT", RAMP_ORANGE},
	{"TGTELE", RAMP_VIOLET},
	{"TGSKYF", RAMP_SKY},
};

void AddFlats(WadBuilder &wad)
{
	wad.Marker("F_START");
	int number = 11;
	for (const FlatSpec &spec : Flats)
		wad.Lump(spec.name, MarkedPicture(64, 64, number++, spec.ramp).RowMajor());
	wad.Marker("F_END");
}

// The player's sprite "WAYF": frames A and B seen from every side
// (rotation 0), standing on the bottom row, the frame's number on it.
void AddSprites(WadBuilder &wad)
{
	wad.Marker("S_START");
	const char *const frames[] = {"WAYFA0", "WAYFB0"};
	for (int frame = 0; frame < 2; frame++)
	{
		Picture pic = MarkedPicture(32, 56, frame + 1, frame == 0 ? RAMP_BLUE : RAMP_CYAN);
		// A hole beside the head on one side only, so the figure has a shape
		// that shows which way it is drawn.
		for (int y = 0; y < 12; y++)
			for (int x = 22; x < 32; x++)
				pic.Set(x, y, 0);
		wad.Lump(frames[frame], PatchOf(pic, 16, 52));
	}
	AddFightSprites(wad);
	wad.Marker("S_END");
}

// The mouse cursor the game information names: an arrow whose point is the
// top left pixel, where the cursor's hot spot is, with a dark rim so it shows
// on light and dark ground alike. SDL takes cursors of up to 32 by 32.
void AddCursor(WadBuilder &wad)
{
	constexpr int size = 16;
	Picture pic(size, size, 0);
	for (int y = 0; y < 12; y++)
		for (int x = 0; x <= y / 2 + y / 4; x++)
			pic.Set(x, y, Shade(RAMP_GREY, 15));
	for (int i = 0; i < 8; i++)
		pic.Set(2 + i / 2, 10 + i, Shade(RAMP_GREY, 15));
	for (int y = 0; y < size; y++)
		for (int x = 0; x < size; x++)
		{
			const auto lit = [&](int px, int py) {
				return px >= 0 && py >= 0 && px < size && py < size && pic.pixels[size_t(px) * size + size_t(py)] == Shade(RAMP_GREY, 15);
			};
			if (!lit(x, y) && (lit(x - 1, y) || lit(x + 1, y) || lit(x, y - 1) || lit(x, y + 1)))
				pic.Set(x, y, Shade(RAMP_GREY, 1));
		}
	wad.Lump(TESTGAME_CURSOR, PatchOf(pic));
}

// The pictures of the engine's own status bar: a panel as wide as the
// 320-pixel bar and 32 rows tall, and the full-screen HUD's emblem. Both
// carry the marks, so a panel drawn shifted or scaled wrongly shows it.
void AddStatusBarPictures(WadBuilder &wad)
{
	wad.Lump(TESTGAME_BARPANEL, PatchOf(MarkedPicture(320, 32, 21, RAMP_STONE)));
	wad.Lump(TESTGAME_BAREMBLEM, PatchOf(MarkedPicture(24, 24, 22, RAMP_TEAL)));
}

// The digits the automap draws at its marks, "AMMNUM0" to "AMMNUM9": the
// glyph in a light shade on a transparent ground, with a dark column to its
// right so it reads over light and dark lines alike.
void AddMarkDigits(WadBuilder &wad)
{
	for (int digit = 0; digit < 10; digit++)
	{
		Picture pic(4, 5, 0);
		for (int y = 0; y < 5; y++)
			pic.Set(3, y, Shade(RAMP_GREY, 1));
		DrawNumber(pic, digit, 0, 0, 1, Shade(RAMP_GREY, 15));
		wad.Lump("AMMNUM" + std::to_string(digit), PatchOf(pic));
	}
}

} // namespace

void AddGraphicsLumps(WadBuilder &wad)
{
	AddWallTextures(wad);
	AddFlats(wad);
	AddSprites(wad);
	AddCursor(wad);
	AddStatusBarPictures(wad);
	AddMarkDigits(wad);
}
