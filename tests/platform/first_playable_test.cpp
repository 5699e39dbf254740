// The first playable: the real program on the test game in a window of a
// private X server, played as a person plays it. It starts into the first
// map (by -warp and by the map command) and draws what the room's geometry
// implies; the walking keys move the player by what the player class's
// speed and the tic rate give, walls stop it, the turning keys turn it; the
// node-built map and its text twin draw the same picture; the steps raise
// the player and walking off them lowers it; "quit" and the window's close
// button end the program cleanly with its configuration written.
//
// Screenshots are taken by the engine's own screenshot key and kept in the
// build tree (tests/screenshots/first_playable_*).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "generator/testgame.h"
#include "support/playable_window.h"

namespace
{

// The engine's player class (engine-data's test player): eye height above
// the floor and radius.
constexpr double PlayerViewHeight = 41;
constexpr double PlayerRadius = 16;

// What holding the walking key gives: each tic's thrust (the walking
// forward move of 25, scaled by the class's Speed and ForwardMove of 1, times
// the ground's move factor of 1/32), and the ground's friction that every
// tic keeps of the momentum. A tic's thrust carries the player thrust /
// (1 - friction) units in all before friction has eaten it.
constexpr double WalkThrust = 25 / 32.;
constexpr double GroundFriction = 0.90625;
constexpr double UnitsPerHeldTic = WalkThrust / (1 - GroundFriction);
constexpr double TicRate = 35;

// The marks every test-game image carries (the generator's marked
// picture): an arrow pointing up, centred a third of the way across, over
// the middle 24 rows of a 128-row wall texture: a head of 12 rows widening
// downwards, then a shaft three texels wide.
constexpr int MarkCentreU = 64 / 3;
constexpr int MarkHeadTop = 52, MarkShaftTop = 64, MarkBottom = 76;

// The view of a 4:3 window as the renderer projects it: the 90-degree field
// of view spans the width, so the focal length is half the width; heights
// are stretched by the engine's aspect rule for 4:3 screens, 1.2 (a 320 x
// 200 picture shown at 4:3); the horizon is the middle row at zero pitch.
struct FirstPlayableView
{
	double CenterX, CenterY, FocalX, FocalY;

	FirstPlayableView(int width, int height)
	    : CenterX(width / 2.), CenterY(height / 2.), FocalX(width / 2.), FocalY(width / 2. * 1.2)
	{
	}
	// The row of a point dz above the eye at depth ahead.
	double Row(double dz, double depth) const { return CenterY - dz * FocalY / depth; }
	// The column of a point lateral units right of the view's axis.
	double Column(double lateral, double depth) const { return CenterX + lateral * FocalX / depth; }
};

// The rows above the engine's default status bar, 32 rows of a 200-row
// screen scaled to the screen (which is not taller than wide): the view.
int ViewRows(int screenHeight)
{
	return (200 - 32) * screenHeight / 200;
}

// The test game's palette is sixteen ramps of sixteen shades, and its
// colour maps darken within a ramp, so an index names its image's ramp.
int RampOf(uint8_t index)
{
	return index >> 4;
}

struct Box
{
	int x0, y0, x1, y1; // inclusive

