// Module songs: sniffing the format, loading through the module layer,
// the statistics of Impulse Tracker files, playback pulled through the
// stream, subsongs, the lock, and the chip-sample scan.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/module_chipscan.h"
#include "music/module_itinfo.h"
#include "music/module_layer.h"
#include "music/module_song.h"
#include "music/music_formats.h"
#include "music/music_lock.h"
#include "support/module_builder.h"
#include "support/pull_sound_renderer.h"

// Drives the module layer end to end. MOD_OpenSong and I_RegisterSong sniff bytes built by the
// support builders. ModProbe exposes input_mod's protected state, so tests can check settings, the
// start order and end of file. The FPullStream that each song opens on the harness renderer is
// pulled to get rendered float frames. The fixture forces the mod_* cvars to known values with
// callbacks on and restores them afterwards, so every test opens songs against the same settings.
// The IT statistics, the lock and the chip-sample scan are checked through their own functions,
// without a song.
EXTERN_CVAR(Bool, mod_dumb)
EXTERN_CVAR(Int, mod_samplerate)
EXTERN_CVAR(Int, mod_interp)
EXTERN_CVAR(Int, mod_volramp)
EXTERN_CVAR(Float, mod_dumb_mastervolume)

namespace module_song_tests
{

namespace
{

// Re-exports protected members of input_mod for the tests; it adds no fields of its own.
class ModProbe : public input_mod
{
public:
	using input_mod::Eof;
	using input_mod::Interp;
	using input_mod::SampleRate;
	using input_mod::StartOrder;
	using input_mod::VolRamp;
	// Casts the song's stream to the harness renderer's stream type, which is what the renderer
	// hands out in these tests.
	FPullStream *GetStream() const { return static_cast<FPullStream *>(Stream); }
};

ModProbe *Probe(MusInfo *song)
{
	// A song that is not an input_mod gives null, since the dynamic_cast fails and a static_cast
	// of null stays null.
	return static_cast<ModProbe *>(dynamic_cast<input_mod *>(song));
}

class ModuleSongTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The old callback flag is saved for TearDown; turning it on makes the assignments below,
		// and those in the tests, run the cvars' callbacks.
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		mod_dumb = true;
		// A rate of 0 leaves the rate to the renderer, which TheSongTakesTheSettings checks as
		// 44100.
		mod_samplerate = 0;
		mod_dumb_mastervolume = 1.f;
	}
	void TearDown() override
	{
		// Resets every cvar a test may change, including mod_interp and mod_volramp, which SetUp
		// leaves alone. The callback flag is restored last, so these resets still run callbacks.
		mod_dumb = true;
		mod_samplerate = 0;
		mod_interp = 2;
		mod_volramp = 2;
		mod_dumb_mastervolume = 1.f;
		FBaseCVar::m_UseCallback = SavedUseCallback;
	}

	// The reader stays the test's, so its position can be checked.
	std::unique_ptr<MusInfo> Open(const FBytes &bytes, long *positionAfter = nullptr)
	{
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		// Starting explicitly at 0 means a position of 0 read afterwards shows that the sniffers
		// rewound.
		reader.Seek(0, SEEK_SET);
		// Gives null when no format accepts the bytes; the reader is only borrowed for the call.
		std::unique_ptr<MusInfo> song(MOD_OpenSong(reader));
		if (positionAfter != nullptr)
			*positionAfter = reader.Tell();
		return song;
	}

	// Every frame the stream gives until its fill ends or the limit.
	std::vector<float> PullAll(FPullStream *stream, long maxFrames, bool *ended)
	{
		std::vector<float> out;
		*ended = false;
		// The output holds interleaved stereo, so frames are half its size; the last pull may
		// overshoot maxFrames by up to one buffer.
		while (long(out.size() / 2) < maxFrames)
		{
			const bool more = stream->Pull();
			// The buffer is appended before the result is checked, so the frames of the final fill
			// are kept even when Pull reports the end.
			out.insert(out.end(), stream->Buffer.begin(), stream->Buffer.end());
			if (!more)
			{
				*ended = true;
				break;
			}
		}
		return out;
	}

	FPullSoundHarness Harness;
	bool SavedUseCallback = false;
};

