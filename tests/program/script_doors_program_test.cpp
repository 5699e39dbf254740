// The map scripts of the test game in the real program: MAP07's compiled
// script and MAP08's text script each open a door and put a message on the
// screen when the player walks over a line. The player starts west of the
// line looking east at the closed door, walks over the line, stops short of
// the door and walks back to the start; the message is in the console's
// log once (the line runs its script once) and on the screen until its
// time is up; the door, closed in the first picture, shows the room beyond
// in the picture from the same place after the walk, and the player walks
// on through it. Every walk is timed in tics by the console's "wait".
//
// Screenshots, the console's log and the program's output are kept in the
// build tree (tests/screenshots/script_door_map07 and script_door_map08).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "generator/testgame.h"
#include "support/playable_window.h"
#include "support/shot_compare.h"

namespace
{

using Clock = std::chrono::steady_clock;

// What the generator draws: where the player starts, the line that starts
// the script, and the door sector's box, read from the map itself.
struct ScriptDoorLayout
{
	double StartX = 0, StartY = 0, StartAngle = 0;
	double LineX = 0;
	double DoorWest = 0, DoorEast = 0, DoorSouth = 0, DoorNorth = 0;
};

ScriptDoorLayout LayoutOf(const MapDesc &map)
{
	ScriptDoorLayout layout;
	layout.StartX = map.things.at(0).x;
	layout.StartY = map.things.at(0).y;
	layout.StartAngle = map.things.at(0).angle;
	// The door is the one sector with a tag; the script line the one line
	// with a special.
	int door = -1;
	for (size_t i = 0; i < map.sectors.size(); i++)
		if (map.sectors[i].tag != 0)
			door = int(i);
	layout.DoorWest = layout.DoorSouth = 1e9;
	layout.DoorEast = layout.DoorNorth = -1e9;
	for (const MapLinedef &line : map.linedefs)
	{
		const MapVertex a = map.vertices[line.v1], b = map.vertices[line.v2];
		if (line.special != 0)
			layout.LineX = a.x;
		const bool ofDoor = map.sidedefs[line.front].sector == door ||
		                    (line.back != NO_SIDEDEF && map.sidedefs[line.back].sector == door);
		if (!ofDoor)
			continue;
		for (const MapVertex &v : {a, b})
		{
			layout.DoorWest = std::min(layout.DoorWest, double(v.x));
			layout.DoorEast = std::max(layout.DoorEast, double(v.x));
			layout.DoorSouth = std::min(layout.DoorSouth, double(v.y));
			layout.DoorNorth = std::max(layout.DoorNorth, double(v.y));
		}
	}
	return layout;
}

// The player's radius: how close to a wall the player stands.
constexpr double PlayerRadius = 16;
// A tic of holding the walking key carries the player this far in all,
// once friction has eaten the momentum.
constexpr double UnitsPerHeldTic = (25 / 32.) / (1 - 0.90625);
// How long the scripts keep their message up.
constexpr double MessageSeconds = 12;

// Keys bound on the command line: a short walk forward and the same walk
// back, and a long walk forward. They are pressed with the console up, so
// that the game runs while the console's "wait" counts.
constexpr int StepTics = 15, LongTics = 40;
constexpr const char *ForwardKey = "y", *BackKey = "h", *LongKey = "u";
std::vector<std::string> WalkBindings()
{
	const std::string step = std::to_string(StepTics), along = std::to_string(LongTics);
	return {"+alias stepforward \"+forward;wait " + step + ";-forward\"",
	    "+alias stepback \"+back;wait " + step + ";-back\"",
	    "+alias longwalk \"+forward;wait " + along + ";-forward\"", std::string("+bind ") + ForwardKey + " stepforward",
	    std::string("+bind ") + BackKey + " stepback", std::string("+bind ") + LongKey + " longwalk"};
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The view's part of the screen: above the status bar (32 rows of 200).
int ViewBottom(const FPlayableShot &shot)
{
	return (200 - 32) * shot.Height / 200;
}

// The part of the screen where the door stands in the view from the start:
// the middle of its width and the height of its opening around the view's
// horizon, with a margin for the few units a walk back may stop short of
// the start.
FShotBox DoorBox(const FPlayableShot &shot, const ScriptDoorLayout &layout)
{
	const double distance = layout.DoorWest - layout.StartX;
	// The view's focal length in pixels: half the width for a field of 90
	// degrees.
	const double focal = shot.Width / 2.0;
	const double halfWidth = (layout.DoorNorth - layout.DoorSouth) / 2 / (distance + UnitsPerHeldTic) * focal;
	const int centreX = shot.Width / 2, horizon = ViewBottom(shot) / 2;
	const int half = int(halfWidth * 0.6);
	// The eye is 41 units above the floor; the door's opening reaches well
	// above it, so the box keeps to a band around the horizon.
	const int below = int(30 / (distance + UnitsPerHeldTic) * focal);
	return {centreX - half, horizon - 2 * below, centreX + half, horizon + below};
}

struct ScriptDoorCase
{
	const char *Map;
	const char *Folder;
	const char *Message;
	MapDesc (*Layout)();
};

class ScriptDoorProgram : public testing::TestWithParam<ScriptDoorCase>
{
};

TEST_P(ScriptDoorProgram, CrossingTheLineOpensTheDoorAndShowsTheMessage)
{
	const ScriptDoorCase &c = GetParam();
	const ScriptDoorLayout layout = LayoutOf(c.Layout());
	ASSERT_GT(layout.LineX, layout.StartX);
	ASSERT_GT(layout.DoorWest, layout.LineX);
	ASSERT_EQ(layout.StartAngle, 0) << "the walks below go east";

	const std::string folder = PlayableArtefactFolder(c.Folder);
	const std::string log = folder + "/console.log";
	std::vector<std::string> args = {std::string("+map ") + c.Map, "+logfile " + log};
	for (const std::string &binding : WalkBindings())
		args.push_back(binding);
	FPlayableWindow window(args, folder);
	FPlayableLogKeeper keeper(window, folder, "program");
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	auto logCount = [&] { return PlayableCount(ReadFile(log), c.Message); };

	FPlayablePosition start;
	ASSERT_TRUE(window.Position(start, error)) << error;
	ASSERT_EQ(start.X, layout.StartX);
	ASSERT_EQ(start.Y, layout.StartY);
	ASSERT_EQ(start.Angle, 0);
	FPlayableShot closed;
	ASSERT_TRUE(window.Screenshot(closed, "door_closed", error, {"sleep 0.3", "key F12"})) << error;
	EXPECT_EQ(logCount(), 0u) << "the script ran before the line was crossed";

	// Over the line, short of the door.
	const auto pressed = Clock::now();
	ASSERT_TRUE(window.Keys({std::string("key ") + ForwardKey, "sleep 2"}, error)) << error;
	FPlayablePosition over;
	ASSERT_TRUE(window.Position(over, error)) << error;
	EXPECT_GT(over.X, layout.LineX) << "the walk crossed the line";
	EXPECT_LT(over.X, layout.DoorWest - PlayerRadius) << "the walk stopped short of the door";
	EXPECT_EQ(over.Y, start.Y);
	// The script's message, in the log between its bars.
	const auto logWait = Clock::now() + std::chrono::seconds(10);
	while (logCount() == 0 && Clock::now() < logWait)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const auto shown = Clock::now();
	ASSERT_EQ(logCount(), 1u) << "the message in the console's log:\n" << ReadFile(log);

	// Back at the start, over the line again: the line ran its script once.
	ASSERT_TRUE(window.Keys({std::string("key ") + BackKey, "sleep 2"}, error)) << error;
	FPlayablePosition back;
	ASSERT_TRUE(window.Position(back, error)) << error;
	EXPECT_LT(back.X, layout.LineX) << "the walk back crossed the line again";
	EXPECT_NEAR(back.X, start.X, 2 * UnitsPerHeldTic) << "as far back as forward, give or take a tic's walk";
	FPlayableShot withMessage;
	ASSERT_TRUE(window.Screenshot(withMessage, "door_open_message", error, {"sleep 0.3", "key F12"})) << error;
	// The message came after the key and stays its time.
	const double messageAge = std::chrono::duration<double>(Clock::now() - pressed).count();
	ASSERT_LT(messageAge, MessageSeconds - 2) << "the machine was too slow to see the message while it was up";

	// Once the message's time is up (it came before it was seen in the
	// log), the same view without it.
	const double rest = MessageSeconds + 2 - std::chrono::duration<double>(Clock::now() - shown).count();
	std::this_thread::sleep_for(std::chrono::duration<double>(std::max(rest, 0.0)));
	FPlayableShot open;
	ASSERT_TRUE(window.Screenshot(open, "door_open", error, {"sleep 0.3", "key F12"})) << error;
	EXPECT_EQ(logCount(), 1u) << "crossing back ran the script again:\n" << ReadFile(log);

	// Below the notify lines, which show what the position key printed, the
	// message is all that changed between the last two pictures: a line of
	// text across the middle of the view's upper half.
	const FShotBox view = {0, open.Height / 8, open.Width, ViewBottom(open)};
	const FShotDifference message = ShotDifference(withMessage, open, view);
	EXPECT_GT(message.Count, 20) << "no message on the screen" << InShot(withMessage) << InShot(open);
	EXPECT_NEAR(message.CentreX, open.Width / 2.0, open.Width / 8.0) << InShot(withMessage);
	EXPECT_GT(message.CentreY, view.Bottom / 4.0) << InShot(withMessage);
	EXPECT_LT(message.CentreY, view.Bottom / 2.0) << InShot(withMessage);
	EXPECT_LT(message.Bounds.Bottom - message.Bounds.Top, open.Height / 10) << "one line of text" << InShot(withMessage);

	// Where the closed door stood, the room beyond shows.
	const FShotBox door = DoorBox(open, layout);
	const long doorPixels = long(door.Right - door.Left) * (door.Bottom - door.Top);
	ASSERT_GT(doorPixels, 1000) << "the door is a good part of the view";
	const long doorChanged = ShotDifference(closed, open, door).Count;
	EXPECT_GT(doorChanged, doorPixels / 2) << "the door did not open" << InShot(closed) << InShot(open);
	printf("%s: the message %ld pixels, the door's box %ld of %ld pixels changed\n", c.Map, message.Count,
	    doorChanged, doorPixels);

	// And the player walks through it into the room beyond.
	ASSERT_TRUE(window.Keys({std::string("key ") + LongKey, "sleep 3"}, error)) << error;
	FPlayablePosition through;
	ASSERT_TRUE(window.Position(through, error)) << error;
	EXPECT_GT(through.X, layout.DoorEast + PlayerRadius) << "the player went through the door";
	FPlayableShot beyond;
	ASSERT_TRUE(window.Screenshot(beyond, "room_beyond", error, {"sleep 0.3", "key F12"})) << error;

	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult end;
	EXPECT_TRUE(window.WaitForEnd(20, end)) << end.out;
	EXPECT_EQ(end.exitcode, 0) << end.out << end.err;
	EXPECT_EQ(end.err.find("runtime error"), std::string::npos) << end.err;
	EXPECT_EQ(end.err.find("AddressSanitizer"), std::string::npos) << end.err;
}

INSTANTIATE_TEST_SUITE_P(TestGame, ScriptDoorProgram,
    testing::Values(ScriptDoorCase{"MAP07", "script_door_map07", "Compiled script 1 opened door 1",
                        &TestGameCompiledScriptMap},
        ScriptDoorCase{"MAP08", "script_door_map08", "Text script 1 opened door 1", &TestGameTextScriptMap}),
    [](const testing::TestParamInfo<ScriptDoorCase> &info) { return std::string(info.param.Map); });

} // namespace
