// Sound and music of the test game heard through the real program: SDL's
// "disk" audio driver writes what the mixer plays into a file, which each
// case reads back. The title loop's tune is heard, and gone with the music
// turned down; a picked-up weapon, an opening door and a shot each add
// their sound to a quiet level, and none is heard with the effects turned
// down; the first map's tune gives way to another when the second map
// starts. Every run keeps its audio file and its output in the test's
// artefact folder for a person to listen to.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/playable_window.h"
#include "support/program_runner.h"

namespace
{

// The mixer opens the device as signed 16-bit stereo at this rate unless
// told otherwise, and the runs say so explicitly.
constexpr int SoundRate = 48000;

struct FAudioRun
{
	ProgramResult Result;
	std::string Said;
	// Both channels averaged, scaled to -1..1.
	std::vector<float> Mono;
};

std::vector<std::string> HeardArguments(const std::vector<std::string> &args)
{
	std::vector<std::string> all = {"-iwad", ProgramSandbox::TestGamePath(), "-rngseed", "7",
	    "+snd_samplerate " + std::to_string(SoundRate)};
	all.insert(all.end(), args.begin(), args.end());
	return all;
}

std::map<std::string, std::string> HeardEnvironment(const std::string &audio)
{
	return {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "disk"},
	    {"SDL_DISKAUDIOFILE", audio}};
}

// What the run printed goes to name.log in the folder; the audio file,
// name.raw, is read back.
void ReadHeard(const std::string &folder, const std::string &name, FAudioRun &run)
{
	run.Said = run.Result.out + run.Result.err;
	std::ofstream(folder + "/" + name + ".log") << run.Said;
	std::ifstream in(folder + "/" + name + ".raw", std::ios::binary);
	const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	run.Mono.resize(raw.size() / 4);
	for (size_t i = 0; i < run.Mono.size(); i++)
	{
		int16_t frame[2];
		memcpy(frame, raw.data() + i * 4, 4);
		run.Mono[i] = float((int(frame[0]) + int(frame[1])) / 65536.0);
	}
}

// Runs the program on the test game with these arguments (after a fixed
// random seed and the rate) to its end.
FAudioRun RunHeard(const std::string &folder, const std::string &name, const std::vector<std::string> &args)
{
	ProgramSandbox sandbox;
	FAudioRun run;
	run.Result = sandbox.Run(HeardArguments(args), HeardEnvironment(folder + "/" + name + ".raw"));
	ReadHeard(folder, name, run);
	return run;
}

