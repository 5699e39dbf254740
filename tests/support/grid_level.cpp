/*
 * Builds a rectangular grid map and loads it as the current level. Geometry puts a vertex at every
 * cell corner, one sector per cell plus the extra sectors, and walls along every cell edge,
 * collecting each cell's segs as it goes. Diagonals then adds free lines. Bsp halves the block of
 * cells recursively into nodes whose leaves are the single cells. GridLevel records where the
 * diagonals start, so that Between can stop before them, and it offers cell lookups and a
 * ceiling-portal link.
 */
#include "support/grid_level.h"

#include <memory>
#include <string>

#include "gameflow/g_level.h"
#include "support/built_map.h"
#include "support/map_builder.h"

namespace
{

constexpr uint16_t ML_BLOCKING = 0x1;

// Holds the map description being built, together with the per-cell segs that Split later copies
// into the leaves. Geometry must run before Bsp.
struct Builder
{
	const GridLevelDesc &desc;
	MapDesc map;
	// Per sector, the segs of its leaf: one per side of its walls.
	std::vector<std::vector<MapSeg>> leafsegs;

	explicit Builder(const GridLevelDesc &d) : desc(d), leafsegs(size_t(d.columns * d.rows)) {}

	// Vertices are stored row by row, columns+1 to a row. For example, with 3 columns, corner (1,
	// 2) is vertex 2*4+1 = 9.
	uint16_t Vertex(int column, int row) const { return uint16_t(row * (desc.columns + 1) + column); }
	// Returns -1 outside the grid, and Line turns that -1 into an outer one-sided wall.
	int Sector(int column, int row) const
	{
		if (column < 0 || row < 0 || column >= desc.columns || row >= desc.rows)
			return -1;
		return row * desc.columns + column;
	}

	uint16_t Side(int sector)
	{
		MapSidedef side;
		side.sector = int16_t(sector);
		map.sidedefs.push_back(side);
		return uint16_t(map.sidedefs.size() - 1);
	}

	// The seg is filed under the sector whose leaf will hold it; side 0 is the line's front and
	// side 1 is its back.
	void Seg(int sector, uint16_t v1, uint16_t v2, int line, int side)
	{
		MapSeg seg;
		seg.v1 = v1;
		seg.v2 = v2;
		seg.line = uint16_t(line);
		seg.side = int16_t(side);
		seg.angle = SegAngle(map.vertices[v1], map.vertices[v2]);
		leafsegs[size_t(sector)].push_back(seg);
	}

	// A wall from v1 to v2 with front on its right and back (or -1) on its
	// left.
	void Line(uint16_t v1, uint16_t v2, int front, int back)
	{
		// number is taken before push_back, so it is the index this linedef will receive.
		MapLinedef line;
		line.v1 = v1;
		line.v2 = v2;
		const int number = int(map.linedefs.size());
		line.front = Side(front);
		Seg(front, v1, v2, number, 0);
		// Only lines between two cells get the inner flags, the inner special and the "-" middle
		// texture on both sides; their back seg runs v2 to v1, so it faces the back cell.
		if (back >= 0)
		{
			line.back = Side(back);
			line.flags = uint16_t(desc.innerflags | 0x4);
			line.special = desc.innerspecial;
			map.sidedefs[line.front].middle = map.sidedefs[line.back].middle = "-";
			Seg(back, v2, v1, number, 1);
		}
		else
		{
			line.flags = ML_BLOCKING;
		}
		map.linedefs.push_back(line);
	}

	void Geometry()
	{
		for (int row = 0; row <= desc.rows; row++)
			for (int column = 0; column <= desc.columns; column++)
				map.vertices.push_back({int16_t(desc.originx + column * desc.cellsize),
				    int16_t(desc.originy + row * desc.cellsize)});
		for (int i = 0; i < desc.columns * desc.rows + desc.extraSectors; i++)
		{
			MapSector sector;
			sector.floor = desc.floor;
			sector.ceiling = desc.ceiling;
			if (size_t(i) < desc.heights.size())
			{
				sector.floor = desc.heights[size_t(i)].first;
				sector.ceiling = desc.heights[size_t(i)].second;
			}
			map.sectors.push_back(sector);
		}
		// Rows of horizontal walls, the cell above in front (leftward).
		for (int row = 0; row <= desc.rows; row++)
		{
			for (int column = 0; column < desc.columns; column++)
			{
				const int above = Sector(column, row), below = Sector(column, row - 1);
				if (above >= 0)
					Line(Vertex(column + 1, row), Vertex(column, row), above, below);
				else
					Line(Vertex(column, row), Vertex(column + 1, row), below, -1);
			}
		}
		// Columns of vertical walls, the cell right of it in front (upward).
		for (int column = 0; column <= desc.columns; column++)
		{
			for (int row = 0; row < desc.rows; row++)
			{
				const int right = Sector(column, row), left = Sector(column - 1, row);
				// The two one-sided lines share the same vertices in opposite directions. Each
				// adds a seg only to the cell it faces.
				if (desc.walledColumns && right >= 0 && left >= 0)
				{
					Line(Vertex(column, row), Vertex(column, row + 1), right, -1);
					Line(Vertex(column, row + 1), Vertex(column, row), left, -1);
				}
				else if (right >= 0)
					Line(Vertex(column, row), Vertex(column, row + 1), right, left);
				else
					Line(Vertex(column, row + 1), Vertex(column, row), left, -1);
			}
		}
	}

