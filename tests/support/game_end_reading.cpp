#include "support/game_end_reading.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "generator/testgame.h"
#include "generator/testgame_glyphs.h"
#include "generator/testgame_letters.h"

FCleanScreen::FCleanScreen(const FPlayableShot &shot)
{
	Scale = std::max(1, std::min(shot.Width / 320, shot.Height / 200));
	Left = (shot.Width - 320 * Scale) / 2;
	Top = (shot.Height - 200 * Scale) / 2;
}

namespace
{

struct FInk
{
	const FPlayableShot &Shot;
	uint8_t Backdrop;
	int Left, Top, Right, Bottom;

	bool At(int x, int y) const
	{
		return x >= Left && x < Right && y >= Top && y < Bottom && Shot.At(x, y) != Backdrop;
	}
	bool Column(int x, int top, int bottom) const
	{
		for (int y = top; y < bottom; y++)
			if (At(x, y))
				return true;
		return false;
	}
};

// The digit whose cells, each cell pixels square, start at the corner;
// -1 when the ink there is no digit of the game's glyphs.
int DigitAt(const FInk &ink, int x, int y, int cell)
{
	for (int digit = 0; digit < 10; digit++)
	{
		bool same = true;
		for (int row = 0; row < 5 && same; row++)
			for (int col = 0; col < 3 && same; col++)
				same = ink.At(x + col * cell + cell / 2, y + row * cell + cell / 2) ==
				       (TestGameGlyphs[digit][row][col] == '#');
		if (same)
			return digit;
	}
	return -1;
}

// The character among chars whose glyph of the letter table, its cells
// each cell pixels square, starts at the corner; 0 when the ink there is
// none of them. Returns its width in cells through cols.
char LetterAt(const FInk &ink, int x, int y, int cell, const char *chars, int &cols)
{
	for (const char *ch = chars; *ch != 0; ch++)
	{
		const TestGameLetter *letter = FindTestGameLetter(*ch);
		cols = int(strlen(letter->rows[0]));
		bool same = true;
		for (int row = 0; row < 5 && same; row++)
			for (int col = 0; col < cols && same; col++)
				same = ink.At(x + col * cell + cell / 2, y + row * cell + cell / 2) == (letter->rows[row][col] == '#');
		if (same)
			return *ch;
	}
	return 0;
}

// Calls band(top, bottom) for each band of pixel rows with ink in the
// rectangle of the 320x200 screen, top to bottom, in that screen's units
// rounded outwards.
template <typename Band>
void ForEachInkBand(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom, Band band)
{
	const FCleanScreen clean(shot);
	auto inkRow = [&](int y) {
		for (int x = std::max(0, clean.X(left)); x < std::min(shot.Width, clean.X(right)); x++)
			if (shot.At(x, y) != backdrop)
				return true;
		return false;
	};
	const int last = std::min(shot.Height, clean.Y(bottom));
	for (int y = std::max(0, clean.Y(top)); y < last;)
	{
		if (!inkRow(y))
		{
			y++;
			continue;
		}
		int end = y;
		while (end < last && inkRow(end))
			end++;
		band((y - clean.Top) / clean.Scale, (end - clean.Top + clean.Scale - 1) / clean.Scale);
		y = end;
	}
}

} // namespace

std::vector<int> ReadScreenNumbers(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom)
{
	const FCleanScreen clean(shot);
	const FInk ink{shot, backdrop, std::max(0, clean.X(left)), std::max(0, clean.Y(top)),
	    std::min(shot.Width, clean.X(right)), std::min(shot.Height, clean.Y(bottom))};
	// The game's big font draws each cell of a glyph two pixels square.
	const int cell = 2 * clean.Scale;

	std::vector<int> numbers;
	bool inNumber = false;
	int expected = -1;
	for (int x = ink.Left; x < ink.Right;)
	{
		if (!ink.Column(x, ink.Top, ink.Bottom))
		{
			x++;
			continue;
		}
		// The glyph's top row: digits have ink in it.
		int glyphTop = ink.Top;
		while (glyphTop < ink.Bottom)
		{
			bool any = false;
			for (int c = x; c < x + 3 * cell && !any; c++)
				any = ink.At(c, glyphTop);
			if (any)
				break;
			glyphTop++;
		}
		const int digit = DigitAt(ink, x, glyphTop, cell);
		if (digit < 0)
		{
			// Some other glyph: passed over up to its end.
			inNumber = false;
			while (x < ink.Right && ink.Column(x, ink.Top, ink.Bottom))
				x++;
			continue;
		}
		if (inNumber && x == expected)
			numbers.back() = numbers.back() * 10 + digit;
		else
			numbers.push_back(digit);
		inNumber = true;
		x += 3 * cell;
		expected = x;
	}
	return numbers;
}

