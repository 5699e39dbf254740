// The full-screen pages of the game and the pictures drawn on them: the
// title page and the note the title loop lays over it, the credit page, the
// intermission's background and the level names it shows, and the closing
// page. Each is drawn here from shapes and the game's letters, so each is
// recognisable at a glance: the title's sky, sun and gate, the
// intermission's three rooms joined by a path, the closing page's stars.

#include <cmath>
#include <string>
#include <vector>

#include "fontwriter.h"
#include "generator/testgame.h"
#include "generator/testgame_letters.h"
#include "writers/image_writer.h"

namespace
{

// Pixels column by column, as patches keep them; 0 is a hole, so a full
// page never uses it.
struct Canvas
{
	int width, height;
	std::vector<uint8_t> pixels;

	Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

	void Set(int x, int y, uint8_t color)
	{
		if (x >= 0 && x < width && y >= 0 && y < height)
			pixels[size_t(x) * size_t(height) + size_t(y)] = color;
	}

	void Rect(int x0, int y0, int w, int h, uint8_t color)
	{
		for (int y = y0; y < y0 + h; y++)
			for (int x = x0; x < x0 + w; x++)
				Set(x, y, color);
	}

	void Disc(int cx, int cy, int r, uint8_t color)
	{
		for (int y = -r; y <= r; y++)
			for (int x = -r; x <= r; x++)
				if (x * x + y * y <= r * r)
					Set(cx + x, cy + y, color);
	}

	// One line of the game's letters, its top left corner at x, y.
	void Text(const std::string &text, int x, int y, int scale, uint8_t color)
	{
		for (char ch : text)
		{
			const TestGameLetter *letter = FindTestGameLetter(ch);
			if (letter == nullptr)
			{
				x += 3 * scale;
				continue;
			}
			const int cells = int(std::string(letter->rows[0]).size());
			for (int row = 0; row < 5; row++)
				for (int col = 0; col < cells; col++)
					if (letter->rows[row][col] == '#')
						Rect(x + col * scale, y + row * scale, scale, scale, color);
			x += (cells + 1) * scale;
		}
	}

	// The text centred on the page, with a shadow one cell down and right.
	void CentredText(const std::string &text, int y, int scale, uint8_t color, uint8_t shadow)
	{
		const int x = (width - TestGameTextWidth(text, scale) + scale) / 2;
		Text(text, x + scale / 2 + 1, y + scale / 2 + 1, scale, shadow);
		Text(text, x, y, scale, color);
	}

