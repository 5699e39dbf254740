#include "support/map_generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
// A small xorshift generator of the tests' own, so that the maps never
// depend on the library's random engines.
class GenRandom
{
public:
	explicit GenRandom(uint32_t seed) : State(seed != 0 ? seed : 0x9E3779B9u) {}

	uint32_t Next()
	{
		State ^= State << 13;
		State ^= State >> 17;
		State ^= State << 5;
		return State;
	}

	int Below(int n) { return int(Next() % uint32_t(n)); }

private:
	uint32_t State;
};

class Builder
{
public:
	Builder(MapDesc &map) : Map(map) {}

	uint16_t Vertex(int x, int y)
	{
		const auto key = std::make_pair(x, y);
		auto found = Vertices.find(key);
		if (found != Vertices.end())
			return found->second;
		const uint16_t index = uint16_t(Map.vertices.size());
		Map.vertices.push_back({int16_t(x), int16_t(y)});
		Vertices.emplace(key, index);
		return index;
	}

	uint16_t Side(int sector, const std::string &middle)
	{
		MapSidedef side;
		side.sector = int16_t(sector);
		side.middle = middle;
		Map.sidedefs.push_back(side);
		return uint16_t(Map.sidedefs.size() - 1);
	}

	// The front sector lies to the right of the direction from a to b.
	MapLinedef &Line(std::pair<int, int> a, std::pair<int, int> b, int front, int back = -1)
	{
		MapLinedef line;
		line.v1 = Vertex(a.first, a.second);
		line.v2 = Vertex(b.first, b.second);
		line.front = Side(front, back < 0 ? "WALL" : "-");
		if (back >= 0)
		{
			line.back = Side(back, "-");
			line.flags = 0x4; // two-sided
		}
		else
		{
			line.flags = 0x1; // blocking
		}
		Map.linedefs.push_back(line);
		return Map.linedefs.back();
	}

	// A wall between two rooms (or a room and the void) as one to three
	// colinear lines.
	void Wall(std::pair<int, int> a, std::pair<int, int> b, int front, int back, GenRandom &rng)
	{
		const int pieces = back >= 0 ? 1 + rng.Below(3) : 1 + rng.Below(2);
		std::pair<int, int> from = a;
		for (int i = 1; i <= pieces; i++)
		{
			std::pair<int, int> to = b;
			if (i < pieces)
			{
				to.first = a.first + (b.first - a.first) * i / pieces;
				to.second = a.second + (b.second - a.second) * i / pieces;
			}
			Line(from, to, front, back);
			from = to;
		}
	}

	// A closed loop through the points; the front sector is on the right of
	// the way round.
	void Loop(const std::vector<std::pair<int, int>> &points, int front, int back = -1)
	{
		for (size_t i = 0; i < points.size(); i++)
			Line(points[i], points[(i + 1) % points.size()], front, back);
	}

private:
	MapDesc &Map;
	std::map<std::pair<int, int>, uint16_t> Vertices;
};

MapSector RoomSector(GenRandom &rng)
{
	MapSector sector;
	sector.floor = int16_t(rng.Below(4) * 8);
	sector.ceiling = int16_t(128 + rng.Below(4) * 16);
	return sector;
}
} // namespace

