#pragma once
// Reading what the test game's level-end screen and the end of its game
// show in the real program's window: the numbers of the statistics screen,
// read back from the glyphs of the game's big font, and which of the pages
// after the last map (the closing page, the title page) a screenshot holds.

#include <cstdint>
#include <string>
#include <vector>

#include "support/playable_window.h"

// Where a point of the 320x200 screen lands on the real one: the clean
// scale, the picture centred.
struct FCleanScreen
{
	int Scale, Left, Top;
	explicit FCleanScreen(const FPlayableShot &shot);
	int X(int x) const { return Left + x * Scale; }
	int Y(int y) const { return Top + y * Scale; }
};

// The numbers drawn with the test game's digit glyphs in the rectangle of
// the 320x200 screen, left to right; every pixel not of the backdrop's
// index is ink. Digits that touch make one number; a gap, or a glyph that
// is no digit (a colon, a percent sign), ends it.
std::vector<int> ReadScreenNumbers(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom);
// The rows of ink in the rectangle (bands of pixel rows with ink, blank
// rows between them), each read as above, top to bottom.
std::vector<std::vector<int>> ReadScreenRows(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom);

// The text drawn with the big font's digits and the marks the statistics
// screen sets between numbers (':', '%', '/') along the first line of ink
// in the rectangle, left to right, as the characters they show; '?' stands
// for ink that is none of them. A blank of a cell or more between two
// glyphs shows as a space; glyphs that touch show none.
std::string ReadScreenText(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom);
// The rows of ink in the rectangle, each read as text as above.
std::vector<std::string> ReadScreenTextRows(const FPlayableShot &shot, uint8_t backdrop, int left, int top, int right, int bottom);

// The pages after the last map, told apart by the ramps of the test game's
// palette that fill them: the closing page is a night (dark blue over
// violet), the title page a day (sky over green hills).
enum class EGameEndPage
{
	Other,
	Closing,
	Title,
};
EGameEndPage GameEndPage(const FPlayableShot &shot);
const char *GameEndPageName(EGameEndPage page);

// Takes a screenshot a second (named name_1, name_2 ...) until one shows
// one of the pages, pressing the use and attack keys together after every
// other one while press is set: the use key works the exit switch should a
// script's press have missed it, and the level-end screen takes a button
// newly pressed in the tic commands, while a use button pressed by a script
// at the exit stays down, as the script's waits stand still outside the
// level. The closing page turns at any key, so the presses stop as soon as
// it shows.
// False when none came within the seconds; shot holds the last screenshot.
bool PressOnToGameEnd(FPlayableWindow &window, bool press, FPlayableShot &shot, const std::string &name,
    const std::vector<EGameEndPage> &pages, int seconds = 60);
