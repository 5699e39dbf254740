// The maps. MAP01 is one room with its BSP written here; MAP02 is a world
// of axis-aligned cells, written without nodes; MAP03 is MAP02 as text.

#include "generator/testgame_cells.h"

using namespace testgame;

MapDesc TestGameRoomMap()
{
	MapDesc map = FirstTestMap();
	// Open to the sky, so that the first view shows walls, floor and sky.
	map.sectors[0] = Sector(0, 128, "TGFLOOR1", "TGSKYF", 192);
	for (MapSidedef &side : map.sidedefs)
		side.middle = "TGWALL1";
	map.things.clear();
	map.things.push_back(Thing(128, 128, 90, PLAYER1_START, 7));
	// The second player of a network game starts behind the first, out of
	// the first one's view and out of the way of a walk north.
	map.things.push_back(Thing(128, 64, 90, PLAYER2_START, 7));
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
	// The pad is an island in the yard: a player walks onto it over its
	// two-sided border, and each line's front faces the yard.
	cells.AddIsland(1008, 96, 1072, 160, TELEPORT_PAD, LOW_YARD);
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
	SetStartSpecial(LineAt(map, {912, 0}, {1168, 0}), SPECIAL_SCROLL_TEXTURE_LEFT, {64});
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
	TestGameFightMap().AddTo(wad, "MAP04");
}
