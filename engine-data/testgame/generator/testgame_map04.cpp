// MAP04, the fight, in the binary Yelk layout: a short run from west to
// east that a player walks facing east the whole way, reaching the side
// rooms by stepping sideways and stopping against walls. The start room
// holds the weapon; a door opens on a corridor as wide as the door with the
// walking monster and the pickups, and a hall beyond with the monster that
// stands and fires. From the hall's east end a passage with a burning floor
// leads south to the key room; a locked door as wide as the hall opens on
// the exit room, whose north strip is the secret and ends at the exit
// switch.
//
// Its line types are the game's own, which its translator lump turns into
// the engine's specials; sector types are the engine's own bits, which that
// translator leaves as they are.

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

// Thing flags of the Yelk layout: every skill, every mode.
constexpr int16_t YELK_EVERY_SKILL = 0x0007;

} // namespace

MapDesc TestGameFightMap()
{
	enum
	{
		START_ROOM, FIRST_DOOR, HALL, LOCKED_DOOR, EXIT_ROOM, NICHE, PASSAGE, KEY_ROOM, SECTOR_COUNT
	};
	MapDesc map;
	map.sectors.resize(SECTOR_COUNT);
	map.sectors[START_ROOM] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[FIRST_DOOR] = Sector(0, 0, "TGFLOOR1", "TGCEIL1", 160, 1);
	map.sectors[HALL] = Sector(0, 160, "TGFLOOR2", "TGCEIL1", 192);
	map.sectors[LOCKED_DOOR] = Sector(0, 0, "TGFLOOR1", "TGCEIL1", 160, 2);
	map.sectors[EXIT_ROOM] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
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
	cells.Add(0, 64, 128, 192, START_ROOM);
	cells.Add(128, 96, 144, 160, FIRST_DOOR);
	// The corridor is as wide as the door, so that the walking monster
	// comes down the player's line of fire.
	cells.Add(144, 96, 400, 160, HALL);
	cells.Add(400, 0, 560, 256, HALL);
	// As wide as the hall: a player coming back north from the key room
	// stands before it wherever the hall's north wall stops it.
	cells.Add(560, 0, 576, 256, LOCKED_DOOR);
	cells.Add(576, 0, 704, 192, EXIT_ROOM);
	cells.Add(576, 192, 704, 256, NICHE);
	// Below the hall's east end, where the locked door stops the player.
	cells.Add(480, -64, 560, 0, PASSAGE);
	cells.Add(432, -192, 608, -64, KEY_ROOM);
	cells.Build(style);

	// Both doors are opened from the west, where their faces look.
	MapLinedef &firstDoor = LineAt(map, {128, 96}, {128, 160});
	firstDoor.special = TG_LINE_DOOR;
	firstDoor.tag = 1;
	map.sidedefs[firstDoor.front].top = "TGDOOR";
	MapLinedef &lockedDoor = LineAt(map, {560, 0}, {560, 256});
	lockedDoor.special = TG_LINE_SQUARE_LOCKED_DOOR;
	lockedDoor.tag = 2;
	map.sidedefs[lockedDoor.front].top = "TGDOOR";
	// The switch at the secret strip's east end ends the map.
	MapLinedef &exit = LineAt(map, {704, 192}, {704, 256});
	exit.special = TG_LINE_EXIT;
	map.sidedefs[exit.front].middle = "TGSWOFF";

	map.things.push_back(Thing(32, 128, 0, PLAYER1_START, YELK_EVERY_SKILL));
	map.things.push_back(Thing(72, 128, 0, THING_TAPPER, YELK_EVERY_SKILL));
	map.things.push_back(Thing(200, 128, 0, THING_MENDKIT, YELK_EVERY_SKILL));
	map.things.push_back(Thing(260, 128, 0, THING_PELLETS, YELK_EVERY_SKILL));
	map.things.push_back(Thing(320, 128, 0, THING_PLATING, YELK_EVERY_SKILL));
	map.things.push_back(Thing(300, 128, 180, THING_LUNGER, YELK_EVERY_SKILL));
	map.things.push_back(Thing(480, 128, 180, THING_LOBBER, YELK_EVERY_SKILL));
	map.things.push_back(Thing(544, -128, 0, THING_SQUARE_KEY, YELK_EVERY_SKILL));
	for (auto [x, y] : {std::pair<int16_t, int16_t>{64, 96}, {480, 200}, {640, 64}, {520, -160}})
		map.things.push_back(Thing(x, y, 0, DEATHMATCH_START, YELK_EVERY_SKILL));
	return map;
}