	Bytes Patch() const
	{
		return PixelPatch(width, height, pixels);
	}
};

// The same stars at every run: a fixed linear congruential sequence.
struct StarSequence
{
	uint32_t state = 12345;
	int Next(int range)
	{
		state = state * 1103515245u + 12345u;
		return int((state >> 16) % uint32_t(range));
	}
};

// A sky brightening toward the horizon, a sun, green hills and a stone gate
// under the game's name.
Bytes TitlePage()
{
	Canvas page(320, 200, Shade(RAMP_SKY, 4));
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			page.Set(x, y, Shade(RAMP_SKY, 3 + std::min(y / 12, 10)));
	page.Disc(284, 40, 20, Shade(RAMP_YELLOW, 15));
	page.Disc(284, 40, 14, Shade(RAMP_YELLOW, 13));
	for (int x = 0; x < 320; x++)
	{
		const int horizon = 136 + int(std::lround(8 * std::sin(x / 40.0)));
		for (int y = horizon; y < 200; y++)
			page.Set(x, y, Shade(RAMP_GREEN, std::max(9 - (y - horizon) / 10, 3)));
	}
	// The gate: two pillars, a lintel and the dark way through.
	page.Rect(128, 96, 64, 56, Shade(RAMP_STONE, 10));
	page.Rect(144, 108, 32, 44, Shade(RAMP_GREY, 2));
	page.Rect(122, 90, 76, 8, Shade(RAMP_STONE, 12));
	page.CentredText("THYRREL", 14, 6, Shade(RAMP_YELLOW, 15), Shade(RAMP_BROWN, 3));
	page.CentredText("TEST GAME", 54, 3, Shade(RAMP_ORANGE, 14), Shade(RAMP_BROWN, 3));
	page.CentredText("PRESS ESCAPE", 176, 2, Shade(RAMP_GREY, 15), Shade(RAMP_GREY, 2));
	return page.Patch();
}

// The note the title loop lays over the title page's lower left corner.
Bytes AdvisoryNote()
{
	Canvas note(76, 30, Shade(RAMP_TEAL, 3));
	note.Rect(0, 0, 76, 2, Shade(RAMP_TEAL, 12));
	note.Rect(0, 28, 76, 2, Shade(RAMP_TEAL, 12));
	note.Rect(0, 0, 2, 30, Shade(RAMP_TEAL, 12));
	note.Rect(74, 0, 2, 30, Shade(RAMP_TEAL, 12));
	note.Text("ALL ART", 6, 5, 2, Shade(RAMP_GREY, 15));
	note.Text("IS MADE", 6, 17, 2, Shade(RAMP_GREY, 15));
	return note.Patch();
}

Bytes CreditPage()
{
	Canvas page(320, 200, Shade(RAMP_TEAL, 2));
	for (int y = 0; y < 200; y += 16)
		page.Rect(0, y, 320, 1, Shade(RAMP_TEAL, 4));
	page.CentredText("THYRREL TEST GAME", 40, 3, Shade(RAMP_YELLOW, 15), Shade(RAMP_GREY, 1));
	page.CentredText("EVERY PICTURE, SOUND AND TUNE", 90, 2, Shade(RAMP_GREY, 14), Shade(RAMP_GREY, 1));
	page.CentredText("IS DRAWN OR PLAYED BY", 110, 2, Shade(RAMP_GREY, 14), Shade(RAMP_GREY, 1));
	page.CentredText("THE GAME'S OWN GENERATOR", 130, 2, Shade(RAMP_GREY, 14), Shade(RAMP_GREY, 1));
	return page.Patch();
}

// Between the maps: the three rooms of the game's way as boxes on brown
// ground, joined by a dotted path.
Bytes IntermissionBackground()
{
	Canvas page(320, 200, Shade(RAMP_BROWN, 4));
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			if ((x / 20 + y / 20) % 2 == 0)
				page.Set(x, y, Shade(RAMP_BROWN, 5));
	const struct
	{
		int x, y;
		const char *label;
	} rooms[] = {{40, 120, "1"}, {140, 150, "2"}, {240, 110, "4"}};
	for (int i = 0; i < 2; i++)
	{
		const int steps = 24;
		for (int s = 0; s <= steps; s++)
		{
			const int x = rooms[i].x + (rooms[i + 1].x - rooms[i].x) * s / steps;
			const int y = rooms[i].y + (rooms[i + 1].y - rooms[i].y) * s / steps;
			page.Rect(x + 18, y + 14, 3, 3, Shade(RAMP_YELLOW, 12));
		}
	}
	for (const auto &room : rooms)
	{
		page.Rect(room.x, room.y, 40, 32, Shade(RAMP_STONE, 12));
		page.Rect(room.x + 3, room.y + 3, 34, 26, Shade(RAMP_STONE, 6));
		page.Text(room.label, room.x + 14, room.y + 8, 3, Shade(RAMP_YELLOW, 15));
	}
	return page.Patch();
}

// A level's name as the intermission writes it above its counts: the
// letters alone, the rest a hole.
Bytes LevelName(const std::string &name)
{
	const int scale = 2;
	Canvas pic(TestGameTextWidth(name, scale) + 1, 5 * scale + 1, 0);
	pic.Text(name, 1, 1, scale, Shade(RAMP_GREY, 1));
	pic.Text(name, 0, 0, scale, Shade(RAMP_RED, 14));
	return pic.Patch();
}

// The night after the last map: stars, a moon and the closing words.
Bytes ClosingPage()
{
	Canvas page(320, 200, Shade(RAMP_BLUE, 1));
	StarSequence stars;
	for (int i = 0; i < 120; i++)
	{
		const int x = stars.Next(320), y = stars.Next(150);
		page.Set(x, y, Shade(RAMP_GREY, 10 + stars.Next(6)));
	}
	page.Disc(60, 40, 16, Shade(RAMP_GREY, 14));
	page.Disc(66, 36, 14, Shade(RAMP_BLUE, 1));
	page.Rect(0, 160, 320, 40, Shade(RAMP_VIOLET, 2));
	page.CentredText("THE END", 70, 6, Shade(RAMP_YELLOW, 15), Shade(RAMP_VIOLET, 4));
	page.CentredText("THANK YOU FOR PLAYING", 170, 2, Shade(RAMP_GREY, 14), Shade(RAMP_VIOLET, 4));
	return page.Patch();
}

} // namespace

Bytes TestGameMenuFont()
{
	// Nine rows: the five of a glyph drawn at scale 1, a row of descent and
	// space below; the upper three rows in the light shade.
	std::string table = "height 7\ncolor 1 255 236 170\ncolor 2 214 150 60\nglyph 32\nwidth 4\n";
	for (const TestGameLetter &letter : TestGameLetters)
	{
		const std::string first(letter.rows[0]);
		const int cells = int(first.size());
		auto glyph = [&](int code) {
			table += "glyph " + std::to_string(code) + "\n";
			for (int row = 0; row < 7; row++)
			{
				std::string line;
				for (int col = 0; col <= cells; col++)
				{
					const bool set = row < 5 && col < cells && letter.rows[row][col] == '#';
					line += !set ? '.' : row < 3 ? '1' : '2';
				}
				table += line + "\n";
			}
		};
		glyph(letter.ch);
		if (letter.ch >= 'A' && letter.ch <= 'Z')
			glyph(letter.ch - 'A' + 'a');
	}
	return fontwriter::WriteFon2(fontwriter::ParseGlyphTable(table));
}

void AddPageLumps(WadBuilder &wad)
{
	wad.Lump(TESTGAME_TITLEPAGE, TitlePage());
	wad.Lump("ADVISOR", AdvisoryNote());
	wad.Lump(TESTGAME_CREDITPAGE, CreditPage());
	wad.Lump(TESTGAME_INTERPAGE, IntermissionBackground());
	wad.Lump("TGLNAM01", LevelName("FIRST ROOM"));
	wad.Lump("TGLNAM02", LevelName("TWELVE SECTORS"));
	wad.Lump("TGLNAM04", LevelName("THE FIGHT"));
	wad.Lump(TESTGAME_CLOSINGPAGE, ClosingPage());
	wad.Lump(TESTGAME_MENUFONT, TestGameMenuFont());
}
