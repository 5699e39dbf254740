#pragma once
// What the test game's maps are drawn with: the editor numbers, flags and
// line specials they use, maps drawn as axis-aligned cells, and the small
// helpers that set up their sectors, sides and lines.

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "generator/testgame.h"

namespace testgame
{

// Editor numbers the maps use.
constexpr int16_t PLAYER1_START = 1;
constexpr int16_t PLAYER2_START = 2;
constexpr int16_t DEATHMATCH_START = 11;
constexpr int16_t TELEPORT_DESTINATION = 14;

// Thing flags of the Orsek layout: every skill, single, cooperative and
// deathmatch play.
constexpr int16_t ORSEK_EVERY_MODE = 0x0007 | 0x0100 | 0x0200 | 0x0400;

// Line specials of the Orsek layout and their activation: repeatable, by
// use or by crossing.
constexpr int16_t SPECIAL_DOOR_RAISE = 12;
constexpr int16_t SPECIAL_PLAT_DOWN_WAIT_UP_STAY = 62;
constexpr int16_t SPECIAL_TELEPORT = 70;
constexpr int16_t SPECIAL_EXIT_NORMAL = 243;
// Set up when the level starts, not set off by anything.
constexpr int16_t SPECIAL_SCROLL_TEXTURE_LEFT = 100;
constexpr uint16_t LINE_REPEAT = 0x0200;
constexpr uint16_t ACTIVATE_CROSS = 0x0000;
constexpr uint16_t ACTIVATE_USE = 0x0400;
constexpr uint16_t LINE_BLOCKING = 0x0001;
constexpr uint16_t LINE_TWO_SIDED = 0x0004;

// Line types of the game's own binary Yelk-layout maps: numbers of its own,
// which its translator lump turns into the engine's specials.
constexpr const char *TESTGAME_TRANSLATOR = "TGXLAT";
constexpr int16_t TG_LINE_DOOR = 900;
constexpr int16_t TG_LINE_SQUARE_LOCKED_DOOR = 901;
constexpr int16_t TG_LINE_EXIT = 902;

// Sector special bits: five points of damage every 32 tics, and a secret.
constexpr int16_t SECTOR_DAMAGE_5 = 0x100;
constexpr int16_t SECTOR_SECRET = 0x400;

inline MapThing Thing(int16_t x, int16_t y, int16_t angle, int16_t type, int16_t flags)
{
	MapThing t;
	t.x = x;
	t.y = y;
	t.angle = angle;
	t.type = type;
	t.flags = flags;
	return t;
}

// A map drawn as cells: axis-aligned rectangles, each of one sector, that
// touch but do not overlap. A sector may be several cells (a hall around a
// platform). Every stretch of a cell's border between two corners becomes
// one line: one-sided where no other cell is behind it, two-sided between
// cells of different sectors, none between cells of the same sector.
// An island is a cell that lies inside a cell of the sector around it: its
// border is two-sided, with that sector behind, and the cell around keeps
// its own border whole.
struct Cell
{
	int16_t x0, y0, x1, y1;
	int sector;
	int around = -1;
};

class CellMap
{
public:
	explicit CellMap(MapDesc &map) : Map(map) {}

	void Add(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int sector) { Cells.push_back({x0, y0, x1, y1, sector}); }
	void AddIsland(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int sector, int around)
	{
		Cells.push_back({x0, y0, x1, y1, sector, around});
	}

