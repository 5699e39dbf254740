// The fight of the test game's fourth map through the real program: a run
// played by the console's buttons at fixed tics, in a window of a private X
// server, reaching everything the map holds (the weapon, both monsters,
// the pickups, the locked door and its key, the secret and the exit), and
// the same run recorded as a demo and played back to the same state; and the
// second map's teleporter pad, walked onto.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "generator/testgame.h"
#include "support/fight_script.h"
#include "support/game_end_reading.h"
#include "support/playable_window.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

bool FightHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// The rows of the status bar: the bottom 32 of a 200-row screen scaled to
// the picture.
std::vector<uint8_t> StatusBarRows(const FPlayableShot &shot)
{
	const int top = shot.Height - 32 * shot.Height / 200;
	return std::vector<uint8_t>(shot.Pixels.begin() + ptrdiff_t(top) * shot.Width, shot.Pixels.end());
}

// The share of the picture's view (above the status bar) drawn from the
// ramp; the test game's ramps are sixteen shades each.
double ViewRampShare(const FPlayableShot &shot, int ramp)
{
	const int rows = shot.Height - 32 * shot.Height / 200;
	long hits = 0;
	for (int y = 0; y < rows; y++)
		for (int x = 0; x < shot.Width; x++)
			hits += shot.At(x, y) >> 4 == ramp;
	return double(hits) / (double(rows) * shot.Width);
}

// Waits for the step's mark and takes the window's screenshot by its key,
// while the player stands still after the mark.
void ShootAtStep(FPlayableWindow &window, const std::string &step, FPlayableShot &shot)
{
	ASSERT_TRUE(window.WaitForCount(step, 1, 60)) << window.Output();
	std::string error;
	ASSERT_TRUE(window.Screenshot(shot, step, error)) << error;
}

TEST(FightProgram, ThePlayerFightsThroughTheFourthMapToTheExit)
{
	TempDir dir;
	dir.Write("fight.cfg", FightScript(dir.File("fight.log")));
	FPlayableWindow window({"-rngseed", FightSeed, "-warp", "4", "+exec", dir.File("fight.cfg")}, PlayableArtefactFolder("fight"));
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot armed, fought, final;
	ShootAtStep(window, "FightStepArmed", armed);
	ShootAtStep(window, "FightStepFought", fought);
	ShootAtStep(window, "FightStepFinal", final);
	// The run takes about 16 seconds of play, longer on a loaded machine
	// with the sanitizers; the game's end after the last map ends it.
	FPlayableShot end;
	ASSERT_TRUE(PressOnToGameEnd(window, true, end, "game_end", {EGameEndPage::Closing, EGameEndPage::Title}))
	    << end.Path << "\n" << window.Output();
	const std::string out = window.Output();
	std::string error;
	ProgramResult result;
	EXPECT_TRUE(window.RequestClose(error)) << error;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;

	// The map's things are all known: its teleport destination and the
	// game's own classes come from the game's editor numbers.
	EXPECT_FALSE(FightHas(out, "Unknown type")) << out;
	EXPECT_TRUE(FightHas(FightSection(out, "map04 - The Fight"), "You got the tapper!")) << out;
	// Both monsters died to the weapon.
	const std::string fight = FightSection(out, "FightStepFought");
	EXPECT_TRUE(FightHas(fight, "Level MAP04 - Kills: 2/2 - Secrets: 0/1")) << out;
	// The fight cost health, so the mending kit is taken; the pellets and
	// the plating lie on the way to the locked door.
	for (const char *line : {"Picked up a mending kit.", "Picked up some pellets.", "Picked up the plating."})
		EXPECT_TRUE(FightHas(fight, line)) << line << "\n" << out;
	// The key is taken after the door refused, the secret is found, and the
	// exit ends the game.
	EXPECT_TRUE(FightHas(FightSection(out, "FightStepRefused"), "Picked up the square key.")) << out;
	const std::string last = FightSection(out, "FightStepFinal");
	EXPECT_TRUE(FightHas(last, "Level MAP04 - Kills: 2/2 - Secrets: 1/1")) << out;

	// Centre messages go to the log: the lock's refusal before the key,
	// and the secret.
	const std::string log = dir.Read("fight.log");
	const size_t refused = log.find("You need the square key to open this door.");
	const size_t key = log.find("Picked up the square key.");
	EXPECT_NE(refused, std::string::npos) << log;
	EXPECT_NE(key, std::string::npos) << log;
	EXPECT_LT(refused, key) << log;
	EXPECT_TRUE(FightHas(log, "You have found a secret!")) << log;

	// The status bar's numbers (health, ammunition, armour) change between
	// the steps, and the walking monster, orange, lies dead in view after
	// the fight where the closed door hid it before.
	EXPECT_NE(StatusBarRows(armed), StatusBarRows(fought)) << armed.Path << " " << fought.Path;
	EXPECT_NE(StatusBarRows(fought), StatusBarRows(final)) << fought.Path << " " << final.Path;
	EXPECT_EQ(ViewRampShare(armed, RAMP_ORANGE), 0) << armed.Path;
	EXPECT_GT(ViewRampShare(fought, RAMP_ORANGE), 0.001) << fought.Path;
}

