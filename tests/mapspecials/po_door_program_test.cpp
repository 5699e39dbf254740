// A polyobject door in the real program on the test game, pressed open as a
// player does it. A mod's map has two fully lit rooms joined by an open
// wall; a sliding polyobject door of the test game's door texture stands in
// the near room right in front of the player, and the far room's walls are
// red. Walking into the closed door stops at it; "+use" then "-use" from the
// console opens it, so the middle of the view turns from the door's teal to
// the far room's red, and the player walks through where it stood.
//
// Screenshots are kept in the build tree (tests/screenshots/polyobject_door).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/map_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"

namespace
{

// The player's start, facing east at the door's west face, within reach of
// use; the door's slab and where its polyobject is kept in the void before
// the level moves it to its spot.
constexpr int PoDoorPlayerX = 192, PoDoorY = 128;
constexpr int PoDoorWest = 232, PoDoorEast = 248, PoDoorHalfWidth = 32;
constexpr int PoDoorAnchorX = -128;
constexpr double PoDoorPlayerRadius = 16;

// How the middle of the view looks in a screenshot: the share of its pixels
// that are the door's teal and the far room's red.
struct PoDoorViewColours
{
	double Teal = 0, Red = 0;
};

PoDoorViewColours PoDoorMiddleOfView(const FPlayableShot &shot)
{
	// A fifth of the width across, and the rows from a little above the
	// horizon (the middle row of the view above the status bar) down to the
	// screen's middle row, where the far wall still stands; the messages at
	// the top stay outside.
	int teal = 0, red = 0, all = 0;
	for (int y = shot.Height * 3 / 10; y < shot.Height / 2; y++)
	{
		for (int x = shot.Width * 2 / 5; x < shot.Width * 3 / 5; x++)
		{
			const uint8_t *rgb = shot.Palette[shot.At(x, y)];
			const int r = rgb[0], g = rgb[1], b = rgb[2];
			teal += g > r + 40 && b > r + 40;
			red += r > g + 40 && r > b + 40;
			all++;
		}
	}
	return {double(teal) / all, double(red) / all};
}

// The mod: the map as MAP01 and the editor numbers of the polyobject
// things.
std::string WritePoDoorMod(TempDir &dir)
{
	MapDesc map;
	map.orsek = true;
	const int nearRoom = map.AddRoom(0, 0, 256, 256, 0, 128);
	const int farRoom = map.AddRoom(256, 0, 512, 256, 0, 128);
	for (MapSidedef &side : map.sidedefs)
		side.middle = side.sector == nearRoom ? "TGWALL1" : "TGEXIT";
	map.JoinRooms(nearRoom, farRoom);
	for (MapSector &sector : map.sectors)
	{
		sector.light = 255;
		sector.floortex = "TGFLOOR1";
		sector.ceilingtex = "TGCEIL1";
	}

	// The door's slab, kept around its anchor, its walls facing out (the
	// front on the right of each line's way): south (the start line), east,
	// north and west.
	const int x0 = PoDoorAnchorX - (PoDoorEast - PoDoorWest) / 2, x1 = PoDoorAnchorX + (PoDoorEast - PoDoorWest) / 2;
	const int y0 = PoDoorY - PoDoorHalfWidth, y1 = PoDoorY + PoDoorHalfWidth;
	const MapVertex corners[4] = {
		{int16_t(x0), int16_t(y0)}, {int16_t(x1), int16_t(y0)}, {int16_t(x1), int16_t(y1)}, {int16_t(x0), int16_t(y1)}};
	const uint16_t firstVertex = uint16_t(map.vertices.size());
	for (const MapVertex &corner : corners)
		map.vertices.push_back(corner);
	for (uint16_t i = 0; i < 4; i++)
	{
		MapSidedef side;
		side.sector = int16_t(nearRoom);
		side.middle = "TGDOOR";
		map.sidedefs.push_back(side);
		MapLinedef line;
		line.v1 = uint16_t(firstVertex + i);
		line.v2 = uint16_t(firstVertex + (i + 1) % 4);
		line.front = uint16_t(map.sidedefs.size() - 1);
		line.flags = 0x1; // blocking
		map.linedefs.push_back(line);
	}
	MapLinedef &start = map.linedefs[map.linedefs.size() - 4];
	start.special = 1; // the polyobject's start line, number 1
	start.args[0] = 1;
	// The west face slides the door north (byte angle 64) by 88 at 8 a tic
	// and keeps it open for 255 tics; used by a player (activation 1 in
	// bits 10 to 12), repeatably (0x200).
	MapLinedef &west = map.linedefs.back();
	west.special = 8;
	const uint8_t doorArgs[5] = {1, 64, 64, 88, 255};
	std::copy(doorArgs, doorArgs + 5, west.args);
	west.flags = uint16_t(west.flags | 0x200 | (1 << 10));

	MapThing anchor;
	anchor.x = int16_t(PoDoorAnchorX);
	anchor.y = int16_t(PoDoorY);
	anchor.angle = 1; // the polyobject's number
	anchor.type = 9300;
	MapThing spot = anchor;
	spot.x = int16_t((PoDoorWest + PoDoorEast) / 2);
	spot.type = 9301;
	MapThing player;
	player.x = int16_t(PoDoorPlayerX);
	player.y = int16_t(PoDoorY);
	player.type = 1;
	map.things = {anchor, spot, player};

	WadBuilder wad;
	wad.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9300 = \"$PolyAnchor\"\n\t9301 = \"$PolySpawn\"\n}\n"));
	map.AddTo(wad, "MAP01");
	const std::string path = dir.File("podoormod.wad");
	WriteBytes(path, wad.Build());
	return path;
}