// Index of the last stereo frame with any nonzero channel, or -1 when everything is silent; for
// example, a nonzero value at float 9 gives frame 4.
long LastSound(const std::vector<float> &frames)
{
	for (long i = long(frames.size()) - 1; i >= 0; i--)
		if (frames[size_t(i)] != 0.f)
			return i / 2;
	return -1;
}

// Root mean square of count floats starting at float index from; count must be nonzero and the
// range must lie inside v.
double Rms(const std::vector<float> &v, size_t from, size_t count)
{
	double sum = 0;
	for (size_t i = from; i < from + count; i++)
		sum += double(v[i]) * v[i];
	return std::sqrt(sum / double(count));
}

} // namespace

// Each builder's minimal module must load as a valid song that has not started playing.
TEST_F(ModuleSongTest, GeneratedModulesLoad)
{
	const struct
	{
		const char *Name;
		FBytes Bytes;
	} cases[] = {
		{"ProTracker", FProTrackerModule().Build()},
		{"S3M", MinimalS3M()},
		{"XM", MinimalXM()},
		{"IT", FITModule().Build()},
	};
	for (const auto &c : cases)
	{
		long position = -1;
		auto song = Open(c.Bytes, &position);
		ASSERT_NE(song, nullptr) << c.Name;
		EXPECT_TRUE(song->IsValid()) << c.Name;
		EXPECT_EQ(song->Status, MusInfo::STATE_Stopped) << c.Name;
	}
}

TEST_F(ModuleSongTest, SignaturesWithoutAModuleGiveNoSong)
{
	// Each known signature alone, with no module after it, must be refused, and the reader must be
	// left at 0 so the next sniffer reads from the start.
	for (const std::string &name : SignatureNames())
	{
		const FBytes bytes = SignatureOnly(name);
		long position = -1;
		EXPECT_EQ(Open(bytes, &position), nullptr) << name;
		EXPECT_EQ(position, 0) << name << ": the reader is back where it was";
	}
	EXPECT_EQ(Open({'M', '.', 'K'}), nullptr) << "3 bytes: only the fallback, which refuses them";
}

// The title starting with JN makes the ProTracker bytes resemble a 669 file; after that loader
// refuses them, the song must still open and carry some format name.
TEST_F(ModuleSongTest, ARejected669IsRetriedAsProTracker)
{
	FProTrackerModule mod;
	mod.Title = "JN looks like 669";
	auto song = Open(mod.Build());
	ASSERT_NE(song, nullptr);
	EXPECT_NE(std::string(Probe(song.get())->FormatName.GetChars()), "");
}

TEST_F(ModuleSongTest, SniffingLooksAtNoMoreThanTheFile)
{
	// The whole 64-byte file is the header: an "IMPM" that is not a module.
	FBytes tiny(64, 0);
	memcpy(tiny.data(), "IMPM", 4);
	EXPECT_EQ(Open(tiny), nullptr);
	// With modules off nothing is read at all.
	mod_dumb = false;
	long position = -1;
	// The ProTracker bytes are valid, so a null here comes from mod_dumb alone.
	EXPECT_EQ(Open(FProTrackerModule().Build(), &position), nullptr);
	EXPECT_EQ(position, 0);
}

TEST_F(ModuleSongTest, DetectionCreatesModuleSongs)
{
	// With mod_dumb on, detection must produce an input_mod.
	auto song = std::unique_ptr<MusInfo>(I_RegisterSong(
		new MemoryArrayReader(reinterpret_cast<const char *>(FProTrackerModule().Build().data()),
			long(FProTrackerModule().Build().size())),
		nullptr));
	EXPECT_NE(dynamic_cast<input_mod *>(song.get()), nullptr);
	mod_dumb = false;
	const FBytes mod = FProTrackerModule().Build();
	// With modules off and a renderer that opens streams, the whole module goes to the renderer
	// and a StreamSong wraps the result.
	Harness.Renderer.OpenGivesStream = true;
	auto streamed = std::unique_ptr<MusInfo>(
		I_RegisterSong(new MemoryArrayReader(reinterpret_cast<const char *>(mod.data()), long(mod.size())), nullptr));
	EXPECT_EQ(dynamic_cast<input_mod *>(streamed.get()), nullptr);
	EXPECT_NE(dynamic_cast<StreamSong *>(streamed.get()), nullptr) << "modules off: handed to the back end";
	EXPECT_EQ(Harness.Renderer.OpenedBytes, mod);
}

