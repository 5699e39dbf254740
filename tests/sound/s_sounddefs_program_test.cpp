// The sound definitions in the real program on the test game: its SNDINFO
// is read at start-up over the engine archive, and the hum that MAP06
// places is heard through SDL's disk audio driver, while MAP01 stays quiet
// with its music turned down: none of the game's sounds plays by itself
// there.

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

struct FHeard
{
	ProgramResult Result;
	size_t Bytes = 0;
	int Peak = 0; // of the signed 16-bit samples written
};

FHeard RunMap(const ProgramSandbox &sandbox, const char *map, const char *commands)
{
	FHeard heard;
	const std::string audio = sandbox.WorkDir() + "/audio-" + map + ".raw";
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"},
	    {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}};
	// The music is turned down: only the sounds are listened to.
	heard.Result =
	    sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "+snd_musicvolume 0", "-warp", map, commands}, env);
	std::ifstream in(audio, std::ios::binary);
	const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	heard.Bytes = raw.size();
	for (size_t i = 0; i + 1 < raw.size(); i += 2)
	{
		int16_t v;
		memcpy(&v, raw.data() + i, 2);
		heard.Peak = std::max(heard.Peak, std::abs(int(v)));
	}
	return heard;
}

TEST(SoundDefinitionsProgram, TheTestGamesSoundsAreReadAndItsHumIsHeard)
{
	ProgramSandbox sandbox;
	const FHeard hum = RunMap(sandbox, "6", "+wait 70;soundlist;actorlist;quit");
	const std::string said = hum.Result.out + hum.Result.err;
	EXPECT_EQ(hum.Result.termsignal, 0) << said;
	EXPECT_EQ(hum.Result.exitcode, 0) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	// The definitions of the game's SNDINFO, bound to its lumps.
	EXPECT_NE(said.find(". world/hum (TGHUM)"), std::string::npos) << said;
	EXPECT_NE(said.find(". world/drip (TGDRIP)"), std::string::npos) << said;
	// The map thing became the ambient actor, which stayed (its definition
	// exists) and played.
	EXPECT_NE(said.find("TestGameHum"), std::string::npos) << said;
	EXPECT_GT(hum.Bytes, 0u) << said;
	EXPECT_GT(hum.Peak, 1000) << said;

	const FHeard quiet = RunMap(sandbox, "1", "+wait 70;quit");
	EXPECT_EQ(quiet.Result.exitcode, 0) << quiet.Result.out + quiet.Result.err;
	EXPECT_GT(quiet.Bytes, 0u);
	EXPECT_LT(quiet.Peak, 100);
}

} // namespace
