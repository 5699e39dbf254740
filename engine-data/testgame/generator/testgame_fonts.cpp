// The game's small and big fonts, written from its letter table so every
// text the engine prints in them, a menu's title, a save's name, the quit
// question, a pickup message or the intermission's headings, shows.

#include <string>

#include "fontwriter.h"
#include "generator/testgame_letters.h"

namespace
{

// The marks the statistics screen sets between numbers: the time's colon,
// the percent sign, the slash between a count and its total.
bool SetBetweenNumbers(char ch)
{
	return ch == ':' || ch == '%' || ch == '/';
}

} // namespace

Bytes TestGameLetterFont(const std::string &header, int scale, int pad, bool twoTone)
{
	const int rows = 5 * scale + pad;
	// The space is as wide as a digit with its margin.
	std::string table = header + "glyph 32\nwidth " + std::to_string(3 * scale + pad) + "\n";
	for (const TestGameLetter &letter : TestGameLetters)
	{
		const int cells = int(std::string(letter.rows[0]).size());
		const bool digit = letter.ch >= '0' && letter.ch <= '9';
		// Where the digits carry no margin of their own, a mark set between
		// numbers would touch the digit on its left: it gets a blank cell
		// before it as well as after.
		const int lead = !digit && pad < scale && SetBetweenNumbers(letter.ch) ? scale : 0;
		const int cols = lead + cells * scale + (digit || pad >= scale ? pad : scale);
		table += "glyph " + std::to_string(int(letter.ch)) + "\n";
		for (int row = 0; row < rows; row++)
		{
			std::string line;
			for (int col = 0; col < cols; col++)
			{
				const bool set = row < 5 * scale && col >= lead && col < lead + cells * scale &&
				                 letter.rows[row / scale][(col - lead) / scale] == '#';
				line += !set ? '.' : twoTone && row >= 5 * scale / 2 ? '2' : '1';
			}
			table += line + "\n";
		}
	}
	return fontwriter::WriteFon2(fontwriter::ParseGlyphTable(table));
}
