#pragma once
// Levels for the play simulation's tests: a grid of rectangular sectors,
// one per cell, written as a binary map with a hand-made axis-aligned BSP
// (the block of cells split at its middle column boundary, or its middle row
// boundary when it is one column wide, down to one cell per leaf) and loaded
// through the map loaders, the blockmap built from the lines. A point on a
// cell boundary belongs to the cell right of it and above it.

#include <cstdint>
#include <vector>

#include "support/temp_dir.h"

struct sector_t;
struct line_t;

struct GridLevelDesc
{
	int columns = 3, rows = 2;
	int16_t cellsize = 128;
	// The low left corner; not a multiple of a blockmap cell, so the
	// blockmap origin is not 0.
	int16_t originx = -300, originy = -200;
	int16_t floor = 0, ceiling = 128;
	// Per cell, row by row from the bottom: floor and ceiling heights that
	// replace the defaults.
	std::vector<std::pair<int16_t, int16_t>> heights;
	// Flags and special of every line between two cells.
	uint16_t innerflags = 0;
	int16_t innerspecial = 0;
	// Every boundary between two columns is a wall: two one-sided lines,
	// the first facing the right cell, the second the left one, so each
	// column is an area of its own.
	bool walledColumns = false;

	// A line inside one cell, which leaves every point of the cell in the
	// cell's sector: two-sided with that sector on both sides, or a
	// one-sided wall facing into the cell (its right side).
	struct Diagonal
	{
		int column, row;
		int16_t x1, y1, x2, y2; // map coordinates
		bool wall = false;
		// The sector of its sides in place of the cell's: one of the extra
		// sectors, numbered after the cells.
		int sector = -1;
	};
	std::vector<Diagonal> diagonals;
	// Sectors after the cells' own, with the default heights, that no leaf
	// holds: only diagonals that name them give them lines.
	int extraSectors = 0;
};

class GridLevel
{
public:
	// Loads the level into the current one, with the textures it names and
	// the game tree set to its BSP.
	explicit GridLevel(const GridLevelDesc &desc = GridLevelDesc());
	// Frees the level, the lump directory and the textures. Actors linked
	// into the level must be gone before.
	~GridLevel();
	GridLevel(const GridLevel &) = delete;
	GridLevel &operator=(const GridLevel &) = delete;

	sector_t *Cell(int column, int row) const;
	// The line between the two cells' sectors, or a cell's outer wall
	// (other given as null); null when there is none.
	line_t *Between(const sector_t *one, const sector_t *other) const;
	// The map coordinates of a cell's centre.
	double CenterX(int column) const;
	double CenterY(int row) const;
	// Makes the area of cell upper the space above cell lower's ceiling at
	// planez, through a linked ceiling portal and the matching floor portal
	// back: upper's sector becomes portal group 1, seen from group 0 moved
	// by displacement.
	void LinkCeilingPortal(sector_t *lower, sector_t *upper, double dx, double dy, double planez);
	// Flags every line with a back sector two-sided, as a game's line flag
	// translation does; the tests load without one.
	void MarkTwoSided();
	// The line number of the first diagonal.
	int FirstDiagonal() const { return firstDiagonal; }

	const GridLevelDesc Desc;

private:
	TempDir Dir;
	int firstDiagonal = 0;
};
