#pragma once
// The glyphs every picture and font of the test game writes its numbers
// and frame letters with, and the fonts made of them.

#include <string>

#include "writers/wad_writer.h"

// Glyphs of three by five cells, a row a string: the digits 0 to 9, then
// the frame letters A to H.
inline constexpr int GLYPH_LETTER_A = 10;
inline constexpr const char *TestGameGlyphs[18][5] = {
	{"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
	{"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
	{"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
	{"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
	{"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
	{".#.", "#.#", "###", "#.#", "#.#"}, {"##.", "#.#", "##.", "#.#", "##."},
	{".##", "#..", "#..", "#..", ".##"}, {"##.", "#.#", "#.#", "#.#", "##."},
	{"###", "#..", "##.", "#..", "###"}, {"###", "#..", "##.", "#..", "#.."},
	{".##", "#..", "#.#", "#.#", ".##"}, {"#.#", "#.#", "###", "#.#", "#.#"},
};

// A font of the ten digits, each glyph's cells drawn scale times as large
// with a blank margin of pad columns and rows after it. The header gives
// the height and the colours: colour 1, or with twoTone colour 2 for the
// glyph's lower half.
Bytes DigitFont(const std::string &header, int scale, int pad, bool twoTone);