std::vector<std::vector<int>> ReadScreenRows(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom)
{
	std::vector<std::vector<int>> rows;
	ForEachInkBand(shot, backdrop, left, top, right, bottom, [&](int bandTop, int bandBottom) {
		rows.push_back(ReadScreenNumbers(shot, backdrop, left, bandTop, right, bandBottom));
	});
	return rows;
}

std::string ReadScreenText(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom)
{
	const FCleanScreen clean(shot);
	const FInk area{shot, backdrop, std::max(0, clean.X(left)), std::max(0, clean.Y(top)),
	    std::min(shot.Width, clean.X(right)), std::min(shot.Height, clean.Y(bottom))};
	const int cell = 2 * clean.Scale;
	// The line's top is its first row of ink: every digit has ink in its top
	// row, and the marks stand between digits.
	int lineTop = area.Top;
	while (lineTop < area.Bottom)
	{
		bool any = false;
		for (int x = area.Left; x < area.Right && !any; x++)
			any = area.At(x, lineTop);
		if (any)
			break;
		lineTop++;
	}
	const FInk ink{shot, backdrop, area.Left, lineTop, area.Right, std::min(area.Bottom, lineTop + 5 * cell)};

	std::string text;
	int blank = 0;
	for (int x = ink.Left; x < ink.Right;)
	{
		if (!ink.Column(x, ink.Top, ink.Bottom))
		{
			x++;
			blank++;
			continue;
		}
		if (!text.empty() && blank >= cell)
			text += ' ';
		blank = 0;
		int cols = 0;
		const char ch = LetterAt(ink, x, ink.Top, cell, "0123456789%/:", cols);
		if (ch != 0)
		{
			text += ch;
			x += cols * cell;
			continue;
		}
		text += '?';
		while (x < ink.Right && ink.Column(x, ink.Top, ink.Bottom))
			x++;
	}
	return text;
}

std::vector<std::string> ReadScreenTextRows(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom)
{
	std::vector<std::string> rows;
	ForEachInkBand(shot, backdrop, left, top, right, bottom, [&](int bandTop, int bandBottom) {
		rows.push_back(ReadScreenText(shot, backdrop, left, bandTop, right, bandBottom));
	});
	return rows;
}

EGameEndPage GameEndPage(const FPlayableShot &shot)
{
	if (shot.Pixels.empty())
		return EGameEndPage::Other;
	long ramps[16] = {};
	for (uint8_t index : shot.Pixels)
		ramps[index >> 4]++;
	const double all = double(shot.Pixels.size());
	auto share = [&](TestGameRamp ramp) { return double(ramps[ramp]) / all; };
	if (share(RAMP_BLUE) > 0.4 && share(RAMP_VIOLET) > 0.1)
		return EGameEndPage::Closing;
	if (share(RAMP_SKY) > 0.3 && share(RAMP_GREEN) > 0.15)
		return EGameEndPage::Title;
	return EGameEndPage::Other;
}

const char *GameEndPageName(EGameEndPage page)
{
	switch (page)
	{
	case EGameEndPage::Closing:
		return "closing page";
	case EGameEndPage::Title:
		return "title page";
	default:
		return "other";
	}
}

bool PressOnToGameEnd(FPlayableWindow &window, bool press, FPlayableShot &shot, const std::string &name,
    const std::vector<EGameEndPage> &pages, int seconds)
{
	for (int second = 1; second <= seconds; second++)
	{
		std::string error;
		if (!window.Keys({"sleep 1"}, error) || !window.Screenshot(shot, name + "_" + std::to_string(second), error))
		{
			ADD_FAILURE() << error;
			return false;
		}
		if (std::find(pages.begin(), pages.end(), GameEndPage(shot)) != pages.end())
			return true;
		if (press && second % 2 == 0 &&
		    !window.Keys({"keydown space", "keydown Control_L", "sleep 0.15", "keyup Control_L", "keyup space"}, error))
			ADD_FAILURE() << error;
	}
	return false;
}
