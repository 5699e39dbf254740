// Songs that stream through the sound back end, when there is none: every
// kind (a file or address the back end decodes, a raw OPL capture, a
// tracker module, game-console music) gets no stream, is no valid song, and
// playing, pausing, stopping it or changing the music volume does nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/gme_song.h"
#include "music/i_music.h"
#include "music/module_layer.h"
#include "music/module_song.h"
#include "music/music_formats.h"
#include "music/opl_song.h"
#include "music/stream_song.h"
#include "sound/i_sound.h"
#include "support/module_builder.h"
#include "support/music_fixtures.h"
#include "support/print_capture.h"
#include "support/vgm_builder.h"

namespace stream_song_tests
{

namespace
{

class NoSoundBackEndTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSound = GSnd;
		GSnd = nullptr;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
		SavedVolume = snd_musicvolume;
		currSong = nullptr;
	}
	void TearDown() override
	{
		currSong = nullptr;
		snd_musicvolume = SavedVolume;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		GSnd = SavedSound;
	}

	static FileReader *ReaderOf(const FBytes &bytes)
	{
		return new MemoryArrayReader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	}

	SoundRenderer *SavedSound = nullptr;
	bool SavedUseCallback = false;
	float SavedVolume = 0.5f;
};

// A file long enough that detection hands it to the back end to decode.
FBytes UnknownLongFile()
{
	return FBytes(4096, 0x5A);
}

} // namespace

TEST_F(NoSoundBackEndTest, EverySongKindStaysSilentAndInvalid)
{
	const FBytes opl = RawOPLCapture("RAWADATA");
	const FBytes module = FProTrackerModule().Build();
	const FBytes vgm = FVgmFile().Build();
	const struct
	{
		const char *Name;
		std::function<MusInfo *()> Make;
	} cases[] = {
		{"a file the back end decodes", [] { return new StreamSong(ReaderOf(UnknownLongFile())); }},
		{"an address the back end opens", [] { return new StreamSong("songs/title.ogg"); }},
		{"a raw OPL capture",
		    [&] {
			    MemoryReader reader(reinterpret_cast<const char *>(opl.data()), long(opl.size()));
			    return new OPLMUSSong(reader, "");
		    }},
		{"a tracker module", [&] { return new input_mod(FTrackerModule::Open(module.data(), module.size(), EModuleFamily::MOD)); }},
		{"game-console music",
		    [&] {
			    MemoryReader reader(reinterpret_cast<const char *>(vgm.data()), long(vgm.size()));
			    return GME_OpenSong(reader, "VGM");
		    }},
	};
	for (const auto &c : cases)
	{
		FPrintCapture capture;
		std::unique_ptr<MusInfo> song(c.Make());
		ASSERT_NE(song, nullptr) << c.Name;
		EXPECT_FALSE(song->IsValid()) << c.Name;

		song->Play(true, 0);
		currSong = song.get();
		snd_musicvolume = 0.25f;
		song->MusicVolumeChanged();
		song->Pause();
		song->Resume();
		song->Stop();
		EXPECT_FALSE(song->IsPlaying()) << c.Name;
		EXPECT_EQ(song->Status, MusInfo::STATE_Stopped) << c.Name;
		currSong = nullptr;
	}
}

// Detection drops a song that got no stream, as it drops any song it
// cannot play: no format gives one without a back end.
TEST_F(NoSoundBackEndTest, DetectionGivesNoSong)
{
	const struct
	{
		const char *Name;
		FBytes Bytes;
	} cases[] = {
		{"a file the back end decodes", UnknownLongFile()},
		{"a raw OPL capture", RawOPLCapture("RAWADATA")},
		{"a tracker module", FProTrackerModule().Build()},
		{"game-console music", FVgmFile().Build()},
	};
	for (const auto &c : cases)
	{
		FPrintCapture capture;
		std::unique_ptr<MusInfo> song(I_RegisterSong(ReaderOf(c.Bytes), nullptr));
		EXPECT_EQ(song, nullptr) << c.Name;
	}
	std::unique_ptr<MusInfo> url(I_RegisterURLSong("songs/title.ogg"));
	EXPECT_EQ(url, nullptr);
}

} // namespace stream_song_tests
