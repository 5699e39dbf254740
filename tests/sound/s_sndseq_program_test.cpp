// A door's sound sequence in the real program on the test game, heard
// through SDL's disk audio driver. A mod gives the game an SNDSEQ whose door
// sequence plays the game's hum while a door moves and its drip when it
// stops; the map's music is turned down. On MAP02 the player is put before the door's west face and stands
// there quietly for three seconds; "+use" then opens the door. The recording
// is silent until then and loud after; the same run without the use stays
// silent all along.

#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

constexpr const char *DoorSequences = ":DoorNormal\n"
                                      "\tdoor 0\n"
                                      "\tplayuntildone world/hum\n"
                                      "\tstopsound world/drip\n"
                                      "end\n";

// A sample louder than this is heard; the hum and the drip are square waves
// far above it, and a quiet level writes zeros.
constexpr int Audible = 1000;

struct FDoorHeard
{
	ProgramResult Result;
	std::string Said;
	size_t Samples = 0;
	size_t FirstLoud = SIZE_MAX; // index of the first audible sample
	int Peak = 0;
};

FDoorHeard RunDoor(const ProgramSandbox &sandbox, const std::string &mod, const std::string &name, bool use)
{
	FDoorHeard heard;
	const std::string audio = sandbox.WorkDir() + "/audio-" + name + ".raw";
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"},
	    {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}};
	// The west face is at x 576, the door's opening from y 96 to 160; the
	// player faces east from the start.
	std::string commands = "+wait 20;warp 548 128;wait 105;";
	if (use)
		commands += "+use;wait 4;-use;";
	commands += "wait 35;quit";
	heard.Result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "+snd_musicvolume 0", "-warp", "2", commands}, env);
	heard.Said = heard.Result.out + heard.Result.err;
	std::ifstream in(audio, std::ios::binary);
	const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	heard.Samples = raw.size() / 2;
	for (size_t i = 0; i < heard.Samples; i++)
	{
		int16_t v;
		memcpy(&v, raw.data() + i * 2, 2);
		const int level = std::abs(int(v));
		heard.Peak = std::max(heard.Peak, level);
		if (level > Audible && heard.FirstLoud == SIZE_MAX)
			heard.FirstLoud = i;
	}
	return heard;
}

void ExpectCleanRun(const FDoorHeard &heard)
{
	EXPECT_EQ(heard.Result.termsignal, 0) << heard.Said;
	EXPECT_EQ(heard.Result.exitcode, 0) << heard.Said;
	EXPECT_EQ(heard.Said.find("AddressSanitizer"), std::string::npos) << heard.Said;
	EXPECT_EQ(heard.Said.find("runtime error"), std::string::npos) << heard.Said;
	EXPECT_EQ(heard.Said.find("Unknown sound sequence"), std::string::npos) << heard.Said;
	EXPECT_GT(heard.Samples, 0u) << heard.Said;
}

TEST(SoundSequenceProgram, TheTestGamesDoorIsHeardOnlyOnceItMoves)
{
	TempDir dir;
	WadBuilder wad;
	wad.Lump("SNDSEQ", TextBytes(DoorSequences));
	const std::string mod = dir.File("doorsound.wad");
	WriteBytes(mod, wad.Build());
	ProgramSandbox sandbox;

	const FDoorHeard door = RunDoor(sandbox, mod, "door", true);
	ExpectCleanRun(door);
	ASSERT_GT(door.Peak, Audible) << door.Said;
	// Three of the level's last four seconds pass before the use: the
	// recording stays silent at least through the first half.
	EXPECT_GT(double(door.FirstLoud), double(door.Samples) * 0.5)
	    << door.FirstLoud << " of " << door.Samples << " samples\n"
	    << door.Said;

	const FDoorHeard still = RunDoor(sandbox, mod, "still", false);
	ExpectCleanRun(still);
	EXPECT_LT(still.Peak, 100) << still.Said;
}

} // namespace