// What a run printed at its last step: the level's counts and the items
// still lying about.
std::string FinalState(const std::string &out)
{
	const std::string section = FightSection(out, "FightStepFinal");
	const size_t end = section.find("match(s) found.");
	return end == std::string::npos ? section : section.substr(0, end);
}

// Runs the program in a window with the arguments and the fight's lines,
// takes the screenshot at the last step and waits for the end of the game
// after the exit; gives what it printed.
std::string FightRun(const std::vector<std::string> &args, const std::string &name, FPlayableShot &final)
{
	TempDir dir;
	dir.Write("fight.cfg", FightScript(dir.File("fight.log")));
	std::vector<std::string> all = args;
	all.insert(all.end(), {"+exec", dir.File("fight.cfg")});
	FPlayableWindow window(all, PlayableArtefactFolder(name));
	EXPECT_EQ(window.StartError(), "");
	if (!window.StartError().empty())
		return "";
	ShootAtStep(window, "FightStepFinal", final);
	// The level-end screen goes on to the closing page at presses of the use
	// key. Waiting commands are the level's and stand still there, so the
	// presses come from the keyboard; a demo's playback brings its own.
	const bool playback = std::find(args.begin(), args.end(), "-playdemo") != args.end();
	FPlayableShot end;
	EXPECT_TRUE(PressOnToGameEnd(window, !playback, end, "game_end", {EGameEndPage::Closing, EGameEndPage::Title}))
	    << end.Path << "\n" << window.Output();
	std::string error;
	ProgramResult result;
	EXPECT_TRUE(window.RequestClose(error)) << error;
	EXPECT_TRUE(window.WaitForEnd(30, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	return result.out;
}

TEST(FightProgram, ARecordedFightPlaysBackToTheSameState)
{
	TempDir dir;
	const std::string demo = dir.File("fight");
	FPlayableShot recordedShot, playedShot;
	const std::string recorded = FightRun({"-rngseed", FightSeed, "-record", demo, "-warp", "4"}, "fight_recorded", recordedShot);
	EXPECT_TRUE(FightHas(recorded, "Demo " + demo + ".lmp recorded\n")) << recorded;
	ASSERT_TRUE(dir.Exists("fight.lmp"));
	const std::string played = FightRun({"-playdemo", demo}, "fight_played", playedShot);
	EXPECT_TRUE(FightHas(played, "Playing demo " + demo + "\n")) << played;
	EXPECT_FALSE(FightHas(played, "Demo is mangled")) << played;

	// The kills, the secrets and the items left are the same, and the
	// recorded run reached them; so are the health, armour and ammunition
	// on the status bar.
	const std::string state = FinalState(recorded);
	EXPECT_TRUE(FightHas(state, "Kills: 2/2 - Secrets: 1/1")) << recorded;
	EXPECT_EQ(FinalState(played), state) << played;
	EXPECT_EQ(StatusBarRows(playedShot), StatusBarRows(recordedShot)) << recordedShot.Path << " " << playedShot.Path;
}

// Where the program said the player stood: the numbers of each
// "currentpos" line, in order.
struct PrintedPosition
{
	double x, y;
	int sector;
};

std::vector<PrintedPosition> PrintedPositions(const std::string &out)
{
	std::vector<PrintedPosition> found;
	const std::regex line(R"(Current player position: \(([-0-9.]+),([-0-9.]+),[^\n]*sector:([0-9]+))");
	for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
		found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stoi((*it)[3])});
	return found;
}

// The world map's teleporter pad, in the binary map and in its text twin:
// a player put down in the low yard west of the pad walks east onto it and
// comes out at the destination thing in the start hall, which the game's
// own editor numbers name; the map loads with every thing known.
TEST(FightProgram, TheWorldMapsPadCarriesAWalkingPlayerToItsDestination)
{
	for (const char *map : {"2", "3"})
	{
		SCOPED_TRACE(map);
		TempDir dir;
		dir.Write("pad.cfg", "wait 35\nwarp 960 128\nwait 35\ncurrentpos\n"
		                     "+forward\nwait 30\n-forward\nwait 10\ncurrentpos\nquit\n");
		ProgramSandbox sandbox;
		const ProgramResult result = sandbox.Run({"-warp", map, "+exec", dir.File("pad.cfg")},
		    {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
		EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
		EXPECT_TRUE(FightHas(result.out, "Twelve Sectors")) << result.out;
		EXPECT_FALSE(FightHas(result.out, "Unknown type")) << result.out;
		EXPECT_FALSE(FightHas(result.out, "has no frames")) << result.out;
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;

		const std::vector<PrintedPosition> at = PrintedPositions(result.out);
		ASSERT_EQ(at.size(), 2u) << result.out;
		// In the low yard (sector 10), west of the pad, facing it.
		EXPECT_EQ(at[0].x, 960) << result.out;
		EXPECT_EQ(at[0].y, 128) << result.out;
		EXPECT_EQ(at[0].sector, 10) << result.out;
		// Out at the destination (64, 200) in the start hall (sector 0),
		// a few steps on to the east along its angle.
		EXPECT_EQ(at[1].sector, 0) << result.out;
		EXPECT_EQ(at[1].y, 200) << result.out;
		EXPECT_GE(at[1].x, 64) << result.out;
		EXPECT_LT(at[1].x, 256) << result.out;
	}
}

} // namespace