	void Diagonals()
	{
		// Each diagonal gets two new vertices of its own and no seg, so no leaf holds it and its
		// ends are never shared with the grid.
		for (const GridLevelDesc::Diagonal &d : desc.diagonals)
		{
			const int sector = d.sector >= 0 ? d.sector : Sector(d.column, d.row);
			map.vertices.push_back({d.x1, d.y1});
			map.vertices.push_back({d.x2, d.y2});
			MapLinedef line;
			line.v1 = uint16_t(map.vertices.size() - 2);
			line.v2 = uint16_t(map.vertices.size() - 1);
			line.front = Side(sector);
			if (d.wall)
			{
				line.flags = ML_BLOCKING;
			}
			else
			{
				line.back = Side(sector);
				line.flags = 0x4;
				map.sidedefs[line.front].middle = map.sidedefs[line.back].middle = "-";
			}
			map.linedefs.push_back(line);
		}
	}

	// Returns the child reference of the block [c0, c1) x [r0, r1).
	uint16_t Split(int c0, int c1, int r0, int r1, std::vector<MapNode> &nodes, std::vector<MapSubsector> &leaves,
	    std::vector<MapSeg> &segs)
	{
		// A single cell becomes a leaf that holds its segs (count, first index). The 0x8000 bit in
		// the returned reference marks a subsector rather than a node.
		if (c1 - c0 == 1 && r1 - r0 == 1)
		{
			const std::vector<MapSeg> &mine = leafsegs[size_t(Sector(c0, r0))];
			leaves.push_back({uint16_t(mine.size()), uint32_t(segs.size())});
			segs.insert(segs.end(), mine.begin(), mine.end());
			return uint16_t(0x8000 | (leaves.size() - 1));
		}
		const int16_t s = desc.cellsize;
		MapNode node;
		int16_t boxes[2][4];
		uint16_t children[2];
		// The box is filled in the bbox order top, bottom, left, right: a0/a1 are column bounds
		// and b0/b1 are row bounds.
		auto box = [&](int16_t *b, int a0, int a1, int b0, int b1) {
			b[0] = int16_t(desc.originy + b1 * s);
			b[1] = int16_t(desc.originy + b0 * s);
			b[2] = int16_t(desc.originx + a0 * s);
			b[3] = int16_t(desc.originx + a1 * s);
		};
		// Columns are split first, until the block is one column wide. For example, 3x2 cells at
		// origin (-300, -200) with size 128 gives m=1: the node runs upward from (-172, -200) with
		// dy 256. The columns [1,3) on its right become side 0, which is why a boundary point
		// falls in the right cell.
		if (c1 - c0 > 1)
		{
			// Upward along the boundary: the right block is side 0.
			const int m = (c0 + c1) / 2;
			node.x = int16_t(desc.originx + m * s);
			node.y = int16_t(desc.originy + r0 * s);
			node.dx = 0;
			node.dy = int16_t((r1 - r0) * s);
			children[0] = Split(m, c1, r0, r1, nodes, leaves, segs);
			children[1] = Split(c0, m, r0, r1, nodes, leaves, segs);
			box(boxes[0], m, c1, r0, r1);
			box(boxes[1], c0, m, r0, r1);
		}
		else
		{
			// Leftward along the boundary: the upper block is side 0.
			const int m = (r0 + r1) / 2;
			node.x = int16_t(desc.originx + c1 * s);
			node.y = int16_t(desc.originy + m * s);
			node.dx = int16_t(-(c1 - c0) * s);
			node.dy = 0;
			children[0] = Split(c0, c1, m, r1, nodes, leaves, segs);
			children[1] = Split(c0, c1, r0, m, nodes, leaves, segs);
			box(boxes[0], c0, c1, m, r1);
			box(boxes[1], c0, c1, r0, m);
		}
		for (int side = 0; side < 2; side++)
		{
			node.children[side] = children[side];
			for (int i = 0; i < 4; i++)
				node.bbox[side][i] = boxes[side][i];
		}
		// Children are pushed before their parent, so the whole-grid node is pushed last. A
		// one-cell grid produces no node at all, only the leaf reference.
		nodes.push_back(node);
		return uint16_t(nodes.size() - 1);
	}