	Box Clipped(const FPlayableShot &shot) const
	{
		return {std::max(x0, 0), std::max(y0, 0), std::min(x1, shot.Width - 1), std::min(y1, shot.Height - 1)};
	}
};

// The share of the box's pixels drawn from the ramp; 0 for an empty box.
double RampShare(const FPlayableShot &shot, Box box, int ramp)
{
	box = box.Clipped(shot);
	long hits = 0, all = 0;
	for (int y = box.y0; y <= box.y1; y++)
		for (int x = box.x0; x <= box.x1; x++, all++)
			hits += RampOf(shot.At(x, y)) == ramp;
	return all == 0 ? 0 : double(hits) / double(all);
}

int RampCount(const FPlayableShot &shot, int y, int x0, int x1, int ramp)
{
	int hits = 0;
	if (y < 0 || y >= shot.Height)
		return 0;
	for (int x = std::max(x0, 0); x <= std::min(x1, shot.Width - 1); x++)
		hits += RampOf(shot.At(x, y)) == ramp;
	return hits;
}

std::string Where(const FPlayableShot &shot)
{
	return " (in " + shot.Path + ")";
}

// The room of the first map: its walls, floor and ceiling, from the map the
// test game is generated from.
struct FirstRoom
{
	double West, East, South, North, Floor, Ceiling;
};

FirstRoom FirstRoomOfTestGame()
{
	const MapDesc map = TestGameRoomMap();
	FirstRoom room = {1e9, -1e9, 1e9, -1e9, double(map.sectors[0].floor), double(map.sectors[0].ceiling)};
	for (const MapVertex &v : map.vertices)
	{
		room.West = std::min(room.West, double(v.x));
		room.East = std::max(room.East, double(v.x));
		room.South = std::min(room.South, double(v.y));
		room.North = std::max(room.North, double(v.y));
	}
	return room;
}

// Checks a picture of the first room, the player at pos looking north
// (straight at the north wall), against what the geometry implies: the sky
// above the wall's top (the ceiling is the sky), the wall's stone, the
// arrow of the wall texture nearest the middle pointing up at its height,
// and the floor's grey below the wall's foot. Returns the wall's foot row.
double CheckNorthView(const FPlayableShot &shot, const FPlayablePosition &pos)
{
	const FirstRoom room = FirstRoomOfTestGame();
	const int rows = ViewRows(shot.Height);
	const FirstPlayableView view(shot.Width, rows);
	const double eye = pos.Z + PlayerViewHeight;
	const double depth = room.North - pos.Y;
	const double top = view.Row(room.Ceiling - eye, depth);
	const double foot = view.Row(room.Floor - eye, depth);
	const int left = shot.Width / 4, right = shot.Width * 3 / 4;
	constexpr int margin = 6;

	if (top > 2 * margin)
		EXPECT_GT(RampShare(shot, {left, 0, right, int(top) - margin}, RAMP_SKY), 0.9)
		    << "the sky above the wall's top at row " << top << Where(shot);
	else
		EXPECT_LT(RampShare(shot, {left, 0, right, rows - 1}, RAMP_SKY), 0.01)
		    << "the wall's top is above the window: no sky in the middle" << Where(shot);
	EXPECT_GT(RampShare(shot, {left, int(top) + margin, right, int(foot) - margin}, RAMP_STONE), 0.6)
	    << "the wall's stone between rows " << top << " and " << foot << Where(shot);
	EXPECT_GT(RampShare(shot, {left, int(foot) + margin, right, rows - 1}, RAMP_GREY), 0.6)
	    << "the floor's grey below row " << foot << Where(shot);

	// The wall's texture starts at its west end and its top at the
	// ceiling; the arrow whose shaft is nearest the middle column.
	const double shaftX = std::round((pos.X - room.West - MarkCentreU) / 64) * 64 + room.West + MarkCentreU + 0.5;
	const double shaftColumn = view.Column(shaftX - pos.X, depth);
	const double shaftTop = view.Row(room.Ceiling - MarkShaftTop - eye, depth);
	const double shaftBottom = view.Row(room.Ceiling - MarkBottom - eye, depth);
	const double texel = view.FocalX / depth;
	EXPECT_GT(RampShare(shot,
	              {int(shaftColumn - texel) + 1, int(shaftTop) + margin, int(shaftColumn + texel) - 1,
	                  int(shaftBottom) - margin},
	              RAMP_YELLOW),
	    0.8)
	    << "the arrow's shaft at column " << shaftColumn << ", rows " << shaftTop << " to " << shaftBottom
	    << Where(shot);
	// Pointing up: its head, above the shaft, is far wider than the shaft.
	const int headBase = int(view.Row(room.Ceiling - (MarkShaftTop - 1.5) - eye, depth));
	const int shaftRow = int((shaftTop + shaftBottom) / 2);
	const int span = int(8 * texel);
	const int headWidth = RampCount(shot, headBase, int(shaftColumn) - span, int(shaftColumn) + span, RAMP_YELLOW);
	const int shaftWidth = RampCount(shot, shaftRow, int(shaftColumn) - span, int(shaftColumn) + span, RAMP_YELLOW);
	EXPECT_GT(headWidth, 2 * shaftWidth) << "rows " << headBase << " and " << shaftRow << Where(shot);
	EXPECT_GT(shaftWidth, 0) << Where(shot);
	// And not mirrored: the same place in the texture's mirror image, two
	// thirds of the way across, holds no arrow.
	const double mirroredColumn = view.Column(shaftX + (64 - 2 * MarkCentreU - 1) - pos.X, depth);
	EXPECT_LT(RampShare(shot,
	              {int(mirroredColumn - texel) + 1, int(shaftTop) + margin, int(mirroredColumn + texel) - 1,
	                  int(shaftBottom) - margin},
	              RAMP_YELLOW),
	    0.2)
	    << Where(shot);
	return foot;
}

// The row where the middle column turns from the wall's stone to the
// floor's grey, searched upwards from the view's bottom.
int WallFootRow(const FPlayableShot &shot)
{
	const int x = shot.Width / 2 + 3;
	for (int y = ViewRows(shot.Height) - 1; y > 0; y--)
		if (RampOf(shot.At(x, y)) == RAMP_STONE)
			return y + 1;
	return 0;
}

// Walking into a wall stops the player's body at it, never past it: the
// last step that fits ends within one tic's walk of the wall. side is +1
// when the free side is above limit, -1 when below.
void ExpectStoppedAt(double coordinate, double limit, int side, const char *wall)
{
	EXPECT_GE(side * (coordinate - limit), -0.001) << "through " << wall << ": " << coordinate;
	EXPECT_LT(side * (coordinate - limit), UnitsPerHeldTic) << "short of " << wall << ": " << coordinate;
}

// Nothing the sanitizers print, and a clean end.
void ExpectCleanEnd(const FPlayableWindow &window, const ProgramResult &result, bool ended)
{
	EXPECT_TRUE(ended) << "the program did not end:\n" << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
	struct stat info;
	const std::string config = window.Sandbox().Home() + "/.config/thyrrel/thyrrel.ini";
	EXPECT_EQ(stat(config.c_str(), &info), 0) << "the configuration was not written: " << config;
}

// Holds a key for the seconds and lets the player come to rest: friction
// takes a walking player below the stopping speed in about 1.4 seconds.
std::vector<std::string> Hold(const char *key, double seconds)
{
	return {std::string("keydown ") + key, "sleep " + std::to_string(seconds), std::string("keyup ") + key,
	    "sleep 1.5"};
}

// The start of the first map, then its picture; the window's size is the
// picture's.
void CheckFirstMapStart(FPlayableWindow &window, FPlayableShot &shot, FPlayablePosition &pos)
{
	std::string error;
	ASSERT_TRUE(window.Position(pos, error)) << error;
	const MapDesc map = TestGameRoomMap();
	EXPECT_EQ(pos.X, map.things[0].x);
	EXPECT_EQ(pos.Y, map.things[0].y);
	EXPECT_EQ(pos.Angle, map.things[0].angle);
	ASSERT_EQ(pos.Angle, 90) << "the checks below look north";

	ASSERT_TRUE(window.Screenshot(shot, "map01_start", error)) << error;
	int width = 0, height = 0;
	ASSERT_TRUE(window.WindowSize(width, height, error)) << error;
	EXPECT_EQ(shot.Width, width);
	EXPECT_EQ(shot.Height, height);
	ASSERT_EQ(shot.Width * 3, shot.Height * 4) << "the view's model is that of a 4:3 window";
	CheckNorthView(shot, pos);
}

} // namespace

