#pragma once
// The letters the test game writes its pages, its level names and its menus
// with: five rows each, three to five cells wide, a row a string.

#include <string>

#include "writers/wad_writer.h"

struct TestGameLetter
{
	char ch;
	const char *rows[5];
};

inline constexpr TestGameLetter TestGameLetters[] = {
	{'A', {".#.", "#.#", "###", "#.#", "#.#"}},
	{'B', {"##.", "#.#", "##.", "#.#", "##."}},
	{'C', {".##", "#..", "#..", "#..", ".##"}},
	{'D', {"##.", "#.#", "#.#", "#.#", "##."}},
	{'E', {"###", "#..", "##.", "#..", "###"}},
	{'F', {"###", "#..", "##.", "#..", "#.."}},
	{'G', {".##", "#..", "#.#", "#.#", ".##"}},
	{'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
	{'I', {"###", ".#.", ".#.", ".#.", "###"}},
	{'J', {"..#", "..#", "..#", "#.#", ".#."}},
	{'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
	{'L', {"#..", "#..", "#..", "#..", "###"}},
	{'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
	{'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
	{'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
	{'P', {"##.", "#.#", "##.", "#..", "#.."}},
	{'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
	{'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
	{'S', {".##", "#..", ".#.", "..#", "##."}},
	{'T', {"###", ".#.", ".#.", ".#.", ".#."}},
	{'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
	{'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
	{'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
	{'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
	{'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
	{'Z', {"###", "..#", ".#.", "#..", "###"}},
	{'0', {"###", "#.#", "#.#", "#.#", "###"}},
	{'1', {".#.", "##.", ".#.", ".#.", "###"}},
	{'2', {"###", "..#", "###", "#..", "###"}},
	{'3', {"###", "..#", "###", "..#", "###"}},
	{'4', {"#.#", "#.#", "###", "..#", "..#"}},
	{'5', {"###", "#..", "###", "..#", "###"}},
	{'6', {"###", "#..", "###", "#.#", "###"}},
	{'7', {"###", "..#", ".#.", ".#.", ".#."}},
	{'8', {"###", "#.#", "###", "#.#", "###"}},
	{'9', {"###", "#.#", "###", "..#", "###"}},
	{'.', {".", ".", ".", ".", "#"}},
	{',', {"..", "..", "..", ".#", "#."}},
	{'!', {"#", "#", "#", ".", "#"}},
	{'?', {"##.", "..#", ".#.", "...", ".#."}},
	{'-', {"...", "...", "###", "...", "..."}},
	{'\'', {"#", "#", ".", ".", "."}},
	{':', {".", "#", ".", "#", "."}},
	{';', {"..", ".#", "..", ".#", "#."}},
	{'(', {".#", "#.", "#.", "#.", ".#"}},
	{')', {"#.", ".#", ".#", ".#", "#."}},
	{'[', {"##", "#.", "#.", "#.", "##"}},
	{']', {"##", ".#", ".#", ".#", "##"}},
	{'<', {"..#", ".#.", "#..", ".#.", "..#"}},
	{'>', {"#..", ".#.", "..#", ".#.", "#.."}},
	{'/', {"..#", "..#", ".#.", "#..", "#.."}},
	{'%', {"#.#", "..#", ".#.", "#..", "#.#"}},
	{'"', {"#.#", "#.#", "...", "...", "..."}},
	{'+', {"...", ".#.", "###", ".#.", "..."}},
	{'=', {"...", "###", "...", "###", "..."}},
	{'*', {"...", "#.#", ".#.", "#.#", "..."}},
	{'_', {"...", "...", "...", "...", "###"}},
};

// The glyph of a character, upper case for lower; null for a space or a
// character the game has no glyph for.
inline const TestGameLetter *FindTestGameLetter(char ch)
{
	if (ch >= 'a' && ch <= 'z')
		ch = char(ch - 'a' + 'A');
	for (const TestGameLetter &letter : TestGameLetters)
		if (letter.ch == ch)
			return &letter;
	return nullptr;
}

// How far a line of text reaches at the scale: each glyph and a blank cell
// after it; a space is three cells.
inline int TestGameTextWidth(const std::string &text, int scale)
{
	int width = 0;
	for (char ch : text)
	{
		const TestGameLetter *letter = FindTestGameLetter(ch);
		width += (letter != nullptr ? int(std::string(letter->rows[0]).size()) + 1 : 3) * scale;
	}
	return width;
}

// The menus' font: the letters in both cases, the digits and the marks in
// two shades, the upper rows lighter.
Bytes TestGameMenuFont();

// A font of every letter, digit and mark above, each glyph's cells drawn
// scale times as large with a blank margin of pad columns and rows after
// it. Lower case has no glyphs of its own: the font code shows a lower case
// letter with its upper case glyph. The digits keep exactly the margin
// asked for, as the numbers of the status bar and the intermission are set
// by their width; letters and marks get at least one blank cell after them
// so a word reads as letters. Where the digits have no margin, the marks set
// between numbers (':', '%', '/') get a blank cell before them too. The header gives the height and the colours:
// colour 1, or with twoTone colour 2 for the glyph's lower half.
Bytes TestGameLetterFont(const std::string &header, int scale, int pad, bool twoTone);