	void Bsp()
	{
		// Segs are laid out in the order the leaves are visited, so each subsector's first index
		// points at its own contiguous run.
		std::vector<MapNode> nodes;
		std::vector<MapSubsector> leaves;
		std::vector<MapSeg> segs;
		Split(0, desc.columns, 0, desc.rows, nodes, leaves, segs);
		map.raw["SEGS"] = SegsLump(segs);
		map.raw["SSECTORS"] = SubsectorsLump(leaves);
		map.raw["NODES"] = NodesLump(nodes);
	}
};

} // namespace

GridLevel::GridLevel(const GridLevelDesc &desc) : Desc(desc)
{
	Builder builder(desc);
	builder.Geometry();
	// The lines made so far are all grid walls. Everything from this index on is a diagonal, which
	// Between relies on.
	firstDiagonal = int(builder.map.linedefs.size());
	builder.Diagonals();
	builder.Bsp();
	LoadBuiltMap(Dir, builder.map);
}

GridLevel::~GridLevel()
{
	UnloadBuiltMap();
}

// Cells are numbered row by row from the bottom, like the sectors Geometry creates.
sector_t *GridLevel::Cell(int column, int row) const
{
	return &level.sectors[unsigned(row * Desc.columns + column)];
}

line_t *GridLevel::Between(const sector_t *one, const sector_t *other) const
{
	for (line_t &line : level.lines)
	{
		// Diagonals come after the grid walls, so the scan stops at the first one and a diagonal
		// is never returned.
		if (&line - &level.lines[0] >= firstDiagonal)
			break;
		// With other null only the first test can match: a line fronting one with no back, which
		// is an outer wall. The other != nullptr check keeps a line facing one from its back with
		// no front from matching. The first match in line order wins, and horizontal walls come
		// before vertical ones.
		if ((line.frontsector == one && line.backsector == other) ||
		    (line.frontsector == other && line.backsector == one && other != nullptr))
			return &line;
	}
	return nullptr;
}

double GridLevel::CenterX(int column) const
{
	// Example: origin -300 and cell size 128 put column 0's centre at -300 + 0.5*128 = -236.
	return Desc.originx + (column + 0.5) * Desc.cellsize;
}

double GridLevel::CenterY(int row) const
{
	return Desc.originy + (row + 0.5) * Desc.cellsize;
}

void GridLevel::LinkCeilingPortal(sector_t *lower, sector_t *upper, double dx, double dy, double planez)
{
	// Only upper's sector moves to group 1. The displacement table is reset to two groups, and the
	// offset from 1 to 0 is the negation of the offset from 0 to 1.
	upper->PortalGroup = 1;
	Displacements.Reset(2);
	Displacements(0, 1).offset = DVector2(dx, dy);
	Displacements(1, 0).offset = DVector2(-dx, -dy);
	// The pair follows whatever the table holds, its default skies first.
	const unsigned first = level.sectorPortals.Size();
	level.sectorPortals.Resize(first + 2);
	FSectorPortal &up = level.sectorPortals[first];
	up.mType = SectorPortalLinked;
	up.mOrigin = lower;
	up.mDestination = upper;
	up.mDisplacement = DVector2(dx, dy);
	up.mPlaneZ = planez;
	FSectorPortal &down = level.sectorPortals[first + 1];
	down.mType = SectorPortalLinked;
	down.mOrigin = upper;
	down.mDestination = lower;
	down.mDisplacement = DVector2(-dx, -dy);
	down.mPlaneZ = planez;
	// The lower ceiling uses the first new portal (displacement dx, dy) and the upper floor uses
	// the second (displacement -dx, -dy). Both planes are flagged as linked.
	lower->Portals[sector_t::ceiling] = int(first);
	lower->planes[sector_t::ceiling].Flags |= PLANEF_LINKED;
	upper->Portals[sector_t::floor] = int(first + 1);
	upper->planes[sector_t::floor].Flags |= PLANEF_LINKED;
}

void GridLevel::MarkTwoSided()
{
	for (line_t &line : level.lines)
	{
		// Any line with a back sector is flagged, diagonals included.
		if (line.backsector != nullptr)
			line.flags |= ML_TWOSIDED;
	}
}