// Starts the program the same way where the console's waiting commands
// cannot end it (at the title, or past a level change, which ends every
// waiting command): once it has printed the text, it plays on for the
// seconds and is then asked to end, as a window's owner would.
FAudioRun RunHeardUntil(const std::string &folder, const std::string &name, const std::vector<std::string> &args,
    const std::string &text, double seconds)
{
	ProgramSandbox sandbox;
	FAudioRun run;
	std::unique_ptr<RunningProgram> program =
	    sandbox.Start(HeardArguments(args), HeardEnvironment(folder + "/" + name + ".raw"));
	const auto start = std::chrono::steady_clock::now();
	while (program->OutputSoFar().find(text) == std::string::npos && program->Running()
	    && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	if (program->OutputSoFar().find(text) != std::string::npos)
		std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
	run.Result = program->Stop(SIGTERM);
	ReadHeard(folder, name, run);
	if (run.Said.find(text) == std::string::npos)
		run.Said += "\n[the test: \"" + text + "\" never came]\n";
	return run;
}

// The first frame louder than the level, or the size when none is.
size_t FirstLoud(const std::vector<float> &samples, float level)
{
	for (size_t i = 0; i < samples.size(); i++)
		if (std::fabs(samples[i]) > level)
			return i;
	return samples.size();
}

::testing::AssertionResult EndedCleanly(const FAudioRun &run)
{
	if (run.Result.termsignal != 0 || run.Result.exitcode != 0 || run.Said.find("AddressSanitizer") != std::string::npos
	    || run.Said.find("runtime error") != std::string::npos)
		return ::testing::AssertionFailure() << "the program did not end cleanly:\n" << run.Said;
	return ::testing::AssertionSuccess();
}

float PeakOf(const std::vector<float> &samples, size_t from = 0, size_t to = SIZE_MAX)
{
	float peak = 0;
	for (size_t i = from; i < std::min(to, samples.size()); i++)
		peak = std::max(peak, std::fabs(samples[i]));
	return peak;
}

// The RMS of each window of the given length.
std::vector<double> WindowLevels(const std::vector<float> &samples, size_t window)
{
	std::vector<double> levels;
	for (size_t at = 0; at + window <= samples.size(); at += window)
	{
		double energy = 0;
		for (size_t i = at; i < at + window; i++)
			energy += double(samples[i]) * samples[i];
		levels.push_back(std::sqrt(energy / double(window)));
	}
	return levels;
}

// The text the program printed after the marker's line.
std::string After(const std::string &said, const std::string &mark)
{
	const size_t at = said.find(mark + "\n");
	return at == std::string::npos ? std::string() : said.substr(at + mark.size() + 1);
}

// How bright a stretch sounds: the RMS of its changes from sample to sample
// over its own RMS, which grows with the frequencies that carry its energy
// (2 sin(pi f / rate) for a pure tone).
double Brightness(const std::vector<float> &samples, size_t from, size_t to)
{
	double energy = 0, change = 0;
	for (size_t i = from + 1; i < std::min(to, samples.size()); i++)
	{
		energy += double(samples[i]) * samples[i];
		const double d = double(samples[i]) - samples[i - 1];
		change += d * d;
	}
	return energy > 0 ? std::sqrt(change / energy) : 0;
}

// The title loop keeps no waiting command going: each run is ended four
// seconds after its window is up.
TEST(SoundMusicProgram, TheTitleTuneIsHeardAndTheMusicVolumeSilencesIt)
{
	const std::string folder = PlayableArtefactFolder("sound_music_title");
	const FAudioRun heard = RunHeardUntil(folder, "title", {"+snd_sfxvolume 0"}, "Resolution:", 4);
	ASSERT_TRUE(EndedCleanly(heard));
	EXPECT_EQ(heard.Said.find("Failed to load any MIDI patches"), std::string::npos) << heard.Said;
	EXPECT_EQ(heard.Said.find("Unable to create OPL MIDI device"), std::string::npos) << heard.Said;
	// The tune starts with the title and fills the two and a half seconds
	// after its start without a pause.
	const size_t start = FirstLoud(heard.Mono, 0.01f);
	ASSERT_LT(start + size_t(SoundRate) * 5 / 2, heard.Mono.size()) << heard.Mono.size() << " frames\n" << heard.Said;
	EXPECT_GT(PeakOf(heard.Mono, start, start + size_t(SoundRate) * 5 / 2), 0.05f);
	const std::vector<double> levels = WindowLevels(
	    std::vector<float>(heard.Mono.begin() + long(start), heard.Mono.begin() + long(start) + SoundRate * 5 / 2),
	    SoundRate / 4);
	ASSERT_EQ(levels.size(), 10u);
	for (size_t i = 0; i < levels.size(); i++)
		EXPECT_GT(levels[i], 0.003) << "quarter second " << i << " of the tune";

	const FAudioRun quiet = RunHeardUntil(folder, "title-musicvolume0", {"+snd_musicvolume 0"}, "Resolution:", 4);
	ASSERT_TRUE(EndedCleanly(quiet));
	ASSERT_GT(quiet.Mono.size(), size_t(SoundRate) * 3) << quiet.Said;
	EXPECT_LT(PeakOf(quiet.Mono), 0.001f);
}

// MAP04 without its monsters and with the music turned down: the player
// walks over the weapon to the first door, opens it and shoots, two seconds
// apart, after two quiet seconds.
const std::string EffectScript = "+wait 35;+speed;wait 70;"
                                 "echo pickupmark;+forward;wait 10;-forward;wait 60;"
                                 "echo doormark;+use;wait 2;-use;wait 68;"
                                 "echo shotmark;+attack;wait 2;-attack;wait 68;"
                                 "echo endmark;quit";

struct FBurst
{
	size_t Start = 0;  // the first window of the burst
	size_t Length = 0; // in windows
};

// The stretches of windows louder than the threshold, split where the level
// falls under it.
std::vector<FBurst> Bursts(const std::vector<double> &levels, double threshold)
{
	std::vector<FBurst> bursts;
	for (size_t i = 0; i < levels.size(); i++)
	{
		if (levels[i] <= threshold)
			continue;
		if (!bursts.empty() && bursts.back().Start + bursts.back().Length == i)
			bursts.back().Length++;
		else
			bursts.push_back({i, 1});
	}
	return bursts;
}

TEST(SoundMusicProgram, APickupADoorAndAShotEachAddTheirSound)
{
	const std::string folder = PlayableArtefactFolder("sound_music_effects");
	const std::vector<std::string> common = {"-nomonsters", "+snd_musicvolume 0", "-warp", "4"};

	std::vector<std::string> args = common;
	args.push_back(EffectScript);
	const FAudioRun heard = RunHeard(folder, "effects", args);
	ASSERT_TRUE(EndedCleanly(heard));
	for (const char *mark : {"pickupmark", "doormark", "shotmark", "endmark"})
		EXPECT_NE(heard.Said.find(std::string(mark) + "\n"), std::string::npos) << mark << "\n" << heard.Said;
	ASSERT_GT(heard.Mono.size(), size_t(SoundRate) * 6) << heard.Said;

	// In windows of 20 ms: three bursts of sound, in the order of the
	// events and about two seconds apart, in a recording silent before,
	// between and after them. Each burst's window after its start is far
	// louder than the window of the same length before it.
	const size_t window = SoundRate / 50;
	const std::vector<double> levels = WindowLevels(heard.Mono, window);
	const std::vector<FBurst> bursts = Bursts(levels, 0.002);
	ASSERT_EQ(bursts.size(), 3u) << heard.Said;
	const size_t span = 5; // 100 ms
	for (const FBurst &burst : bursts)
	{
		ASSERT_GE(burst.Start, span);
		double before = 0, after = 0;
		for (size_t i = 0; i < span; i++)
		{
			before += levels[burst.Start - span + i] * levels[burst.Start - span + i];
			after += levels[burst.Start + i] * levels[burst.Start + i];
		}
		EXPECT_GT(after, 100 * before + 1e-6) << "burst at window " << burst.Start;
	}
	for (size_t i = 1; i < bursts.size(); i++)
	{
		const double apart = double(bursts[i].Start - bursts[i - 1].Start) * window / SoundRate;
		EXPECT_GT(apart, 1.4) << "burst " << i;
		EXPECT_LT(apart, 2.8) << "burst " << i;
	}
	// Each is the sound of its event, told apart by how long it is heard
	// over the threshold (the sounds fade to their end): the weapon's
	// pickup (0.35 s long), the door while it opens (0.9 s), the shot
	// (0.18 s).
	const auto seconds = [&](const FBurst &b) { return double(b.Length) * window / SoundRate; };
	EXPECT_GT(seconds(bursts[0]), 0.28);
	EXPECT_LT(seconds(bursts[0]), 0.45);
	EXPECT_GT(seconds(bursts[1]), 0.45);
	EXPECT_LT(seconds(bursts[1]), 1.0);
	EXPECT_GT(seconds(bursts[2]), 0.1);
	EXPECT_LT(seconds(bursts[2]), 0.28);

	// The same walk with the effects turned down writes silence throughout.
	args = common;
	args.push_back("+snd_sfxvolume 0");
	args.push_back(EffectScript);
	const FAudioRun quiet = RunHeard(folder, "effects-sfxvolume0", args);
	ASSERT_TRUE(EndedCleanly(quiet));
	EXPECT_NE(quiet.Said.find("endmark\n"), std::string::npos) << quiet.Said;
	ASSERT_GT(quiet.Mono.size(), size_t(SoundRate) * 6) << quiet.Said;
	EXPECT_LT(PeakOf(quiet.Mono), 0.001f);
}

// The first map's tune for four seconds, then the second map, whose start
// ends the waiting commands: the run is ended three seconds into it.
TEST(SoundMusicProgram, TheMusicChangesWithTheLevel)
{
	const std::string folder = PlayableArtefactFolder("sound_music_levels");
	const FAudioRun heard = RunHeardUntil(folder, "levels",
	    {"+snd_sfxvolume 0", "-warp", "1", "+wait 140;echo roommark;changemus;map MAP02"}, "map02 - Twelve Sectors", 3);
	ASSERT_TRUE(EndedCleanly(heard));
	// The console's report names the first map's own tune; the second map
	// started after it.
	const std::string room = After(heard.Said, "roommark");
	EXPECT_EQ(room.rfind("currently playing TGMROOM\n", 0), 0u) << heard.Said;
	EXPECT_NE(room.find("map02 - Twelve Sectors"), std::string::npos) << heard.Said;

	// Two seconds of the first map's tune from half a second after it
	// starts, and the last second and a half of the recording, the second
	// map's. Both are heard; the second, a high line over drums, is far
	// brighter than the first's low figure.
	const size_t start = FirstLoud(heard.Mono, 0.01f);
	const size_t stretch = size_t(SoundRate) * 3 / 2;
	const size_t roomFrom = start + SoundRate / 2, roomTo = roomFrom + 2 * size_t(SoundRate);
	ASSERT_LT(roomTo + size_t(SoundRate) * 4, heard.Mono.size()) << heard.Mono.size() << " frames\n" << heard.Said;
	const size_t worldFrom = heard.Mono.size() - stretch;
	EXPECT_GT(PeakOf(heard.Mono, roomFrom, roomTo), 0.03f);
	EXPECT_GT(PeakOf(heard.Mono, worldFrom), 0.03f);
	const double roomBrightness = Brightness(heard.Mono, roomFrom, roomTo);
	const double worldBrightness = Brightness(heard.Mono, worldFrom, heard.Mono.size());
	EXPECT_GT(worldBrightness, 2 * roomBrightness) << "brightness " << roomBrightness << " then " << worldBrightness;
}

} // namespace
