// Raw OPL songs: the core choice, their stream, starting and pausing, the
// register dump copy, and rebuilding the chips when their number changes.

#include <gtest/gtest.h>

#include <memory>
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
#include "support/pull_sound_renderer.h"

namespace opl_song_tests
{

namespace
{

class OplProbe : public OPLMUSSong
{
public:
	using OPLMUSSong::Music;
	using OPLMUSSong::OPLMUSSong;
	SoundStream *GetStream() const { return Stream; }
};

std::unique_ptr<OplProbe> Load(const char *args, const FBytes &bytes = RawOPLCapture("RAWADATA"))
{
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
		OPLmusicFile::Dumped.clear();
	}
	void TearDown() override
	{
		currSong = nullptr;
		opl_core = SavedCore;
		opl_numchips = SavedChips;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		gamestate = SavedState;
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
		EXPECT_EQ(stream->Flags, core == 0 ? (STREAMF_FLOAT | STREAMF_MONO) : STREAMF_FLOAT) << core;
		EXPECT_EQ(song->Music->Data(), RawOPLCapture("RAWADATA")) << "the capture keeps its bytes";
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
	EXPECT_EQ(song->Music, nullptr);
}

TEST_F(OplSongTest, PlayingRestartsTheCaptureOnALoopingStream)
{
	auto song = Load("1");
	snd_musicvolume = 0.5f;
	song->Play(false, 0);
	EXPECT_EQ(song->Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song->Music->Calls, (std::vector<std::string>{"SetLooping 0", "Restart"}));
	FPullStream *stream = Harness.Renderer.Latest();
	EXPECT_EQ(stream->Calls, (std::vector<std::string>{"Play 1 0.50"}));

	// The fill is the capture's: silence from the stand-in, and going on.
	stream->Buffer.assign(stream->Buffer.size(), 1.f);
	EXPECT_TRUE(Harness.Renderer.PullLatest());
	EXPECT_EQ(song->Music->Calls.back(), "ServiceStream");
	for (float v : stream->Buffer)
		ASSERT_EQ(v, 0.f);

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
	auto song = Load("");
	song->Play(true, 0);
	currSong = song.get();
	FPullStream *stream = Harness.Renderer.Latest();
	const auto musicCalls = song->Music->Calls;
	const auto streamCalls = stream->Calls;
	{
		FPrintCapture capture;
		C_DoCommand("writeopl capture.dro");
		EXPECT_EQ(capture.Text(), "");
	}
	EXPECT_EQ(OPLmusicFile::Dumped, (std::vector<std::string>{"capture.dro " + std::to_string(RawOPLCapture("RAWADATA").size())}));
	EXPECT_EQ(song->Music->Calls, musicCalls) << "no restart of the playing song";
	EXPECT_EQ(stream->Calls, streamCalls) << "its stream is not stopped";
	EXPECT_TRUE(song->IsPlaying());
}

TEST_F(OplSongTest, TheChipCountRebuildsThePlayingSong)
{
	opl_numchips = 12;
	EXPECT_EQ(int(opl_numchips), 8);
	opl_numchips = 0;
	EXPECT_EQ(int(opl_numchips), 1);

	auto song = Load("");
	song->Play(true, 0);
	song->Music->Calls.clear();
	opl_numchips = 4;
	EXPECT_TRUE(song->Music->Calls.empty()) << "not the current song";
	currSong = song.get();
	opl_numchips = 5;
	EXPECT_EQ(song->Music->Calls, (std::vector<std::string>{"ResetChips"}));

	// Any dumper's end clears the flag, so the same change does nothing.
	delete song->GetOPLDumper("other.dro");
	song->Music->Calls.clear();
	opl_numchips = 6;
	EXPECT_TRUE(song->Music->Calls.empty());
	EXPECT_EQ(int(opl_numchips), 6);
}

} // namespace opl_song_tests
