// The maps. MAP01 is one room with its BSP written here; MAP02 is a world
// of axis-aligned cells, written without nodes; MAP03 is MAP02 as text.

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "generator/testgame.h"

namespace
{

// Editor numbers the maps use.
constexpr int16_t PLAYER1_START = 1;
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

MapThing Thing(int16_t x, int16_t y, int16_t angle, int16_t type, int16_t flags)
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
struct Cell
{
	int16_t x0, y0, x1, y1;
	int sector;
};

class CellMap
{
public:
	explicit CellMap(MapDesc &map) : Map(map) {}

	void Add(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int sector) { Cells.push_back({x0, y0, x1, y1, sector}); }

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

MapSector Sector(int16_t floor, int16_t ceiling, const char *floortex, const char *ceilingtex, int16_t light,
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

MapSidedef Style(const char *middle, const char *upper = "TGWALL2", const char *lower = "TGSTEP")
{
	MapSidedef side;
	side.middle = middle;
	side.top = upper;
	side.bottom = lower;
	return side;
}

// The line between the two points, whichever way it was drawn.
MapLinedef &LineAt(MapDesc &map, MapVertex a, MapVertex b)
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
void FlipLine(MapLinedef &line)
{
	std::swap(line.v1, line.v2);
	std::swap(line.front, line.back);
}

void SetSpecial(MapLinedef &line, int16_t special, uint16_t activation, std::initializer_list<uint8_t> args)
{
	line.special = special;
	line.flags |= uint16_t(activation | LINE_REPEAT);
	std::copy(args.begin(), args.end(), line.args);
}

} // namespace

MapDesc TestGameRoomMap()
{
	MapDesc map = FirstTestMap();
	// Open to the sky, so that the first view shows walls, floor and sky.
	map.sectors[0] = Sector(0, 128, "TGFLOOR1", "TGSKYF", 192);
	for (MapSidedef &side : map.sidedefs)
		side.middle = "TGWALL1";
	map.things.clear();
	map.things.push_back(Thing(128, 128, 90, PLAYER1_START, 7));
	for (auto [x, y] : {std::pair<int16_t, int16_t>{64, 64}, {192, 64}, {64, 192}, {192, 192}})
		map.things.push_back(Thing(x, y, 0, DEATHMATCH_START, 7));
	return map;
}

// From west to east: the start hall (with a window onto a sky yard to its
// south), two steps up into a hall around a raised platform, a door, a
// hall whose east end is a lift down into a low yard with a teleporter pad
// back to the start hall and a scrolling south wall, and an exit wall at the
// far east.
MapDesc TestGameWorldMap()
{
	enum
	{
		START_HALL, STEP_1, STEP_2, UPPER_HALL, PLATFORM, WINDOW, SKY_YARD, DOOR, EAST_HALL, LIFT, LOW_YARD,
		TELEPORT_PAD, SECTOR_COUNT
	};
	MapDesc map;
	map.orsek = true;
	map.sectors.resize(SECTOR_COUNT);
	map.sectors[START_HALL] = Sector(0, 160, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[STEP_1] = Sector(16, 160, "TGFLOOR2", "TGCEIL1", 192);
	map.sectors[STEP_2] = Sector(32, 160, "TGFLOOR2", "TGCEIL1", 192);
	map.sectors[UPPER_HALL] = Sector(32, 224, "TGFLOOR1", "TGCEIL1", 176);
	map.sectors[PLATFORM] = Sector(64, 224, "TGLIFT", "TGCEIL1", 208);
	map.sectors[WINDOW] = Sector(48, 112, "TGFLOOR2", "TGCEIL1", 192);
	map.sectors[SKY_YARD] = Sector(0, 256, "TGFLOOR2", "TGSKYF", 240);
	map.sectors[DOOR] = Sector(32, 32, "TGFLOOR1", "TGCEIL1", 160, 1);
	map.sectors[EAST_HALL] = Sector(32, 192, "TGFLOOR1", "TGCEIL1", 176);
	map.sectors[LIFT] = Sector(32, 192, "TGLIFT", "TGCEIL1", 176, 2);
	map.sectors[LOW_YARD] = Sector(-96, 192, "TGFLOOR2", "TGCEIL1", 160);
	map.sectors[TELEPORT_PAD] = Sector(-88, 192, "TGTELE", "TGCEIL1", 224);

	std::vector<MapSidedef> style(SECTOR_COUNT, Style("TGWALL1"));
	style[SKY_YARD] = Style("TGWALL2");
	style[DOOR] = Style("TGWALL1", "TGDOOR", "TGSTEP");
	style[LOW_YARD] = Style("TGWALL2");

	CellMap cells(map);
	cells.Add(0, 0, 256, 256, START_HALL);
	cells.Add(256, 64, 288, 192, STEP_1);
	cells.Add(288, 64, 320, 192, STEP_2);
	cells.Add(320, 0, 576, 96, UPPER_HALL);
	cells.Add(320, 160, 576, 256, UPPER_HALL);
	cells.Add(320, 96, 416, 160, UPPER_HALL);
	cells.Add(480, 96, 576, 160, UPPER_HALL);
	cells.Add(416, 96, 480, 160, PLATFORM);
	cells.Add(64, -16, 192, 0, WINDOW);
	cells.Add(0, -272, 256, -16, SKY_YARD);
	cells.Add(576, 96, 592, 160, DOOR);
	cells.Add(592, 0, 848, 256, EAST_HALL);
	cells.Add(848, 96, 912, 160, LIFT);
	cells.Add(912, 0, 1168, 256, LOW_YARD);
	cells.Add(1008, 96, 1072, 160, TELEPORT_PAD);
	cells.Build(style);

	// The door opens from either hall (its east face turned to the east
	// hall, as lines are used from their front); tag 1 is the door's sector.
	FlipLine(LineAt(map, {592, 96}, {592, 160}));
	for (int16_t x : {576, 592})
	{
		MapLinedef &face = LineAt(map, {x, 96}, {x, 160});
		SetSpecial(face, SPECIAL_DOOR_RAISE, ACTIVATE_USE, {1, 16, 150});
		map.sidedefs[face.front].top = "TGDOOR";
	}
	// The lift is lowered from the east hall; tag 2 is the lift's sector.
	SetSpecial(LineAt(map, {848, 96}, {848, 160}), SPECIAL_PLAT_DOWN_WAIT_UP_STAY, ACTIVATE_USE, {2, 32, 105});
	// Crossing into the pad sends the player to the spot of thing ID 1.
	const MapVertex pad[4] = {{1008, 96}, {1008, 160}, {1072, 160}, {1072, 96}};
	for (int i = 0; i < 4; i++)
		SetSpecial(LineAt(map, pad[i], pad[(i + 1) % 4]), SPECIAL_TELEPORT, ACTIVATE_CROSS, {1});
	// The low yard's south wall scrolls to the left, one unit a tic.
	MapLinedef &scroller = LineAt(map, {912, 0}, {1168, 0});
	scroller.special = SPECIAL_SCROLL_TEXTURE_LEFT;
	scroller.args[0] = 64;
	// The far wall ends the map when used.
	MapLinedef &exit = LineAt(map, {1168, 0}, {1168, 256});
	SetSpecial(exit, SPECIAL_EXIT_NORMAL, ACTIVATE_USE, {0});
	map.sidedefs[exit.front].middle = "TGEXIT";

	map.things.push_back(Thing(128, 128, 0, PLAYER1_START, ORSEK_EVERY_MODE));
	for (auto [x, y] : {std::pair<int16_t, int16_t>{64, 64}, {448, 32}, {720, 128}, {1104, 200}})
		map.things.push_back(Thing(x, y, 0, DEATHMATCH_START, ORSEK_EVERY_MODE));
	MapThing destination = Thing(64, 200, 0, TELEPORT_DESTINATION, ORSEK_EVERY_MODE);
	destination.id = 1;
	map.things.push_back(destination);
	return map;
}

TextMapOptions TestGameTextMapOptions()
{
	// The engine's own namespace: the Orsek one keeps only Orsek's own
	// specials, and the exit is not one of them.
	TextMapOptions options;
	options.ns = "Quorvane";
	return options;
}

void AddMapLumps(WadBuilder &wad)
{
	TestGameRoomMap().AddTo(wad, "MAP01");
	TestGameWorldMap().AddTo(wad, "MAP02");
	AddTextMapTo(wad, "MAP03", TestGameWorldMap(), TestGameTextMapOptions());
}
