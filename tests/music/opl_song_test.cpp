// Raw OPL songs: the core choice, their stream, starting and pausing, the
// register dump copy, and rebuilding the chips when their number changes.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/files.h"
#include "console/g_state.h"
#include "music/i_music.h"
#include "music/opl_core.h"
#include "music/opl_song.h"
#include "oplsynth/opl_musicfile.h"
#include "oplsynth/opl_settings.h"
#include "support/music_fixtures.h"
#include "support/print_capture.h"
#include "support/opl_harness.h"
#include "support/pull_sound_renderer.h"
#include "support/raw_opl_builder.h"
#include "support/signal_analysis.h"
#include "support/temp_dir.h"

namespace opl_song_tests
{

using namespace SignalAnalysis;

namespace
{

// Tests the raw OPL song through OplProbe, a subclass that exposes the player in Music and the
// stream pointer. Songs load from in-memory captures: either the fixture's RAWADATA capture, or a
// HeldNote file whose single sine voice lasts a given number of ticks. Their float streams are
// pulled through a harness renderer and measured by RMS. The fixture saves and restores opl_core,
// opl_numchips, gamestate and the cvar callback flag, and clears currSong, since chip-count
// changes rebuild only the song that currSong points to. Tests cover OPL_SetCore's argument,
// stream format, a refused stream, playing and pausing, writeopl, chip rebuilds and teardown
// racing a mixer thread.
class OplProbe : public OPLMUSSong
{
public:
	using OPLMUSSong::Music;
	using OPLMUSSong::OPLMUSSong;
	SoundStream *GetStream() const { return Stream; }
};

// A sine voice keyed on, held for the given ticks of 4,096 / 24 frames,
// and the end.
FBytes HeldNote(int ticks)
{
	OPLHarness::FSineVoice voice;
	voice.fnum = 580;
	voice.block = 4;
	std::vector<RawOPL::FEvent> events;
	// Every register write of the voice becomes an event with no delay.
	for (const OPLHarness::FRegWrite &w : OPLHarness::OneSineVoice(voice))
		events.push_back({0, w.reg, w.value, 0});
	// The last write carries the hold, so the voice sounds for the given ticks before the file
	// ends.
	events.back().Delay = ticks;
	return RawOPL::RDos(events, {.Divisor = 0x1000});
}

double PulledRMS(FPullSoundRenderer &renderer)
{
	// Fills the newest stream's buffer once, then measures that buffer.
	renderer.PullLatest();
	return RMS(renderer.Latest()->Buffer);
}

std::unique_ptr<OplProbe> Load(const char *args, const FBytes &bytes = RawOPLCapture("RAWADATA"))
{
	// The reader goes out of scope when Load returns, once the song has been constructed from it.
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<OplProbe>(reader, args);
}

class OplSongTest : public testing::Test
{
protected:
	void SetUp() override
	{
		currSong = nullptr;
		SavedCore = opl_core;
		SavedChips = opl_numchips;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		SavedState = gamestate;
		gamestate = FullConsole;
	}
	void TearDown() override
	{
		currSong = nullptr;
		opl_core = SavedCore;
		opl_numchips = SavedChips;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		gamestate = SavedState;
		// OPL_SetCore and song loading change this global, so it is reset for the next test.
		current_opl_core = 0;
	}

