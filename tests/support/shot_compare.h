#pragma once
// Comparisons of two screenshots of the same window, and the places of a
// colour in one: what a program test reads from the engine's own pictures.

#include <cstdint>
#include <string>

#include "support/playable_window.h"

// A rectangle of the screen, right and bottom excluded.
struct FShotBox
{
	int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The pixels of the box that differ between two shots of one size, and
// the box and centre of those pixels (Count 0: no box, no centre).
struct FShotDifference
{
	long Count = 0;
	FShotBox Bounds;
	double CentreX = 0, CentreY = 0;
};
FShotDifference ShotDifference(const FPlayableShot &a, const FPlayableShot &b, const FShotBox &box);

// The commonest palette index of the box and its share of the box's pixels.
uint8_t CommonestIndex(const FPlayableShot &shot, const FShotBox &box, double *share = nullptr);

// How many pixels of the row (or the column), within the box, hold the index.
int RowCount(const FPlayableShot &shot, int y, const FShotBox &box, uint8_t index);
int ColumnCount(const FPlayableShot &shot, int x, const FShotBox &box, uint8_t index);

// The palette index whose colour is nearest to the RGB colour, as a reader
// of the picture sees it.
uint8_t NearestIndex(const FPlayableShot &shot, uint32_t rgb);

// The file's name, for a failure's message.
std::string InShot(const FPlayableShot &shot);
