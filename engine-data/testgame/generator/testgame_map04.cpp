// MAP04, the fight: a straight run from west to east that a player walks
// facing east the whole way, reaching the side rooms by stepping sideways.
// The start room holds the weapon; a door opens on a corridor with the
// pickups and a hall beyond it with the two monsters; a passage with a burning floor leads south to
// the key room and its hidden niche; a locked door at the hall's east end
// opens on the exit room, whose east alcove holds the exit switch.

#include "generator/testgame_cells.h"

using namespace testgame;

namespace
{

// The game's own editor numbers (its MAPINFO gives them).
constexpr int16_t THING_TAPPER = 2001;
constexpr int16_t THING_PELLETS = 2002;
constexpr int16_t THING_MENDKIT = 2003;
constexpr int16_t THING_PLATING = 2004;
constexpr int16_t THING_SQUARE_KEY = 2005;
constexpr int16_t THING_LUNGER = 3001;
constexpr int16_t THING_LOBBER = 3002;

// Line specials of the Orsek layout.
constexpr int16_t SPECIAL_DOOR_LOCKED_RAISE = 13;

// The lock the square key opens.
constexpr uint8_t SQUARE_LOCK = 1;

} // namespace

MapDesc TestGameFightMap()
{
	enum
	{
		START_ROOM, FIRST_DOOR, HALL, LOCKED_DOOR, EXIT_ROOM, EXIT_ALCOVE, NICHE, PASSAGE, KEY_ROOM, SECTOR_COUNT
	};
	MapDesc map;
	map.orsek = true;
	map.sectors.resize(SECTOR_COUNT);
	map.sectors[START_ROOM] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[FIRST_DOOR] = Sector(0, 0, "TGFLOOR1", "TGCEIL1", 160, 1);
	map.sectors[HALL] = Sector(0, 160, "TGFLOOR2", "TGCEIL1", 192);
	map.sectors[LOCKED_DOOR] = Sector(0, 0, "TGFLOOR1", "TGCEIL1", 160, 2);
	map.sectors[EXIT_ROOM] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[EXIT_ALCOVE] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 208);
	map.sectors[NICHE] = Sector(0, 128, "TGFLOOR2", "TGCEIL1", 224);
	map.sectors[NICHE].special = SECTOR_SECRET;
	map.sectors[PASSAGE] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 208);
	map.sectors[PASSAGE].special = SECTOR_DAMAGE_5;
	map.sectors[KEY_ROOM] = Sector(0, 128, "TGFLOOR2", "TGCEIL1", 176);

	std::vector<MapSidedef> style(SECTOR_COUNT, Style("TGWALL1"));
	style[FIRST_DOOR] = Style("TGWALL1", "TGDOOR", "TGSTEP");
	style[LOCKED_DOOR] = Style("TGWALL1", "TGDOOR", "TGSTEP");
	style[KEY_ROOM] = Style("TGWALL2");

	CellMap cells(map);
	cells.Add(0, 0, 256, 256, START_ROOM);
	cells.Add(256, 96, 272, 160, FIRST_DOOR);
	// The hall's west part is a corridor as wide as the door, so that the
	// walking monster comes down the player's line of fire.
	cells.Add(272, 96, 560, 160, HALL);
	cells.Add(560, 0, 848, 256, HALL);
	cells.Add(848, 96, 864, 160, LOCKED_DOOR);
	cells.Add(864, 0, 1056, 256, EXIT_ROOM);
	cells.Add(1056, 96, 1072, 160, EXIT_ALCOVE);
	cells.Add(896, 256, 1024, 320, NICHE);
	cells.Add(560, -128, 688, 0, PASSAGE);
	cells.Add(496, -320, 752, -128, KEY_ROOM);
	cells.Build(style);

	// Both doors are opened from the west, where their faces look.
	MapLinedef &firstDoor = LineAt(map, {256, 96}, {256, 160});
	SetSpecial(firstDoor, SPECIAL_DOOR_RAISE, ACTIVATE_USE, {1, 64, 150});
	map.sidedefs[firstDoor.front].top = "TGDOOR";
	MapLinedef &lockedDoor = LineAt(map, {848, 96}, {848, 160});
	SetSpecial(lockedDoor, SPECIAL_DOOR_LOCKED_RAISE, ACTIVATE_USE, {2, 64, 150, SQUARE_LOCK});
	map.sidedefs[lockedDoor.front].top = "TGDOOR";
	// The switch at the far east ends the map.
	MapLinedef &exit = LineAt(map, {1072, 96}, {1072, 160});
	SetSpecial(exit, SPECIAL_EXIT_NORMAL, ACTIVATE_USE, {0});
	map.sidedefs[exit.front].middle = "TGSWOFF";

	map.things.push_back(Thing(64, 128, 0, PLAYER1_START, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(128, 128, 0, THING_TAPPER, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(360, 128, 0, THING_MENDKIT, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(420, 128, 0, THING_PELLETS, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(480, 128, 0, THING_PLATING, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(640, 128, 180, THING_LUNGER, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(800, 128, 180, THING_LOBBER, ORSEK_EVERY_MODE));
	map.things.push_back(Thing(624, -224, 0, THING_SQUARE_KEY, ORSEK_EVERY_MODE));
	for (auto [x, y] : {std::pair<int16_t, int16_t>{128, 64}, {560, 200}, {960, 64}, {624, -288}})
		map.things.push_back(Thing(x, y, 0, DEATHMATCH_START, ORSEK_EVERY_MODE));
	return map;
}
