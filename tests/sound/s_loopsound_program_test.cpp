// The console's "loopsound" in the real program on the test game, heard
// through SDL's disk audio driver: on MAP01, with the map's music turned
// down so the room is quiet, it hangs the engine archive's speaker above the
// player, and the game's hum, one second long, plays from it again and
// again until the program ends.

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

#include "support/program_runner.h"

namespace
{

constexpr int Audible = 1000;

TEST(LoopSoundProgram, TheSpeakerHangsAboveThePlayerAndKeepsPlaying)
{
	ProgramSandbox sandbox;
	const std::string audio = sandbox.WorkDir() + "/audio-loop.raw";
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"},
	    {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}};
	const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "+snd_musicvolume 0", "-warp", "1",
	    "+wait 35;warp 96 80;wait 5;actorlist SpeakerIcon;loopsound world/hum;wait 5;actorlist SpeakerIcon;"
	    "wait 140;quit"},
	    env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("is not a sound"), std::string::npos) << said;
	// None before, then one, 32 units above the floor where the player
	// stands.
	const size_t none = said.find("0 match(s) found.");
	const size_t speaker = said.find("SpeakerIcon at (96.000000,80.000000,32.000000)\n1 match(s) found.");
	EXPECT_NE(none, std::string::npos) << said;
	EXPECT_NE(speaker, std::string::npos) << said;
	EXPECT_LT(none, speaker) << said;

	std::ifstream in(audio, std::ios::binary);
	const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const size_t samples = raw.size() / 2;
	ASSERT_GT(samples, 0u) << said;
	size_t first = SIZE_MAX, last = 0;
	for (size_t i = 0; i < samples; i++)
	{
		int16_t v;
		memcpy(&v, raw.data() + i * 2, 2);
		if (std::abs(int(v)) > Audible)
		{
			first = std::min(first, i);
			last = i;
		}
	}
	ASSERT_NE(first, SIZE_MAX) << said;
	// Quiet until the command; a single play of the hum would end in the
	// first half of the four seconds after it, the loop lasts to the end.
	EXPECT_GT(double(first), double(samples) * 0.1) << first << " of " << samples;
	EXPECT_GT(double(last), double(samples) * 0.8) << last << " of " << samples;
}

} // namespace
