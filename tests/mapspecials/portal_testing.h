#pragma once
// Levels for the portal tests: a row of cells loaded through the map
// loaders, each column walled off from the next so that each is an area of
// its own, and the Line_SetPortal lines and IDs put on their walls.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "support/grid_level.h"

inline GridLevelDesc WalledRow(int columns, int rows = 1)
{
	GridLevelDesc desc;
	desc.columns = columns;
	desc.rows = rows;
	desc.walledColumns = true;
	return desc;
}

// The wall of the cell on that side, facing into the cell.
enum class Side
{
	West,
	East,
	South,
	North
};

inline line_t *WallOf(const GridLevel &grid, int column, int row, Side side)
{
	const sector_t *cell = grid.Cell(column, row);
	const double size = grid.Desc.cellsize;
	const double x0 = grid.Desc.originx + column * size, y0 = grid.Desc.originy + row * size;
	for (line_t &line : level.lines)
	{
		if (line.frontsector != cell)
			continue;
		const double mx = (line.v1->x + line.v2->x) / 2, my = (line.v1->y + line.v2->y) / 2;
		const bool match = side == Side::West    ? mx == x0 && line.dx == 0
		                   : side == Side::East  ? mx == x0 + size && line.dx == 0
		                   : side == Side::South ? my == y0 && line.dy == 0
		                                         : my == y0 + size && line.dy == 0;
		if (match)
			return &line;
	}
	return nullptr;
}

// Gives the lines their IDs (line, id), in place of the loader's, and
// hashes them, as the loader does once every line is in.
inline void GiveLineIDs(std::vector<std::pair<line_t *, int>> ids)
{
	tagManager.Reset();
	std::sort(ids.begin(), ids.end());
	for (const auto &[line, id] : ids)
		tagManager.AddLineID(LineIndex(line), id);
	tagManager.HashTags();
}

// Makes the line a Line_SetPortal line.
inline void SetPortalSpecial(line_t *line, int destid, int kind, int align = 0)
{
	line->special = 156;
	line->args[0] = destid;
	line->args[1] = 0;
	line->args[2] = kind;
	line->args[3] = align;
}

inline FLinePortal *PortalOf(const line_t *line)
{
	return line->portalindex < linePortals.Size() ? &linePortals[line->portalindex] : nullptr;
}
