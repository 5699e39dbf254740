// Game-music songs: the type check, loading a generated VGM file, the fade
// length, playback pulled through the stream, tracks and statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gme/gme.h>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/gme_song.h"
#include "music/music_formats.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/vgm_builder.h"

// gme_stereodepth is set by the tests and reset in TearDown; spc_amp is only read.
EXTERN_CVAR(Float, gme_stereodepth)
EXTERN_CVAR(Float, spc_amp)

namespace gme_song_tests
{

namespace
{

// Exposes GMESong's protected members. GetStream casts the song's stream to the harness's pull
// stream, which is the kind the harness renderer creates.
class GmeProbe : public GMESong
{
public:
	using GMESong::CurrentTrack;
	using GMESong::Emu;
	using GMESong::Info;
	using GMESong::SampleRate;
	FPullStream *GetStream() const { return static_cast<FPullStream *>(Stream); }
};

// Returns null when the song is not a GMESong.
GmeProbe *Probe(MusInfo *song)
{
	return static_cast<GmeProbe *>(dynamic_cast<GMESong *>(song));
}

class GmeSongTest : public testing::Test
{
protected:
	// Callbacks are on so that changing gme_stereodepth reaches currSong, which starts out null.
	void SetUp() override
	{
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		currSong = nullptr;
	}
	void TearDown() override
	{
		currSong = nullptr;
		gme_stereodepth = 0.f;
		FBaseCVar::m_UseCallback = SavedUseCallback;
	}

	// Opens the bytes as a VGM song from memory. When positionAfter is given, it receives the
	// reader's position after the attempt.
	std::unique_ptr<MusInfo> Open(const FBytes &bytes, long *positionAfter = nullptr)
	{
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		std::unique_ptr<MusInfo> song(GME_OpenSong(reader, "VGM"));
		if (positionAfter != nullptr)
			*positionAfter = reader.Tell();
		return song;
	}

