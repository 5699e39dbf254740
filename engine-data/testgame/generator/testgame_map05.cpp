// MAP05, the machinery room: every kind of mover and level effect a save
// has to carry, set going by the player's first steps. A corridor runs east
// from the start; each of its first lines starts one machine when crossed.
// North of it, out of the player's way, a hall holds a door, a lift beside
// a pit, a rotating polyobject and a flickering light; a sector apart
// follows the lift's floor. The lift's walls carry the effects set up when
// the level starts: a scrolling texture, a solid middle texture riding the
// lift's floor and the floor link. The corridor's end is a secret, and a
// decal thing marks its far wall.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "generator/testgame_cells.h"

using namespace testgame;

namespace
{

// The editor numbers the test game's map definitions give the polyobject's
// anchor and start spot and the decal thing.
constexpr int16_t POLY_ANCHOR = 9300;
constexpr int16_t POLY_SPOT = 9301;
constexpr int16_t DECAL_THING = 9200;
// The decal the DECALDEF lump below numbers.
constexpr uint8_t MACHINERY_DECAL = 200;

// Line specials of the engine's own namespace, beside the shared ones.
constexpr int16_t POLYOBJ_START_LINE = 1;
constexpr int16_t POLYOBJ_ROTATE_LEFT = 2;
constexpr int16_t SECTOR_ATTACH_3DMIDTEX = 48;
constexpr int16_t SECTOR_SET_LINK = 51;
constexpr int16_t PLAT_PERPETUAL_RAISE = 60;
constexpr int16_t LIGHT_FLICKER = 115;
// A polyobject's rotation distance that never ends.
constexpr uint8_t POLY_PERPETUAL = 255;
// The floor's link type of a linked sector.
constexpr uint8_t LINK_FLOOR_TYPE = 1;

// Sector tags and the line ID of the riding middle texture.
constexpr uint8_t DOOR_TAG = 1;
constexpr uint8_t LIFT_TAG = 2;
constexpr uint8_t LIGHT_TAG = 3;
constexpr uint8_t LINKED_TAG = 4;
constexpr uint8_t MIDTEX_LINE_ID = 7;
constexpr uint8_t POLYOBJ_NUMBER = 1;

enum
{
	START, CROSS_1, CROSS_2, CROSS_3, CORRIDOR_END, HALL, DOOR, PIT, LIFT, LINKED, SECTOR_COUNT
};

size_t LineIndex(const MapDesc &map, const MapLinedef &line)
{
	return size_t(&line - map.linedefs.data());
}

// The polyobject's square, in the void west of the hall; its walls face
// out, so that they show the hall it is moved into.
void AddPolyobject(MapDesc &map, int16_t cx, int16_t cy, int16_t r, int sector)
{
	const uint16_t first = uint16_t(map.vertices.size());
	map.vertices.push_back({int16_t(cx - r), int16_t(cy - r)});
	map.vertices.push_back({int16_t(cx + r), int16_t(cy - r)});
	map.vertices.push_back({int16_t(cx + r), int16_t(cy + r)});
	map.vertices.push_back({int16_t(cx - r), int16_t(cy + r)});
	for (uint16_t i = 0; i < 4; i++)
	{
		MapSidedef side;
		side.sector = int16_t(sector);
		side.middle = "TGWALL2";
		MapLinedef line;
		line.v1 = uint16_t(first + i);
		line.v2 = uint16_t(first + (i + 1) % 4);
		line.flags = 1;
		line.front = uint16_t(map.sidedefs.size());
		if (i == 0)
			SetStartSpecial(line, POLYOBJ_START_LINE, {POLYOBJ_NUMBER});
		map.sidedefs.push_back(side);
		map.linedefs.push_back(line);
	}
}

// Rooms drawn one by one each bring their own corners; the lines of
// rooms that touch must end at the same vertices to be connected.
void MergeVertices(MapDesc &map)
{
	std::map<std::pair<int16_t, int16_t>, uint16_t> first;
	std::vector<MapVertex> kept;
	std::vector<uint16_t> renumbered(map.vertices.size());
	for (size_t i = 0; i < map.vertices.size(); i++)
	{
		const MapVertex v = map.vertices[i];
		auto [found, added] = first.try_emplace({v.x, v.y}, uint16_t(kept.size()));
		if (added)
			kept.push_back(v);
		renumbered[i] = found->second;
	}
	for (MapLinedef &line : map.linedefs)
	{
		line.v1 = renumbered[line.v1];
		line.v2 = renumbered[line.v2];
	}
	map.vertices = kept;
}

// The map and the text map's keys the binary layout has no room for.
struct MachineryMap
{
	MapDesc map;
	std::map<std::pair<std::string, int>, std::vector<std::string>> extra;
};

MachineryMap MachineryRoom()
{
	MachineryMap result;
	MapDesc &map = result.map;
	map.orsek = true;
	struct Room
	{
		int16_t x0, y0, x1, y1, floor, ceiling;
		const char *floortex;
		int16_t light;
		uint8_t tag;
	};
	// In sector order.
	const Room rooms[SECTOR_COUNT] = {
	    {0, 0, 64, 128, 0, 128, "TGFLOOR1", 192, 0},     // START
	    {64, 0, 96, 128, 0, 128, "TGFLOOR2", 192, 0},    // CROSS_1
	    {96, 0, 128, 128, 0, 128, "TGFLOOR1", 192, 0},   // CROSS_2
	    {128, 0, 160, 128, 0, 128, "TGFLOOR2", 192, 0},  // CROSS_3
	    {160, 0, 320, 128, 0, 128, "TGFLOOR1", 192, 0},  // CORRIDOR_END
	    {0, 256, 128, 384, 0, 128, "TGFLOOR1", 176, LIGHT_TAG}, // HALL
	    {128, 256, 144, 384, 0, 0, "TGFLOOR1", 160, DOOR_TAG},  // DOOR
	    {144, 256, 208, 384, -64, 128, "TGFLOOR2", 176, 0},     // PIT
	    {208, 256, 272, 384, 0, 128, "TGLIFT", 176, LIFT_TAG},  // LIFT
	    {320, 256, 384, 384, 0, 128, "TGFLOOR2", 176, LINKED_TAG}, // LINKED
	};
	for (const Room &room : rooms)
	{
		const int sector = map.AddRoom(room.x0, room.y0, room.x1, room.y1, room.floor, room.ceiling);
		MapSector &s = map.sectors[size_t(sector)];
		s.floortex = room.floortex;
		s.ceilingtex = "TGCEIL1";
		s.light = room.light;
		s.tag = room.tag;
	}
	for (MapSidedef &side : map.sidedefs)
	{
		side.middle = "TGWALL1";
		side.top = "TGWALL2";
		side.bottom = "TGSTEP";
	}
	for (auto [west, east] : {std::pair<int, int>{START, CROSS_1}, {CROSS_1, CROSS_2}, {CROSS_2, CROSS_3},
	         {CROSS_3, CORRIDOR_END}, {HALL, DOOR}, {DOOR, PIT}, {PIT, LIFT}})
		map.JoinRooms(west, east);
	map.sidedefs[LineAt(map, {128, 384}, {128, 256}).front].top = "TGDOOR";
	// Its message is a HUD message, held on the screen for a while.
	map.sectors[CORRIDOR_END].special = SECTOR_SECRET;

	// The corridor's lines, crossed in turn on the walk east. Each machine
	// keeps going long after: the lift and the polyobject for ever, the
	// door at a quarter of a unit a tic.
	SetSpecial(LineAt(map, {64, 128}, {64, 0}), PLAT_PERPETUAL_RAISE, ACTIVATE_CROSS, {LIFT_TAG, 16, 35});
	SetSpecial(LineAt(map, {96, 128}, {96, 0}), SPECIAL_DOOR_RAISE, ACTIVATE_CROSS, {DOOR_TAG, 2, 150});
	SetSpecial(LineAt(map, {128, 128}, {128, 0}), POLYOBJ_ROTATE_LEFT, ACTIVATE_CROSS,
	    {POLYOBJ_NUMBER, 8, POLY_PERPETUAL});
	SetSpecial(LineAt(map, {160, 128}, {160, 0}), LIGHT_FLICKER, ACTIVATE_CROSS, {LIGHT_TAG, 224, 96});

	// The line between pit and lift is a solid middle texture that rides
	// the lift's floor; the lift's outer walls set that up, link the sector
	// apart to its floor and scroll.
	MapLinedef &riding = LineAt(map, {208, 384}, {208, 256});
	map.sidedefs[riding.front].middle = "TGWALL2";
	map.sidedefs[riding.back].middle = "TGWALL2";
	result.extra[{"linedef", int(LineIndex(map, riding))}] = {"id = " + std::to_string(MIDTEX_LINE_ID) + ";",
	    "midtex3d = true;"};
	SetStartSpecial(LineAt(map, {272, 256}, {208, 256}), SECTOR_ATTACH_3DMIDTEX, {MIDTEX_LINE_ID, 0, 0});
	SetStartSpecial(LineAt(map, {272, 384}, {272, 256}), SECTOR_SET_LINK, {0, LINKED_TAG, 0, LINK_FLOOR_TYPE});
	SetStartSpecial(LineAt(map, {208, 384}, {272, 384}), SPECIAL_SCROLL_TEXTURE_LEFT, {64});

	MergeVertices(map);
	AddPolyobject(map, -128, 320, 16, HALL);
	map.things.push_back(Thing(-128, 320, POLYOBJ_NUMBER, POLY_ANCHOR, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(64, 320, POLYOBJ_NUMBER, POLY_SPOT, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(32, 64, 0, PLAYER1_START, ORSEK_EVERY_MODE));
	// The decal thing looks behind itself for its wall: the corridor's end.
	MapThing decal = Thing(296, 64, 180, DECAL_THING, ORSEK_EVERY_MODE);
	decal.args[0] = MACHINERY_DECAL;
	map.things.push_back(decal);
	return result;
}

} // namespace

void AddMachineryLumps(WadBuilder &wad)
{
	// The mark fades after a minute, so that a save holds its fader.
	// Map things spawn only with a sprite that has frames: the mark's thing
	// is the engine's decal thing shown as the player's sprite, though it
	// is gone before it is ever drawn.
	wad.Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                              "\n"
	                              "// The machinery map's decal thing.\n"
	                              "class MachineryMarker : Decal\n"
	                              "{\n"
	                              "\tStates\n"
	                              "\t{\n"
	                              "\tSpawn:\n"
	                              "\t\tWAYF A -1;\n"
	                              "\t\tStop;\n"
	                              "\t}\n"
	                              "}\n"));
	wad.Lump("DECALDEF", TextBytes("fader MachineryFade\n{\n\tDecayStart 60\n\tDecayTime 30\n}\n"
	                               "decal MachineryMark " +
	                               std::to_string(MACHINERY_DECAL) +
	                               "\n{\n\tpic SBEMBLEM\n\tanimator MachineryFade\n}\n"));
	const MachineryMap machinery = MachineryRoom();
	TextMapOptions options = TestGameTextMapOptions();
	options.extra = machinery.extra;
	AddTextMapTo(wad, "MAP05", machinery.map, options);
}