TEST_F(ModuleSongTest, TheSongTakesTheSettings)
{
	mod_interp = 3;
	mod_volramp = 0;
	auto song = Open(FProTrackerModule().Build());
	ModProbe *probe = Probe(song.get());
	EXPECT_EQ(probe->Interp, 3);
	EXPECT_EQ(probe->VolRamp, 0);
	EXPECT_EQ(probe->SampleRate, 44100) << "the renderer's rate";
	FPullStream *stream = Harness.Renderer.Latest();
	// A 32768-byte float buffer at the renderer's 44100 rate, because mod_samplerate is 0.
	EXPECT_EQ(stream->Bytes, 32768);
	EXPECT_EQ(stream->Flags, STREAMF_FLOAT);
	EXPECT_EQ(stream->Rate, 44100);

	mod_samplerate = 22050;
	song = Open(FProTrackerModule().Build());
	EXPECT_EQ(Harness.Renderer.Latest()->Rate, 22050);
	// A rate of 1 and a renderer that gives no stream both make the open fail with null.
	mod_samplerate = 1;
	EXPECT_EQ(Open(FProTrackerModule().Build()), nullptr) << "a rate the library refuses";
	mod_samplerate = 0;
	Harness.Renderer.RefuseStreams = true;
	EXPECT_EQ(Open(FProTrackerModule().Build()), nullptr);

	const struct
	{
		int Quality;
		int Length;
	} filters[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 8}};
	for (const auto &f : filters)
		EXPECT_EQ(FTrackerModule::InterpolationLength(f.Quality), f.Length) << f.Quality;
}

TEST_F(ModuleSongTest, ImpulseTrackerStatisticsComeFromTheFile)
{
	FITModule sixth;
	sixth.Patterns = {{6}};
	FITModule named;
	named.Patterns = {{2}};
	named.ChannelNameBytes = 160;
	FITModule spread;
	spread.Patterns = {{1}, {4, 9}, {3}};
	FITModule pastEnd = spread;
	pastEnd.PatternPastEnd = true;
	FITModule longPacked = spread;
	longPacked.PatternLengthPastEnd = true;
	FITModule noHistory;
	noHistory.Patterns = {{5}};
	noHistory.EditHistory = 0;
	// The channel count is one more than the highest channel with data, e.g. channel 6 gives 7 and
	// channel 9 gives 10. Patterns lying past the file end, or running past it, leave the count at
	// 10. 160 bytes of channel names raise it to 8 although the data is on channel 2. Orders
	// always number one more than patterns.
	const struct
	{
		const char *Name;
		FITModule Module;
		int Channels;
	} cases[] = {
		{"data on channel 6", sixth, 7},
		{"160 bytes of channel names", named, 8},
		{"the highest of all patterns", spread, 10},
		{"a pattern past the end", pastEnd, 10},
		{"a pattern running past the end", longPacked, 10},
		{"no edit history", noHistory, 6},
	};
	for (const auto &c : cases)
	{
		FBytes bytes = c.Module.Build();
		FITInfo info;
		ASSERT_TRUE(MOD_ReadITInfo(bytes.data(), bytes.size(), info)) << c.Name;
		EXPECT_EQ(info.NumChannels, c.Channels) << c.Name;
		EXPECT_EQ(info.NumOrders, int(c.Module.Patterns.size()) + 1) << c.Name;
		EXPECT_EQ(info.NumPatterns, int(c.Module.Patterns.size())) << c.Name;
		EXPECT_EQ(std::string(info.FormatName.GetChars()), "IT v2.14") << c.Name;
		EXPECT_EQ(std::string(info.TrackerVersion.GetChars()), "2.14") << c.Name;
	}

	// The same numbers must reach the opened song.
	auto song = Open(sixth.Build());
	ASSERT_NE(song, nullptr);
	EXPECT_EQ(Probe(song.get())->NumChannels, 7);
	EXPECT_EQ(std::string(Probe(song.get())->FormatName.GetChars()), "IT v2.14");
}