	FPullSoundHarness Harness;
	int SavedCore = 0;
	int SavedChips = 2;
	int SavedState = 0;
	bool SavedUseCallback = false;
};

} // namespace

TEST_F(OplSongTest, TheArgumentMayChooseTheCore)
{
	// Traced rules: a leading integer from 0 to 3 picks the core, so "2x" gives 2. "9", "", null
	// and "-1" fall back to opl_core; for example "9" over 1 gives 1.
	const struct
	{
		int OplCore;
		const char *Args;
		int Expected;
	} cases[] = {
		{1, "3", 3},
		{2, "0", 0},
		{0, "2x", 2},
		{1, "9", 1},
		{2, "", 2},
		{3, nullptr, 3},
		{0, "-1", 0},
	};
	for (const auto &c : cases)
	{
		opl_core = c.OplCore;
		// Preset to a value no case expects, so each case proves OPL_SetCore wrote the result.
		current_opl_core = 7;
		OPL_SetCore(c.Args);
		EXPECT_EQ(current_opl_core, c.Expected) << (c.Args ? c.Args : "null") << " over " << c.OplCore;
	}
}

TEST_F(OplSongTest, TheStreamIsMonoOnlyForTheFirstCore)
{
	for (int core = 0; core < 4; core++)
	{
		const std::string args = std::to_string(core);
		auto song = Load(args.c_str());
		ASSERT_TRUE(song->IsValid());
		FPullStream *stream = Harness.Renderer.Latest();
		EXPECT_EQ(stream->Bytes, 14204);
		EXPECT_EQ(stream->Rate, 49716);
		// Core 0 renders mono and the other cores render stereo, all as floats.
		EXPECT_EQ(stream->Flags, core == 0 ? (STREAMF_FLOAT | STREAMF_MONO) : STREAMF_FLOAT) << core;
		EXPECT_TRUE(song->Music->IsValid()) << "the capture is loaded";
	}
}

TEST_F(OplSongTest, NoStreamLeavesAnInvalidSong)
{
	Harness.Renderer.RefuseStreams = true;
	FPrintCapture capture;
	auto song = Load("");
	// Printed bold.
	EXPECT_EQ(capture.Text(), "\x1c" "DCould not create music stream.\n");
	EXPECT_FALSE(song->IsValid());
	// With no stream, no player is created.
	EXPECT_EQ(song->Music, nullptr);
}

TEST_F(OplSongTest, PlayingRestartsTheCaptureOnALoopingStream)
{
	auto song = Load("1", HeldNote(10));
	snd_musicvolume = 0.5f;
	song->Play(false, 0);
	EXPECT_EQ(song->Status, MusInfo::STATE_Playing);
	FPullStream *stream = Harness.Renderer.Latest();
	// 0.50 is the music volume passed to the stream when it starts.
	EXPECT_EQ(stream->Calls, (std::vector<std::string>{"Play 1 0.50"}));

	// The fill is the capture's: its note from the start, and, not looping,
	// the end within the first buffer.
	EXPECT_FALSE(stream->Pull());
	EXPECT_GT(RMS(stream->Buffer), 0.01);

	// Played again looping, it starts over and goes on.
	auto looping = Load("1", HeldNote(10));
	looping->Play(true, 0);
	stream = Harness.Renderer.Latest();
	for (int k = 0; k < 4; k++)
		EXPECT_TRUE(stream->Pull());
	EXPECT_GT(RMS(stream->Buffer), 0.01);
	looping.reset();
	stream = Harness.Renderer.Latest();

	song->Pause();
	EXPECT_EQ(song->Status, MusInfo::STATE_Paused);
	EXPECT_FALSE(song->IsPlaying()) << "a paused OPL song is not playing";
	song->Resume();
	EXPECT_TRUE(song->IsPlaying());
	song->Stop();
	EXPECT_FALSE(song->IsPlaying());
}

TEST_F(OplSongTest, WritingTheSongLeavesItPlaying)
{
	TempDir dir;
	// The same song alone, for what the playing one must go on with.
	std::vector<float> expected;
	{
		// A separate song is played and pulled twice; its second buffer is what the tested song
		// must produce after the dump.
		auto alone = Load("", HeldNote(600));
		alone->Play(true, 0);
		Harness.Renderer.PullLatest();
		Harness.Renderer.PullLatest();
		expected = Harness.Renderer.Latest()->Buffer;
	}
	auto song = Load("", HeldNote(600));
	song->Play(true, 0);
	// writeopl works on the current song, so it must point at this one.
	currSong = song.get();
	FPullStream *stream = Harness.Renderer.Latest();
	Harness.Renderer.PullLatest();
	const auto streamCalls = stream->Calls;
	const std::string path = dir.File("capture.dro");
	{
		FPrintCapture capture;
		C_DoCommand(("writeopl " + path).c_str());
		EXPECT_EQ(capture.Text(), "");
	}
	const std::string dump = dir.Read("capture.dro");
	ASSERT_GT(dump.size(), 24u);
	EXPECT_EQ(dump.substr(0, 8), "DBRAWOPL");
	const auto at = [&](size_t i) { return uint32_t(uint8_t(dump[i])); };
	// Bytes 16 to 19, little-endian, hold the data length, which is the file size minus its
	// 24-byte header.
	EXPECT_EQ(at(16) | at(17) << 8 | at(18) << 16 | at(19) << 24, dump.size() - 24) << "the data length";
	// Bytes 12 to 15 hold the length in milliseconds; the test traces 600 ticks to 2,060.
	EXPECT_EQ(at(12) | at(13) << 8 | at(14) << 16 | at(15) << 24, 2060u) << "600 ticks of 4,096 / 24 frames in ms";
	Harness.Renderer.PullLatest();
	EXPECT_EQ(stream->Buffer, expected) << "no restart of the playing song";
	EXPECT_EQ(stream->Calls, streamCalls) << "its stream is not stopped";
	EXPECT_TRUE(song->IsPlaying());
}

TEST_F(OplSongTest, TheChipCountRebuildsThePlayingSong)
{
	opl_numchips = 12;
	// Traced: 12 is stored as 8 and 0 as 1.
	EXPECT_EQ(int(opl_numchips), 8);
	opl_numchips = 0;
	EXPECT_EQ(int(opl_numchips), 1);

	// Rebuilt chips are as many as the new count asks (two at most), and
	// silent: the held note is gone.
	opl_numchips = 2;
	auto song = Load("", HeldNote(5000));
	song->Play(true, 0);
	const OPLio *layer = song->Music->registerLayer;
	EXPECT_EQ(layer->chipCount, 2u);
	EXPECT_GT(PulledRMS(Harness.Renderer), 0.01);
	opl_numchips = 1;
	// The song is not yet currSong, so the change leaves its chips and its sound alone.
	EXPECT_EQ(layer->chipCount, 2u) << "not the current song";
	EXPECT_GT(PulledRMS(Harness.Renderer), 0.01);
	currSong = song.get();
	opl_numchips = 5;
	EXPECT_EQ(layer->chipCount, 2u);
	// Asking for 5 rebuilds the song with two chips at most, and the rebuilt chips are silent.
	EXPECT_LT(PulledRMS(Harness.Renderer), 1e-4) << "rebuilt";
	opl_numchips = 1;
	EXPECT_EQ(layer->chipCount, 1u);

	// Any dumper's end clears the flag, so the same change does nothing.
	TempDir dir;
	// The dumper is deleted at once; its end is what clears the rebuild flag.
	delete song->GetOPLDumper(dir.File("other.dro").c_str());
	opl_numchips = 6;
	EXPECT_EQ(layer->chipCount, 1u);
	// The cvar keeps 6 even though the song was not rebuilt.
	EXPECT_EQ(int(opl_numchips), 6);
}

TEST_F(OplSongTest, ASongEndsWhileTheMixerPullsIt)
{
	// Repeated so the destruction overlaps the mixer's pulls in varying ways.
	for (int round = 0; round < 20; round++)
	{
		auto song = Load("");
		song->Play(true, 0);
		std::atomic<bool> stop = false;
		std::thread mixer([&] {
			while (!stop)
				Harness.Renderer.PullLatest();
		});
		song.reset();
		// Set only after reset, so the mixer thread keeps pulling while the song is torn down.
		stop = true;
		mixer.join();
	}
	// Every song's stream is gone once the rounds end.
	EXPECT_EQ(Harness.Renderer.Latest(), nullptr);
}

} // namespace opl_song_tests