	FPullSoundHarness Harness;
	bool SavedUseCallback = false;
};

// Reads the buffer as Bytes / 2 signed 16-bit samples and returns the largest magnitude.
double Peak(const FPullStream *stream)
{
	const auto *samples = reinterpret_cast<const int16_t *>(stream->Buffer.data());
	int peak = 0;
	for (int i = 0; i < stream->Bytes / 2; i++)
		peak = std::max(peak, std::abs(int(samples[i])));
	return peak;
}

} // namespace

TEST_F(GmeSongTest, TheHeaderNamesTheType)
{
	// The four header bytes are packed little-endian into one word, with 'V' in the lowest byte.
	// An unknown header gives an empty name.
	EXPECT_STREQ(GME_CheckFormat(uint32_t('V' | 'g' << 8 | 'm' << 16 | ' ' << 24)), "VGM");
	EXPECT_STREQ(GME_CheckFormat(uint32_t('Z' | 'Z' << 8 | 'Z' << 16 | 'Z' << 24)), "");
}

TEST_F(GmeSongTest, AVgmFileBecomesASong)
{
	Harness.Renderer.OutputRate = 48000;
	gme_stereodepth = 3.f;
	auto song = Open(FVgmFile().Build());
	ASSERT_NE(song, nullptr);
	GmeProbe *probe = Probe(song.get());
	EXPECT_EQ(probe->SampleRate, 48000);
	FPullStream *stream = probe->GetStream();
	// The buffer is 32768 bytes, and Flags is 0 rather than the float flag, which matches Peak
	// reading 16-bit samples.
	EXPECT_EQ(stream->Bytes, 32768);
	EXPECT_EQ(stream->Flags, 0);
	EXPECT_EQ(stream->Rate, 48000);

	// Through detection too.
	const FBytes vgm = FVgmFile().Build();
	// I_RegisterSong has to recognise the format from the bytes alone.
	auto detected = std::unique_ptr<MusInfo>(
		I_RegisterSong(new MemoryArrayReader(reinterpret_cast<const char *>(vgm.data()), long(vgm.size())), nullptr));
	EXPECT_NE(dynamic_cast<GMESong *>(detected.get()), nullptr);
}

TEST_F(GmeSongTest, DamagedDataIsRefused)
{
	FVgmFile damaged;
	damaged.Damaged = true;
	long position = -1;
	FPrintCapture capture;
	EXPECT_EQ(Open(damaged.Build(), &position), nullptr);
	// rfind at position 0 checks that the text starts with the prefix.
	EXPECT_EQ(capture.Text().rfind("Failed loading song: ", 0), 0u);
	// After the refusal the reader is back at its start.
	EXPECT_EQ(position, 0);
}

// A positive length is used as is. Otherwise the fade length is intro + 2 x loop when the loop is
// positive (1000 + 4000 = 5000, 0 + 6000 = 6000), else 150000, which is also the result for null
// info.
TEST_F(GmeSongTest, TheFadeLength)
{
	gme_info_t info = {};
	const struct
	{
		int Length;
		int Intro;
		int Loop;
		int Expected;
	} cases[] = {
		{5000, 1000, 2000, 5000},
		{0, 1000, 2000, 5000},
		{-1, 0, 3000, 6000},
		{0, 1000, 0, 150000},
		{-1, -1, -1, 150000},
	};
	for (const auto &c : cases)
	{
		info.length = c.Length;
		info.intro_length = c.Intro;
		info.loop_length = c.Loop;
		EXPECT_EQ(GME_SongLength(&info), c.Expected) << c.Length << " " << c.Intro << " " << c.Loop;
	}
	EXPECT_EQ(GME_SongLength(nullptr), 150000);
}

TEST_F(GmeSongTest, ATrackThatDoesNotLoopFadesAndEnds)
{
	FVgmFile file;
	file.ToneSamples = 4410;
	file.WithCounts = true;
	auto song = Open(file.Build());
	song->Play(false, 0);
	ASSERT_EQ(song->Status, MusInfo::STATE_Playing);
	FPullStream *stream = Probe(song.get())->GetStream();
	ASSERT_TRUE(stream->Pull());
	EXPECT_GT(Peak(stream), 1000);
	int pulls = 1;
	// Pull returns false once the fill ends, and 2000 bounds the loop so a track that never ends
	// fails instead of hanging.
	while (stream->Pull() && pulls < 2000)
		pulls++;
	EXPECT_LT(pulls, 2000) << "the fill ended";
	EXPECT_FALSE(song->IsPlaying());
}

TEST_F(GmeSongTest, ALoopingTrackStartsAgain)
{
	FVgmFile file;
	file.ToneSamples = 4410;
	file.WithCounts = true;
	auto song = Open(file.Build());
	// The same short track, but looping, must keep the fill going.
	song->Play(true, 0);
	FPullStream *stream = Probe(song.get())->GetStream();
	// Far past where the track without a loop ended.
	for (int i = 0; i < 400; i++)
		ASSERT_TRUE(stream->Pull()) << i;
	EXPECT_TRUE(song->IsPlaying());
}

TEST_F(GmeSongTest, TracksAndStatistics)
{
	auto song = Open(FVgmFile().Build());
	// Before Play there is no track information, so the statistics are empty.
	EXPECT_EQ(std::string(song->GetStats().GetChars()), "") << "no track information yet";
	{
		FPrintCapture capture;
		// Track 5 does not exist: Play prints why and the song stays stopped.
		song->Play(false, 5);
		EXPECT_EQ(capture.Text().rfind("Could not start track 5: ", 0), 0u) << capture.Text();
		EXPECT_EQ(song->Status, MusInfo::STATE_Stopped);
	}
	song->Play(false, 0);
	EXPECT_FALSE(song->SetSubsong(0));
	const std::string stats = song->GetStats().GetChars();
	EXPECT_EQ(stats.rfind("Track: \x1cK0\x1c-  Time:\x1cK  0:00:000\x1c-  System: \x1cK", 0), 0u) << stats;

	EXPECT_FLOAT_EQ(float(spc_amp), 1.875f);
}

namespace
{
class DepthRecorder : public MusInfo
{
public:
	void Play(bool, int) override {}
	void Pause() override {}
	void Resume() override {}
	void Stop() override {}
	bool IsPlaying() override { return false; }
	bool IsValid() const override { return true; }
	void GMEDepthChanged(float val) override { Depths.push_back(val); }
	std::vector<float> Depths;
};
} // namespace

TEST_F(GmeSongTest, AChangeOfStereoDepthReachesTheCurrentSong)
{
	// This value is set before currSong points at the recorder, so it is not recorded; only the
	// two later changes are.
	gme_stereodepth = 0.25f;
	DepthRecorder song;
	currSong = &song;
	gme_stereodepth = 0.5f;
	gme_stereodepth = 2.f;
	EXPECT_EQ(song.Depths, (std::vector<float>{0.5f, 2.f})) << "the song clamps it itself";
	currSong = nullptr;
}

} // namespace gme_song_tests