TEST(FirstPlayable, TheFirstMapDrawsWalksTurnsAndQuits)
{
	const std::string shots = PlayableArtefactFolder("first_playable_warp");
	FPlayableWindow window({"-warp", "1"}, shots);
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	const FirstRoom room = FirstRoomOfTestGame();

	FPlayablePosition start;
	FPlayableShot startShot;
	CheckFirstMapStart(window, startShot, start);
	if (HasFatalFailure())
		return;

	// Backwards to the south wall: the walk stops where the player's body
	// meets it, and the wall ahead, now further, is smaller, with the sky
	// above it.
	ASSERT_TRUE(window.Keys(Hold("s", 1.5), error)) << error;
	FPlayablePosition back;
	ASSERT_TRUE(window.Position(back, error)) << error;
	EXPECT_EQ(back.X, start.X);
	ExpectStoppedAt(back.Y, room.South + PlayerRadius, +1, "the south wall");
	FPlayableShot backShot;
	ASSERT_TRUE(window.Screenshot(backShot, "map01_back_at_south_wall", error)) << error;
	const double backFoot = CheckNorthView(backShot, back);
	EXPECT_LT(WallFootRow(backShot), WallFootRow(startShot)) << "the wall ahead shrinks" << Where(backShot);

	// Forwards for half a second: about what the walking speed and the tic
	// rate give, and the wall ahead grows. The lower bound is loose: on a
	// loaded machine the key's press can reach the program a few tics late,
	// while its release still comes on time.
	const double held = 0.5;
	ASSERT_TRUE(window.Keys(Hold("w", held), error)) << error;
	FPlayablePosition walked;
	ASSERT_TRUE(window.Position(walked, error)) << error;
	const double expected = held * TicRate * UnitsPerHeldTic;
	EXPECT_EQ(walked.X, back.X);
	EXPECT_GT(walked.Y - back.Y, 0.4 * expected) << "walked from " << back.Y << " to " << walked.Y;
	EXPECT_LT(walked.Y - back.Y, 1.5 * expected) << "walked from " << back.Y << " to " << walked.Y;
	FPlayableShot walkedShot;
	ASSERT_TRUE(window.Screenshot(walkedShot, "map01_walked_forward", error)) << error;
	const double walkedFoot = CheckNorthView(walkedShot, walked);
	EXPECT_GT(walkedFoot, backFoot);
	EXPECT_GT(WallFootRow(walkedShot), WallFootRow(backShot)) << "the wall ahead grows" << Where(walkedShot);
	EXPECT_NEAR(WallFootRow(walkedShot), walkedFoot, 3) << Where(walkedShot);

	// Forwards for longer than the room is deep: the north wall stops the
	// player, who never passes it.
	ASSERT_TRUE(window.Keys(Hold("w", 1.5), error)) << error;
	FPlayablePosition stopped;
	ASSERT_TRUE(window.Position(stopped, error)) << error;
	ExpectStoppedAt(stopped.Y, room.North - PlayerRadius, -1, "the north wall");

	// The turning keys: left turns anticlockwise, right clockwise, and the
	// picture turns with the view.
	ASSERT_TRUE(window.Keys(Hold("Left", 0.3), error)) << error;
	FPlayablePosition turnedLeft;
	ASSERT_TRUE(window.Position(turnedLeft, error)) << error;
	EXPECT_GT(turnedLeft.Angle, stopped.Angle + 5);
	EXPECT_LT(turnedLeft.Angle, stopped.Angle + 90);
	ASSERT_TRUE(window.Keys(Hold("Right", 0.6), error)) << error;
	FPlayablePosition turnedRight;
	ASSERT_TRUE(window.Position(turnedRight, error)) << error;
	EXPECT_LT(turnedRight.Angle, turnedLeft.Angle - 5);
	EXPECT_EQ(turnedRight.X, stopped.X);
	EXPECT_EQ(turnedRight.Y, stopped.Y);
	FPlayableShot turnedShot;
	ASSERT_TRUE(window.Screenshot(turnedShot, "map01_turned", error)) << error;
	EXPECT_NE(turnedShot.Pixels, walkedShot.Pixels);

	// The console's "quit".
	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult result;
	const bool ended = window.WaitForEnd(20, result);
	ExpectCleanEnd(window, result, ended);
}