// The key held for the seconds, in one run of the tool.
std::vector<std::string> PoDoorHold(const char *key, double seconds)
{
	return {std::string("keydown ") + key, "sleep " + std::to_string(seconds), std::string("keyup ") + key};
}

TEST(PolyobjectDoorProgram, UseOpensTheDoorInFrontAndThePlayerWalksThrough)
{
	TempDir dir;
	const std::string mod = WritePoDoorMod(dir);
	FPlayableWindow window({"-warp", "1", "-file", mod}, PlayableArtefactFolder("polyobject_door"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;

	FPlayableShot closed, open;
	ASSERT_TRUE(window.Screenshot(closed, "door_closed", error)) << error;
	const PoDoorViewColours before = PoDoorMiddleOfView(closed);
	EXPECT_GT(before.Teal, 0.5) << closed.Path;
	EXPECT_EQ(before.Red, 0) << closed.Path;

	// Walking into the closed door stops the player at its face.
	FPlayablePosition pos;
	ASSERT_TRUE(window.Keys(PoDoorHold("w", 0.6), error)) << error;
	ASSERT_TRUE(window.Position(pos, error)) << error;
	EXPECT_GT(pos.X, PoDoorPlayerX) << window.Output();
	EXPECT_LE(pos.X, PoDoorWest - PoDoorPlayerRadius + 0.01) << window.Output();

	ASSERT_TRUE(window.ConsoleCommand("+use", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("-use", error)) << error;
	ASSERT_TRUE(window.Screenshot(open, "door_open", error)) << error;
	const PoDoorViewColours after = PoDoorMiddleOfView(open);
	EXPECT_GT(after.Red, 0.5) << open.Path;
	EXPECT_EQ(after.Teal, 0) << open.Path;

	// Through the opening, past where the door's east face stood.
	ASSERT_TRUE(window.Keys(PoDoorHold("w", 0.8), error)) << error;
	ASSERT_TRUE(window.Position(pos, error)) << error;
	EXPECT_GT(pos.X, PoDoorEast + PoDoorPlayerRadius) << window.Output();
	EXPECT_NEAR(pos.Y, PoDoorY, 1) << window.Output();

	const std::string out = window.Output();
	for (const char *message : {"PO_Init:", "SpawnPolyobj:", "TranslateToStartSpot:", "runtime error"})
		EXPECT_EQ(out.find(message), std::string::npos) << message << " in " << out;
}

} // namespace