TEST_F(ModuleSongTest, ImpulseTrackerHeadersThatDoNotCheckOut)
{
	const FBytes good = FITModule().Build();
	// Copies the good file and overwrites bytes from offset at with the given values, leaving
	// everything else intact.
	auto edited = [&](size_t at, std::vector<uint8_t> values) {
		FBytes bytes = good;
		for (size_t i = 0; i < values.size(); i++)
			bytes[at + i] = values[i];
		return bytes;
	};
	// Each case breaks exactly one thing in an otherwise good IT file, and every one must make
	// MOD_ReadITInfo fail.
	const struct
	{
		const char *Name;
		FBytes Bytes;
	} cases[] = {
		{"256 bytes or fewer", FBytes(good.begin(), good.begin() + 255)},
		{"no IMPM", edited(0, {'I', 'M', 'P', 'X'})},
		{"256 instruments", edited(34, {0, 1})},
		{"no samples", edited(36, {0, 0})},
		{"4,001 samples", edited(36, {0xA1, 0x0F})},
		{"no orders", edited(32, {0, 0})},
		{"tables longer than the file", edited(38, {0xFF, 0xFF})},
	};
	for (const auto &c : cases)
	{
		FITInfo info;
		EXPECT_FALSE(MOD_ReadITInfo(c.Bytes.data(), c.Bytes.size(), info)) << c.Name;
	}
}

TEST_F(ModuleSongTest, StatisticsOfAModule)
{
	auto song = Open(FProTrackerModule().Build());
	// Before Play there is nothing to report, so the stats give a fixed message.
	EXPECT_EQ(std::string(song->GetStats().GetChars()), "Problem getting stats");
	song->Play(false, 0);
	std::string stats = song->GetStats().GetChars();
	// The order text must start exactly at the first comma: order 0 of 2, pattern 0 of 1, row 0 of
	// 64, 4 channels.
	EXPECT_EQ(stats.find(", Order:  0/2 Patt: 0/1 Row: 0/64 Chan: 0/ 4 Speed: 6 Tempo:125"), stats.find(',')) << stats;
	// Into the second order, with the note sounding.
	std::vector<float> buffer(60 * 882 * 2);
	// The fill length is in bytes, four per float: 60 × 882 stereo frames, where 882 frames is 20
	// ms at 44100 Hz.
	Probe(song.get())->GetStream()->Fill(nullptr, buffer.data(), int(buffer.size() * 4), song.get());
	stats = song->GetStats().GetChars();
	EXPECT_NE(stats.find("Order:  1/2 Patt: 0/1 Row:"), std::string::npos) << stats;
	EXPECT_NE(stats.find("/64 Chan:"), std::string::npos) << stats;
	EXPECT_NE(stats.find("/ 4 Speed: 6 Tempo:125"), std::string::npos) << stats;
}

TEST_F(ModuleSongTest, ASongEndsWhenItDoesNotLoop)
{
	auto song = Open(FProTrackerModule().Build());
	song->Play(false, 0);
	ASSERT_EQ(song->Status, MusInfo::STATE_Playing);
	FPullStream *stream = Probe(song.get())->GetStream();
	bool ended = false;
	// Four seconds is the pull limit; a non-looping song must end before it.
	const std::vector<float> frames = PullAll(stream, 44100 * 4, &ended);
	ASSERT_TRUE(ended);
	// The first 882 frames must carry sound.
	EXPECT_GT(Rms(frames, 0, 882 * 2), 0.01);
	const long last = LastSound(frames);
	EXPECT_NEAR(double(last), double(ProTrackerSongFrames), 882.0) << "within a tick of the song's length";
	EXPECT_FALSE(song->IsPlaying());

	// Once ended the fill gives silence and stops.
	std::vector<float> buffer(1024, 1.f);
	// After the end, Fill returns false and overwrites the whole buffer, which starts as ones,
	// with zeros.
	EXPECT_FALSE(stream->Fill(stream, buffer.data(), 4096, stream->Context));
	for (float v : buffer)
		ASSERT_EQ(v, 0.f);
}