TEST(FirstPlayable, TheMapCommandStartsTheFirstMapAndTheCloseButtonEndsIt)
{
	const std::string shots = PlayableArtefactFolder("first_playable_map");
	FPlayableWindow window({"+map MAP01"}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayablePosition start;
	FPlayableShot shot;
	CheckFirstMapStart(window, shot, start);

	std::string error;
	ASSERT_TRUE(window.RequestClose(error)) << error;
	ProgramResult result;
	const bool ended = window.WaitForEnd(20, result);
	ExpectCleanEnd(window, result, ended);
}

TEST(FirstPlayable, TheNodeBuiltMapAndItsTextTwinDrawAlikeAndItsStepsRaiseThePlayer)
{
	const std::string shots = PlayableArtefactFolder("first_playable_maps");
	std::string error;

	FPlayableShot textShot;
	{
		FPlayableWindow window({"-warp", "3"}, shots);
		ASSERT_EQ(window.StartError(), "");
		ASSERT_TRUE(window.Screenshot(textShot, "map03_start", error)) << error;
		ASSERT_TRUE(window.RequestClose(error)) << error;
		ProgramResult result;
		const bool ended = window.WaitForEnd(20, result);
		ExpectCleanEnd(window, result, ended);
	}

	FPlayableWindow window({"-warp", "2"}, shots);
	ASSERT_EQ(window.StartError(), "");
	// The shot comes before the position is asked for: the answer is printed,
	// and the game's small font draws its digits over the view.
	FPlayableShot nodeShot;
	ASSERT_TRUE(window.Screenshot(nodeShot, "map02_start", error)) << error;
	FPlayablePosition start;
	ASSERT_TRUE(window.Position(start, error)) << error;
	EXPECT_EQ(nodeShot.Pixels, textShot.Pixels) << nodeShot.Path << " and " << textShot.Path;
	EXPECT_EQ(nodeShot.File, textShot.File) << nodeShot.Path << " and " << textShot.Path;
	// A picture of the start hall, not an empty one: its floor below the
	// horizon.
	const int nodeRows = ViewRows(nodeShot.Height);
	EXPECT_GT(RampShare(nodeShot, {0, nodeRows * 4 / 5, nodeShot.Width - 1, nodeRows - 1}, RAMP_GREY), 0.6)
	    << Where(nodeShot);

	// East from the start, up the two steps onto the upper hall, until the
	// raised platform's side stops the player.
	const MapDesc map = TestGameWorldMap();
	const MapSector &upper = map.sectors[3];
	const MapSector &platform = map.sectors[4];
	ASSERT_EQ(start.Angle, 0) << "the walk below goes east";
	ASSERT_TRUE(window.Keys(Hold("w", 1.5), error)) << error;
	FPlayablePosition up;
	ASSERT_TRUE(window.Position(up, error)) << error;
	EXPECT_EQ(up.Z, upper.floor) << "the steps raised the player";
	EXPECT_GT(up.Z, start.Z);
	ASSERT_GT(platform.floor - upper.floor, 24) << "the platform is too high to step onto";
	ExpectStoppedAt(up.X, 416 - PlayerRadius, -1, "the platform's side");

	// Back down, off the steps, to the start hall's west wall.
	ASSERT_TRUE(window.Keys(Hold("s", 2.0), error)) << error;
	FPlayablePosition down;
	ASSERT_TRUE(window.Position(down, error)) << error;
	EXPECT_EQ(down.Z, start.Z) << "walking off the steps lowered the player";
	ExpectStoppedAt(down.X, PlayerRadius, +1, "the west wall");

	// From there the start hall's ceiling shows its flat's stone above the
	// far end's top and its floor's grey below the steps' foot.
	FPlayableShot hallShot;
	ASSERT_TRUE(window.Screenshot(hallShot, "map02_hall_from_west_wall", error)) << error;
	const int hallRows = ViewRows(hallShot.Height);
	const FirstPlayableView view(hallShot.Width, hallRows);
	const double eye = down.Z + PlayerViewHeight;
	const MapSector &hall = map.sectors[0];
	const double farDepth = 256 - down.X;
	const int ceilingEdge = int(view.Row(hall.ceiling - eye, farDepth));
	const int floorEdge = int(view.Row(hall.floor - eye, farDepth));
	const int left = hallShot.Width / 4, right = hallShot.Width * 3 / 4;
	EXPECT_GT(RampShare(hallShot, {left, 0, right, ceilingEdge - 6}, RAMP_STONE), 0.6)
	    << "the ceiling above row " << ceilingEdge << Where(hallShot);
	EXPECT_GT(RampShare(hallShot, {left, floorEdge + 6, right, hallRows - 1}, RAMP_GREY), 0.6)
	    << "the floor below row " << floorEdge << Where(hallShot);

	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult result;
	const bool ended = window.WaitForEnd(20, result);
	ExpectCleanEnd(window, result, ended);
}
