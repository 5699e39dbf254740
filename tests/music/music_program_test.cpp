// A mod's music in the real program on the test game: the mod gives MAP01 a
// song of its own, the program writes what it plays through SDL's "disk"
// audio driver into a file, and the file is read back. A song the format
// detection can play is heard; a damaged one is refused with the music
// system's message, the level stays silent and the program ends cleanly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/audio_measures.h"
#include "support/basegame_builder.h"
#include "support/module_builder.h"
#include "support/program_runner.h"
#include "support/testgame_mod_run.h"
#include "support/vgm_builder.h"

namespace
{

// A plain mono 16-bit WAV file of the samples.
FBytes MusicProgramWave(const std::vector<unsigned char> &samples, uint32_t rate)
{
	FBytes out;
	const auto text = [&out](const char *s) { out.insert(out.end(), s, s + 4); };
	const auto u32 = [&out](uint32_t v) {
		for (int i = 0; i < 4; i++)
			out.push_back(uint8_t(v >> (8 * i)));
	};
	const auto u16 = [&out](uint16_t v) {
		out.push_back(uint8_t(v));
		out.push_back(uint8_t(v >> 8));
	};
	text("RIFF");
	u32(uint32_t(36 + samples.size()));
	text("WAVE");
	text("fmt ");
	u32(16);
	u16(1); // PCM
	u16(1); // mono
	u32(rate);
	u32(rate * 2);
	u16(2);
	u16(16);
	text("data");
	u32(uint32_t(samples.size()));
	out.insert(out.end(), samples.begin(), samples.end());
	return out;
}

// The 16-bit samples SDL's disk driver wrote, as the mixer opens the device
// (signed 16-bit in the machine's order).
std::vector<int16_t> MusicProgramOutput(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16_t> samples(raw.size() / 2);
	if (!samples.empty())
		memcpy(samples.data(), raw.data(), samples.size() * 2);
	return samples;
}

struct MusicProgramCase
{
	const char *name;
	FBytes song;
	bool audible;
	// What the program must have said, or null.
	const char *message;
};

TEST(MusicProgram, AModsSongForTheFirstMapIsHeardOrRefused)
{
	const MusicProgramCase cases[] = {
	    {"a tracker module", FProTrackerModule().Build(), true, nullptr},
	    {"a wave file streamed", MusicProgramWave(AudioMeasures::Sine16(440, 22050, 22050 * 3, 0.5), 22050), true,
	        nullptr},
	    {"a damaged game-console song", [] {
		     FVgmFile vgm;
		     vgm.Damaged = true;
		     return vgm.Build();
	     }(),
	        false, "Failed loading song: "},
	};
	for (const MusicProgramCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		ProgramSandbox sandbox;
		const std::string mod = sandbox.WorkDir() + "/song.wad";
		WriteBytes(mod, WadBuilder()
		                    .Lump("MAPINFO", TextBytes("map MAP01 \"Music Room\"\n{\n\tmusic = \"MODTUNE\"\n}\n"))
		                    .Lump("MODTUNE", c.song)
		                    .Build());
		const std::string audio = sandbox.WorkDir() + "/audio.raw";
		// Sound effects are turned down, so only the music is heard.
		const ModRun run = RunTestGameWithMod(sandbox, mod,
		    {"+snd_sfxvolume 0", "-warp", "1", "+wait 70;echo musicmark;changemus;quit"},
		    {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}});
		EXPECT_TRUE(EndedCleanly(run));
		const std::string &said = run.Said;
		// The level chose the mod's song, playable or not.
		const size_t mark = said.find("musicmark\n");
		ASSERT_NE(mark, std::string::npos) << said;
		EXPECT_EQ(said.compare(mark + 10, 26, "currently playing MODTUNE\n"), 0) << said;
		if (c.message != nullptr)
			EXPECT_NE(said.find(c.message), std::string::npos) << said;
		else
			EXPECT_EQ(said.find("Failed loading song"), std::string::npos) << said;

		const std::vector<int16_t> samples = MusicProgramOutput(audio);
		// More than a second of output at any of the mixer's rates.
		ASSERT_GT(samples.size(), 2u * 22050) << said;
		int peak = 0;
		double energy = 0;
		for (int16_t s : samples)
		{
			peak = std::max(peak, std::abs(int(s)));
			energy += double(s) * s;
		}
		const double rms = std::sqrt(energy / double(samples.size()));
		SCOPED_TRACE("peak " + std::to_string(peak) + ", RMS " + std::to_string(rms));
		if (c.audible)
		{
			EXPECT_GT(peak, 1000) << said;
			EXPECT_GT(rms, 100) << said;
		}
		else
		{
			EXPECT_LT(peak, 16) << said;
		}
	}
}

} // namespace