MapDesc GenerateMap(const MapGeneratorOptions &options)
{
	MapDesc map;
	map.orsek = true;
	GenRandom rng(options.seed);
	Builder build(map);
	const int w = options.roomsAcross, h = options.roomsDown, s = options.roomSize;
	const auto room = [w](int i, int j) { return j * w + i; };

	for (int i = 0; i < w * h; i++)
		map.sectors.push_back(RoomSector(rng));

	// Vertical walls, running up: the room on the east is in front.
	for (int i = 0; i <= w; i++)
	{
		for (int j = 0; j < h; j++)
		{
			const std::pair<int, int> lo{i * s, j * s}, hi{i * s, (j + 1) * s};
			if (i == 0)
				build.Wall(lo, hi, room(0, j), -1, rng);
			else if (i == w)
				build.Wall(hi, lo, room(w - 1, j), -1, rng);
			else
				build.Wall(lo, hi, room(i, j), room(i - 1, j), rng);
		}
	}
	// Horizontal walls, running west: the room to the north is in front.
	for (int j = 0; j <= h; j++)
	{
		for (int i = 0; i < w; i++)
		{
			const std::pair<int, int> east{(i + 1) * s, j * s}, west{i * s, j * s};
			if (j == 0)
				build.Wall(east, west, room(i, 0), -1, rng);
			else if (j == h)
				build.Wall(west, east, room(i, h - 1), -1, rng);
			else
				build.Wall(east, west, room(i, j), room(i, j - 1), rng);
		}
	}

	// Something in most rooms; the first room stays empty for the
	// polyobject's start spot.
	for (int j = 0; j < h; j++)
	{
		for (int i = 0; i < w; i++)
		{
			const int feature = rng.Below(5);
			if (i == 0 && j == 0 && options.polyobject)
				continue;
			const int cx = i * s + s / 2 + rng.Below(s / 8) - s / 16;
			const int cy = j * s + s / 2 + rng.Below(s / 8) - s / 16;
			const int r = s / 8 + rng.Below(s / 16);
			switch (feature)
			{
			case 1: // a square pillar: its walls face out into the room
				build.Loop({{cx - r, cy - r}, {cx + r, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, room(i, j));
				break;
			case 2: // a diamond pillar: diagonal walls
				build.Loop({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}, room(i, j));
				break;
			case 3: // a raised platform, a step up into its own sector
			{
				MapSector platform = map.sectors[room(i, j)];
				platform.floor = int16_t(platform.floor + 24);
				map.sectors.push_back(platform);
				const int sector = int(map.sectors.size() - 1);
				build.Loop({{cx - r, cy - r}, {cx - r, cy + r}, {cx + r, cy + r}, {cx + r, cy - r}}, sector, room(i, j));
				break;
			}
			default:
				break;
			}
		}
	}

	if (options.polyobject)
	{
		// The polyobject's square lies in the void west of the grid; its
		// walls face out and show the first room, where it is moved.
		const int px = -s, py = s / 4, pr = s / 16;
		MapLinedef &start = build.Line({px - pr, py - pr}, {px + pr, py - pr}, room(0, 0));
		start.special = 1;
		start.args[0] = 1;
		build.Line({px + pr, py - pr}, {px + pr, py + pr}, room(0, 0));
		build.Line({px + pr, py + pr}, {px - pr, py + pr}, room(0, 0));
		build.Line({px - pr, py + pr}, {px - pr, py - pr}, room(0, 0));

		MapThing anchor;
		anchor.x = int16_t(px);
		anchor.y = int16_t(py);
		anchor.angle = 1;
		anchor.type = GEN_POLY_ANCHOR;
		map.things.push_back(anchor);
		MapThing spot = anchor;
		spot.x = int16_t(s / 2);
		spot.y = int16_t(s / 2);
		spot.type = GEN_POLY_SPOT;
		map.things.push_back(spot);
	}

	MapThing player;
	player.x = int16_t(s / 4);
	player.y = int16_t(s / 4);
	player.type = 1;
	map.things.push_back(player);
	return map;
}

MapGeneratorOptions OptionsForLines(int lines, uint32_t seed)
{
	// About seven lines a room: walls split into pieces and the features.
	MapGeneratorOptions options;
	const int rooms = std::max(1, lines / 7);
	const int side = std::max(1, int(std::lround(std::sqrt(double(rooms)))));
	options.roomsAcross = options.roomsDown = side;
	options.seed = seed;
	return options;
}

std::string TextMapOf(const MapDesc &map)
{
	TextMapOptions options;
	options.ns = "Orsek";
	return TextMap(map, options);
}