TEST_F(ModuleSongTest, ALoopingSongPlaysOnAndRepeatsItself)
{
	auto song = Open(FProTrackerModule().Build());
	song->Play(true, 0);
	FPullStream *stream = Probe(song.get())->GetStream();
	bool ended = false;
	// Two song lengths plus 8192 frames are pulled, so the second pass is covered in full and the
	// stream must not end.
	const std::vector<float> frames = PullAll(stream, ProTrackerSongFrames * 2 + 8192, &ended);
	ASSERT_FALSE(ended);
	// Windows are 441 stereo frames, or 882 floats. The loop starts at the second window, and each
	// must match its twin one song length later within 1 percent.
	const size_t window = 441 * 2;
	// The first window differs by the volume ramp alone: the first pass
	// starts from silence, the second from the note still sounding.
	for (size_t at = window; at + window <= size_t(ProTrackerSongFrames) * 2; at += window)
	{
		const double first = Rms(frames, at, window);
		const double second = Rms(frames, at + size_t(ProTrackerSongFrames) * 2, window);
		EXPECT_NEAR(second, first, first * 0.01 + 1e-6) << "window at frame " << at / 2;
	}
	EXPECT_TRUE(song->IsPlaying());
}

TEST_F(ModuleSongTest, TheMasterVolumeScalesEverySample)
{
	// Each call opens a fresh song at the given volume and returns the first buffer it renders.
	auto render = [&](float volume) {
		mod_dumb_mastervolume = volume;
		auto song = Open(FProTrackerModule().Build());
		song->Play(false, 0);
		FPullStream *stream = Probe(song.get())->GetStream();
		stream->Pull();
		return stream->Buffer;
	};
	const std::vector<float> one = render(1.f);
	const std::vector<float> two = render(2.f);
	ASSERT_EQ(one.size(), two.size());
	// Every float at volume 2 must be exactly double the float at volume 1.
	for (size_t i = 0; i < one.size(); i++)
		ASSERT_FLOAT_EQ(two[i], one[i] * 2.f) << i;

	// Out-of-range volumes are clamped: 20 becomes 16 and 0.2 becomes 0.5.
	mod_dumb_mastervolume = 20.f;
	EXPECT_EQ(float(mod_dumb_mastervolume), 16.f);
	mod_dumb_mastervolume = 0.2f;
	EXPECT_EQ(float(mod_dumb_mastervolume), 0.5f);
}

TEST_F(ModuleSongTest, Subsongs)
{
	FProTrackerModule two;
	two.Patterns = 2;
	auto song = Open(two.Build());
	song->Play(true, 0);
	ModProbe *probe = Probe(song.get());
	// Asking for the order already playing gives false; a new order restarts there and shows in
	// the stats.
	EXPECT_FALSE(song->SetSubsong(0)) << "the current order";

	EXPECT_TRUE(song->SetSubsong(1));
	EXPECT_EQ(probe->StartOrder, 1);
	EXPECT_NE(std::string(song->GetStats().GetChars()).find("Order:  1/2 Patt: 1/2"), std::string::npos);

	// A refused order keeps the old one, and the song goes on looping.
	EXPECT_FALSE(song->SetSubsong(99));
	EXPECT_EQ(probe->StartOrder, 1);
	EXPECT_NE(std::string(song->GetStats().GetChars()).find("Order:  1/2"), std::string::npos);
	FPullStream *stream = probe->GetStream();
	// All twenty pulls must report more data, with Eof still false, so the refused request left
	// the loop running.
	for (int i = 0; i < 20; i++)
		ASSERT_TRUE(stream->Pull()) << i;
	EXPECT_FALSE(probe->Eof);
}

TEST_F(ModuleSongTest, AnotherThreadMayPullWhileTheSongChanges)
{
	FProTrackerModule two;
	two.Patterns = 2;
	auto song = Open(two.Build());
	song->Play(true, 0);
	std::atomic<bool> stop = false;
	// Pulls the renderer's latest stream nonstop while the test thread keeps changing the song.
	std::thread mixer([&] {
		while (!stop)
			Harness.Renderer.PullLatest();
	});
	// Switches between orders 0 and 1 200 times while the mixer pulls. The test passes when the
	// switches, the stop and the pulls finish without crashing or hanging.
	for (int i = 0; i < 200; i++)
		song->SetSubsong(i % 2);
	song->Stop();
	// The flag is set only after Stop, so the mixer is still pulling while the song stops.
	stop = true;
	mixer.join();
	EXPECT_FALSE(song->IsPlaying());
}