	// Makes the vertices, lines and sides, in a fixed order: borders sorted
	// by their end points.
	void Build(const std::vector<MapSidedef> &sideStyle)
	{
		// Every cell corner, so borders split where another cell begins.
		std::set<std::pair<int16_t, int16_t>> corners;
		for (const Cell &c : Cells)
			for (auto p : {std::make_pair(c.x0, c.y0), std::make_pair(c.x0, c.y1), std::make_pair(c.x1, c.y0),
			         std::make_pair(c.x1, c.y1)})
				corners.insert(p);

		// Each stretch, from its lower to its higher end, and the sectors on
		// its right (the inside when walked from low to high) and left.
		using Point = std::pair<int16_t, int16_t>;
		std::map<std::pair<Point, Point>, std::pair<int, int>> stretches;
		auto addEdge = [&](Point a, Point b, bool insideOnRight, int sector) {
			std::vector<Point> cuts;
			for (const Point &p : corners)
			{
				const bool vertical = a.first == b.first;
				if (vertical ? (p.first == a.first && p.second >= a.second && p.second <= b.second)
				             : (p.second == a.second && p.first >= a.first && p.first <= b.first))
					cuts.push_back(p);
			}
			for (size_t i = 0; i + 1 < cuts.size(); i++)
			{
				auto &sides = stretches.try_emplace({cuts[i], cuts[i + 1]}, -1, -1).first->second;
				(insideOnRight ? sides.first : sides.second) = sector;
			}
		};
		for (const Cell &c : Cells)
		{
			// Walked from low to high, the right of a line is (dy, -dx):
			// below a horizontal line, east of a vertical one. So a cell is
			// on the right of its top and left borders.
			addEdge({c.x0, c.y0}, {c.x1, c.y0}, false, c.sector); // bottom: cell above, on the left
			addEdge({c.x0, c.y1}, {c.x1, c.y1}, true, c.sector);  // top: cell below, on the right
			addEdge({c.x0, c.y0}, {c.x0, c.y1}, true, c.sector);  // left: cell to the right
			addEdge({c.x1, c.y0}, {c.x1, c.y1}, false, c.sector); // right: cell to the left
			if (c.around == -1)
				continue;
			addEdge({c.x0, c.y0}, {c.x1, c.y0}, true, c.around);
			addEdge({c.x0, c.y1}, {c.x1, c.y1}, false, c.around);
			addEdge({c.x0, c.y0}, {c.x0, c.y1}, false, c.around);
			addEdge({c.x1, c.y0}, {c.x1, c.y1}, true, c.around);
		}

		for (const auto &[ends, sides] : stretches)
		{
			auto [right, left] = sides;
			if (right == left)
				continue;
			Point from = ends.first, to = ends.second;
			// The front side faces the lower sector number, or the only one.
			if (right == -1 || (left != -1 && left < right))
			{
				std::swap(from, to);
				std::swap(right, left);
			}
			MapLinedef line;
			line.v1 = Vertex(from);
			line.v2 = Vertex(to);
			line.front = Side(sideStyle, right, left != -1);
			if (left != -1)
			{
				line.back = Side(sideStyle, left, true);
				line.flags = LINE_TWO_SIDED;
			}
			else
			{
				line.flags = LINE_BLOCKING;
			}
			Map.linedefs.push_back(line);
		}
	}

private:
	uint16_t Vertex(std::pair<int16_t, int16_t> p)
	{
		auto found = Vertices.find(p);
		if (found != Vertices.end())
			return found->second;
		const uint16_t index = uint16_t(Map.vertices.size());
		Map.vertices.push_back({p.first, p.second});
		Vertices[p] = index;
		return index;
	}

	uint16_t Side(const std::vector<MapSidedef> &style, int sector, bool twoSided)
	{
		MapSidedef side = style[size_t(sector)];
		side.sector = int16_t(sector);
		if (twoSided)
			side.middle = "-";
		else
			side.top = side.bottom = "-";
		Map.sidedefs.push_back(side);
		return uint16_t(Map.sidedefs.size() - 1);
	}

	MapDesc &Map;
	std::vector<Cell> Cells;
	std::map<std::pair<int16_t, int16_t>, uint16_t> Vertices;
};

inline MapSector Sector(int16_t floor, int16_t ceiling, const char *floortex, const char *ceilingtex, int16_t light,
    int16_t tag = 0)
{
	MapSector s;
	s.floor = floor;
	s.ceiling = ceiling;
	s.floortex = floortex;
	s.ceilingtex = ceilingtex;
	s.light = light;
	s.tag = tag;
	return s;
}

inline MapSidedef Style(const char *middle, const char *upper = "TGWALL2", const char *lower = "TGSTEP")
{
	MapSidedef side;
	side.middle = middle;
	side.top = upper;
	side.bottom = lower;
	return side;
}

// The line between the two points, whichever way it was drawn.
inline MapLinedef &LineAt(MapDesc &map, MapVertex a, MapVertex b)
{
	for (MapLinedef &line : map.linedefs)
	{
		const MapVertex v1 = map.vertices[line.v1], v2 = map.vertices[line.v2];
		if ((v1.x == a.x && v1.y == a.y && v2.x == b.x && v2.y == b.y)
		    || (v1.x == b.x && v1.y == b.y && v2.x == a.x && v2.y == a.y))
			return line;
	}
	throw std::logic_error("no line between the points");
}

// The line drawn the other way, its sides swapped.
inline void FlipLine(MapLinedef &line)
{
	std::swap(line.v1, line.v2);
	std::swap(line.front, line.back);
}

// A special that nothing sets off: the level sets it up when it starts.
inline void SetStartSpecial(MapLinedef &line, int16_t special, std::initializer_list<uint8_t> args)
{
	line.special = special;
	std::copy(args.begin(), args.end(), line.args);
}

inline void SetSpecial(MapLinedef &line, int16_t special, uint16_t activation, std::initializer_list<uint8_t> args)
{
	SetStartSpecial(line, special, args);
	line.flags |= uint16_t(activation | LINE_REPEAT);
}

} // namespace testgame