TEST(ModuleLockDeathTest, LockFailuresAreFatal)
{
	// Each failure flag makes its lock step abort with the matching message. The flags are set
	// inside the death statement, which gtest runs in a child process, so they do not carry over
	// into later tests.
	EXPECT_DEATH(
		{
			FMusicLock::FailCreate = true;
			FMusicLock lock;
		},
		"Failed to create a critical section mutex.");
	EXPECT_DEATH(
		{
			FMusicLock lock;
			FMusicLock::FailEnter = true;
			lock.Enter();
		},
		"Failed entering a critical section.");
	EXPECT_DEATH(
		{
			FMusicLock lock;
			lock.Enter();
			FMusicLock::FailLeave = true;
			lock.Leave();
		},
		"Failed to leave a critical section.");
}

TEST(ModuleChipScan, WhichSamplesLoseInterpolation)
{
	// Holds each level for 4 frames, alternating between 0 and jump, so neighbours differ by jump
	// every 4 frames; every channel gets the same data.
	auto square = [](long frames, int jump, int channels = 1) {
		std::vector<int8_t> data(size_t(frames * channels));
		for (long i = 0; i < frames; i++)
			for (int c = 0; c < channels; c++)
				data[size_t(i * channels + c)] = int8_t((i / 4) % 2 == 0 ? 0 : jump);
		return data;
	};
	const std::vector<int8_t> short64 = square(64, 1);
	const std::vector<int8_t> jump32 = square(300, 32);
	const std::vector<int8_t> jump31 = square(300, 31);
	const std::vector<int8_t> long600 = square(600, 100);
	std::vector<int8_t> loopEdge(300, 0);
	loopEdge[299] = 40; // smooth but for the loop's ends
	// The last 50 frames ramp from 0 up to 40 in steps of 0 or 1, so only the wrap from frame 299
	// back to frame 0 jumps far.
	for (int i = 250; i < 300; i++)
		loopEdge[size_t(i)] = int8_t((i - 250) * 40 / 49);
	// Channel 0 stays 0; only channel 1 alternates between 0 and 50.
	std::vector<int8_t> stereo = square(300, 0, 2);
	for (long i = 0; i < 300; i++)
		stereo[size_t(i * 2 + 1)] = int8_t((i / 4) % 2 == 0 ? 0 : 50);
	std::vector<int16_t> wide(300);
	for (long i = 0; i < 300; i++)
		wide[size_t(i)] = int16_t((i / 4) % 2 == 0 ? 0 : 7865);

	// Sets only the data, length, channels and bits; the loop fields keep whatever FChipSample
	// initializes them to.
	auto sample = [](const void *data, long frames, int channels = 1, int bits = 8) {
		FChipSample s;
		s.Data = data;
		s.Length = frames;
		s.Channels = channels;
		s.Bits = bits;
		return s;
	};
	FChipSample looped = sample(loopEdge.data(), 300);
	looped.Loop = true;
	looped.LoopStart = 0;
	looped.LoopEnd = 300;
	FChipSample pingpong = looped;
	pingpong.PingPong = true;

	// The cases pin the thresholds. 64 frames loses interpolation even with jumps of 1. 300 frames
	// loses it with jumps of 32 but not 31, and 600 frames keeps it. A forward loop counts the
	// jump from its last frame back to its first, which a ping-pong loop does not. A jump on
	// either stereo channel counts.
	const struct
	{
		const char *Name;
		FChipSample Sample;
		bool Off;
	} cases[] = {
		{"64 frames", sample(short64.data(), 64), true},
		{"300 frames jumping by 32", sample(jump32.data(), 300), true},
		{"300 frames jumping by 31", sample(jump31.data(), 300), false},
		{"600 frames", sample(long600.data(), 600), false},
		{"a forward loop with distant ends", looped, true},
		{"a ping-pong loop", pingpong, false},
		{"stereo, the second channel jumps", sample(stereo.data(), 300, 2), true},
		{"16-bit jumping by 7,865", sample(wide.data(), 300, 1, 16), true},
	};
	for (const auto &c : cases)
		EXPECT_EQ(MOD_IsChipSample(c.Sample, 100, 500, 12), c.Off) << c.Name;
}

} // namespace module_song_tests
