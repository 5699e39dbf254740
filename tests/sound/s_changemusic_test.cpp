// Choosing the music: how a request's name is resolved, what keeps the
// current song, what stops it, and what is remembered for a restart, a
// savegame and a change of MIDI device.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "music/i_music.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "sound/mixer/mixer_renderer.h"
#include "sound/s_musictables.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "support/midi_builder.h"
#include "support/music_requests.h"
#include "support/print_capture.h"
#include "support/audio_measures.h"
#include "support/sound_images.h"
#include "support/temp_dir.h"
#include "writers/wad_writer.h"

namespace
{

// A MUS song of one note; the format is told from the first 32 bytes, so
// the file has at least as many.
FBytes MusSong()
{
	FMusFile mus;
	mus.Score = {0x10, 60, 0x60}; // play the note, then the score's end
	FBytes bytes = mus.Build();
	// Zeros are only ever appended, after the score's end event; a build already 32 bytes or
	// longer is returned as it is.
	if (bytes.size() < 32)
		bytes.resize(32, 0);
	return bytes;
}

class ChangeMusicTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Songs streamed by the back end are opened through it.
		if (GSnd == nullptr)
			GSnd = OwnRenderer = new NullSoundRenderer;
		SavedState = gamestate;
		SavedMusic = level.Music;
		SavedOrder = level.musicorder;
		// SNDINFO maps D_QUIET to None and D_OTHER to D_TARGET, and gives D_LUMP the OPL device;
		// D_EMPTY is a zero-length lump, and the other lumps are 100 bytes.
		Load(WadBuilder()
		         .Lump("SNDINFO", TextBytes("$musicalias D_QUIET None\n"
		                                    "$musicalias D_OTHER D_TARGET\n"
		                                    "$mididevice D_LUMP opl\n"))
		         .Lump("D_LUMP", 100)
		         .Lump("D_TARGET", 100)
		         .Lump("D_ABC", 100)
		         .Lump("D_EMPTY", Bytes())
		         .Build());
		// $MUSKEY resolves through this string: its text ABC becomes D_ABC.
		GStrings.SetString("MUSKEY", "ABC");
	}
	void TearDown() override
	{
		// The playlist and song go first, then the remembered music state, and only then the sound
		// data and the WADs the songs were made from.
		S_DeletePlayList();
		S_StopMusic(true);
		CurrentMusic = MusPlayingInfo();
		PreviousMusic = "";
		MusicIsPaused = false;
		gamestate = SavedState;
		level.Music = SavedMusic;
		level.musicorder = SavedOrder;
		S_ClearSoundData();
		Wads.DeleteAll();
		// GSnd is cleared only if it is still the renderer this fixture made; when one already
		// existed, OwnRenderer is null and its delete does nothing.
		if (OwnRenderer != nullptr && GSnd == OwnRenderer)
			GSnd = nullptr;
		delete OwnRenderer;
	}
	void Load(const Bytes &wad)
	{
		// A second Load in a test replaces the first WAD's lumps, and SNDINFO is parsed again from
		// the files now loaded.
		Dir.Write("music.wad", std::string(wad.begin(), wad.end()));
		TArray<FString> paths;
		paths.Push(Dir.File("music.wad").c_str());
		Wads.InitMultipleFiles(paths);
		S_ClearSoundData();
		S_ParseSndInfo(false);
	}
	// A recording song current under the name, as a started song would be.
	FRecordingSong *Install(const char *name, int order, bool looping, bool midi = false)
	{
		auto *song = new FRecordingSong(&Calls, midi); // owned by CurrentMusic
		// Only the fields of CurrentMusic that the tests compare against a request are set (name,
		// order and looping), with the song's own Looping kept equal to the recorded one.
		song->Looping = looping;
		CurrentMusic.Name = name;
		CurrentMusic.Song = song;
		CurrentMusic.BaseOrder = order;
		CurrentMusic.Loop = looping;
		return song;
	}

	TempDir Dir;
	NullSoundRenderer *OwnRenderer = nullptr;
	std::vector<std::string> Calls;
	int SavedState = 0;
	FString SavedMusic;
	int SavedOrder = 0;
};

using Strings = std::vector<std::string>;

TEST_F(ChangeMusicTest, NamesResolveOrFailBeforeTheCurrentSongStops)
{
	struct Case
	{
		const char *What;
		const char *Request;
		int State;
		bool Result;
		const char *Name; // the current name after it; null: the old song plays on
		int Order;
		const char *Printed;
	};
	// Every case starts with D_OLD current, its level music D_LUMP at order 4. A case with a Name
	// stops and deletes D_OLD; a case without one leaves it untouched and may print Printed. '*'
	// means the level's music only in a level or the title level, and elsewhere stops like null or
	// empty.
	const Case cases[] = {
	    {"null stops", nullptr, DemoScreen, true, "", 0, ""},
	    {"empty stops", "", DemoScreen, true, "", 0, ""},
	    {"* outside a level stops", "*", DemoScreen, true, "", 0, ""},
	    {"* in a level plays its music", "*", InLevel, true, "D_LUMP", 4, ""},
	    {"* in the title level too", "*", TitleLevel, true, "D_LUMP", 4, ""},
	    {"a string key's text after D_", "$MUSKEY", DemoScreen, true, "D_ABC", 3, ""},
	    {"an unknown key is a name with its $", "$NOKEY", DemoScreen, true, "$NOKEY", 3, ""},
	    {"an alias to None keeps the music", "D_QUIET", DemoScreen, true, nullptr, 0, ""},
	    {"an alias plays its target", "D_OTHER", DemoScreen, true, "D_TARGET", 3, ""},
	    {"a lump of the name", "d_lump", DemoScreen, true, "d_lump", 3, ""},
	    {"a file on disk", "D_FILE", DemoScreen, true, "D_FILE", 3, ""},
	    {"file:// is removed", "file://D_FILE", DemoScreen, true, "D_FILE", 3, ""},
	    {"FILE:// is not", "FILE://D_FILE", DemoScreen, false, nullptr, 0, "Could not open \"FILE://D_FILE\"\n"},
	    {"an empty lump fails quietly", "D_EMPTY", DemoScreen, false, nullptr, 0, ""},
	    {"nothing of the name", "D_NONE", DemoScreen, false, nullptr, 0, "Music \"D_NONE\" not found\n"},
	    {"a leading :// is no location", "://x", DemoScreen, false, nullptr, 0, "Music \"://x\" not found\n"},
	    {"no stream opens here", "http://h/x.ogg", DemoScreen, false, nullptr, 0,
	        "Could not open \"http://h/x.ogg\"\n"},
	};
	for (const Case &c : cases)
	{
		FMusicRequests requests({"D_FILE", "$NOKEY"});
		level.Music = "D_LUMP";
		level.musicorder = 4;
		gamestate = c.State;
		Calls.clear();
		Install("D_OLD", 1, true);
		FPrintCapture print;
		// Requested at order 3 without looping: each case that plays records order 3, except '*',
		// which takes level.musicorder 4.
		EXPECT_EQ(S_ChangeMusic(c.Request, 3, false, false), c.Result) << c.What;
		EXPECT_EQ(print.Text(), c.Printed) << c.What;
		if (c.Name == nullptr)
		{
			EXPECT_EQ(requests.Name(), "D_OLD") << c.What;
			EXPECT_EQ(Calls, Strings{}) << c.What;
			continue;
		}
		// Each resolved request stops and deletes the old song first; the new song is not made
		// here, so Song stays null while the name and order stay recorded.
		EXPECT_EQ(Calls, (Strings{"Stop", "delete"})) << c.What;
		EXPECT_EQ(CurrentMusic.Song, nullptr) << c.What;
		EXPECT_EQ(requests.Name(), c.Name) << c.What;
		EXPECT_EQ(requests.Order(), c.Order) << c.What;
		// A stop forgets the music it stopped; a request recorded at volume 0
		// is kept to be brought back.
		EXPECT_EQ(PreviousMusic, FString(c.Name)) << c.What;
		// Looping is only checked when a name was recorded; every case requests false.
		if (*c.Name != '\0')
		{
			EXPECT_FALSE(requests.Looping()) << c.What;
		}
	}
}

TEST_F(ChangeMusicTest, TheCurrentSongIsKeptForTheSameNameAndLooping)
{
	struct Case
	{
		const char *What;
		const char *Request;
		int Order;
		bool Looping;
		bool Playing;
		bool SubsongResult;
		Strings Calls;
		int BaseOrder;
	};
	// With D_LUMP current at order 2 and looping, the same name in either case keeps the song. A
	// song that has ended is played again with looping 1 and order 2; a new order goes to
	// SetSubsong and is kept only when that succeeds; and a different looping flag stops and
	// deletes the song.
	const Case cases[] = {
	    {"playing on", "D_LUMP", 2, true, true, true, {}, 2},
	    {"ended, played again", "d_lump", 2, true, false, true, {"Play 1 2"}, 2},
	    {"another order", "D_LUMP", 5, true, true, true, {"SetSubsong 5"}, 5},
	    {"an order it lacks", "D_LUMP", 5, true, true, false, {"SetSubsong 5"}, 2},
	    {"another looping flag reloads", "D_LUMP", 2, false, true, true, {"Stop", "delete"}, 2},
	};
	for (const Case &c : cases)
	{
		FMusicRequests requests;
		Calls.clear();
		FRecordingSong *song = Install("D_LUMP", 2, true);
		song->Playing = c.Playing;
		song->SubsongResult = c.SubsongResult;
		EXPECT_TRUE(S_ChangeMusic(c.Request, c.Order, c.Looping, false)) << c.What;
		EXPECT_EQ(Calls, c.Calls) << c.What;
		EXPECT_EQ(requests.Order(), c.BaseOrder) << c.What;
		EXPECT_EQ(requests.Looping(), c.Looping) << c.What;
	}
}

TEST_F(ChangeMusicTest, APlaylistRefusesChangesThatAreNotForced)
{
	FMusicRequests requests({"D_NEW"});
	Install("D_OLD", 0, true);
	// While unforced changes are blocked, neither a new name nor null changes anything.
	requests.BlockUnforced(true);
	EXPECT_FALSE(S_ChangeMusic("D_NEW", 0, true, false));
	EXPECT_FALSE(S_ChangeMusic(nullptr, 0, true, false));
	// An unforced stop is refused the same way: the name stays D_OLD and no call reaches the song.
	S_StopMusic(false);
	EXPECT_EQ(requests.Name(), "D_OLD");
	EXPECT_EQ(Calls, Strings{});
	EXPECT_TRUE(S_ChangeMusic("D_NEW", 0, true, true));
	EXPECT_EQ(requests.Name(), "D_NEW");
}

TEST_F(ChangeMusicTest, CDNamesStopTheMusicAndTheEmptyCDLayerGivesNoSong)
{
	// Hex digits, leading zeros, a second field after a comma and a missing track number are all
	// read as CD names.
	for (const char *name : {",CD,5", ",CD,0x5,1a2b", ",cd,05", ",CD,"})
	{
		FMusicRequests requests;
		Calls.clear();
		Install("D_OLD", 1, true);
		EXPECT_FALSE(S_ChangeMusic(name, 2, true, false)) << name;
		EXPECT_EQ(Calls, (Strings{"Stop", "delete"})) << name;
		// The name stays recorded, silent, and is no restart's.
		EXPECT_EQ(requests.Name(), name) << name;
		EXPECT_EQ(requests.Order(), 0) << name;
		EXPECT_TRUE(PreviousMusic.IsEmpty()) << name;
	}
	FMusicRequests requests;
	// The name is built from the track and, when non-zero, the id in hex: track 7 with 0x1a2b
	// gives ',CD,7,1a2b', and with 0 just ',CD,7'. The call returns false either way and records
	// the looping flag.
	EXPECT_FALSE(S_ChangeCDMusic(7, 0x1a2b, false));
	EXPECT_EQ(requests.Name(), ",CD,7,1a2b");
	EXPECT_FALSE(requests.Looping());
	EXPECT_FALSE(S_ChangeCDMusic(7, 0, true));
	EXPECT_EQ(requests.Name(), ",CD,7");
	EXPECT_TRUE(requests.Looping());
	// The block refuses CD requests like any other unforced change, so the name stays ',CD,7'.
	requests.BlockUnforced(true);
	EXPECT_FALSE(S_ChangeCDMusic(8, 0, true)) << "not forced";
	EXPECT_EQ(requests.Name(), ",CD,7");
}

TEST_F(ChangeMusicTest, StartMusicPlaysOnceFromTheStart)
{
	FMusicRequests requests({"D_ONCE"});
	// S_StartMusic is an unforced request at order 0, without looping.
	EXPECT_TRUE(S_StartMusic("D_ONCE"));
	EXPECT_EQ(requests.Name(), "D_ONCE");
	EXPECT_EQ(requests.Order(), 0);
	EXPECT_FALSE(requests.Looping());
	requests.BlockUnforced(true);
	EXPECT_FALSE(S_StartMusic("D_LUMP")) << "not forced";
}

TEST_F(ChangeMusicTest, StoppingResumesAPausedSongAndKeepsItsNameForARestart)
{
	for (bool paused : {false, true})
	{
		Calls.clear();
		Install("D_LUMP", 3, true);
		MusicIsPaused = paused;
		// A paused song is resumed before it is stopped, but the pause flag is not cleared by the
		// stop.
		S_StopMusic(true);
		EXPECT_EQ(Calls, (paused ? Strings{"Resume", "Stop", "delete"} : Strings{"Stop", "delete"}));
		EXPECT_EQ(CurrentMusic.Song, nullptr);
		EXPECT_TRUE(CurrentMusic.Name.IsEmpty());
		EXPECT_EQ(PreviousMusic, FString("D_LUMP"));
		EXPECT_EQ(MusicIsPaused, paused) << "the pause is the pause code's";
		// Cleared by hand so the next pass starts unpaused.
		MusicIsPaused = false;
	}
	// Nothing current: nothing to keep.
	PreviousMusic = "D_EARLIER";
	S_StopMusic(true);
	EXPECT_EQ(PreviousMusic, FString("D_EARLIER"));
}

TEST_F(ChangeMusicTest, GetMusicReportsTheNameAndOrder)
{
	const char *name = "stale";
	// With nothing current, the order is 0 and the name pointer is overwritten with null rather
	// than left stale.
	EXPECT_EQ(S_GetMusic(&name), 0);
	EXPECT_EQ(name, nullptr);
	Install("D_LUMP", 6, true);
	EXPECT_EQ(S_GetMusic(&name), 6);
	EXPECT_STREQ(name, "D_LUMP");
}

TEST_F(ChangeMusicTest, AMIDIDeviceChangeRestartsOnlyMIDISongs)
{
	for (bool midi : {false, true})
	{
		Calls.clear();
		Install("D_LUMP", 3, false, midi);
		S_MIDIDeviceChanged();
		// Installed at order 3 without looping, a MIDI song gets two Stop calls and then Play with
		// looping 0 and order 3, and stays current; a non-MIDI song gets no call.
		EXPECT_EQ(Calls, (midi ? Strings{"Stop", "Stop", "Play 0 3"} : Strings{})) << midi;
		EXPECT_NE(CurrentMusic.Song, nullptr);
		S_StopMusic(true);
	}
	Calls.clear();
	S_MIDIDeviceChanged(); // no song: nothing to restart
	EXPECT_EQ(Calls, Strings{});
}

TEST_F(ChangeMusicTest, MusicRecordedAtVolumeZeroStartsWhenTheVolumeRises)
{
	const FBytes song = MusSong();
	Load(WadBuilder().Lump("D_SONG", Bytes(song.begin(), song.end())).Build());
	{
		FMusicRequests requests;
		// At music volume zero the request succeeds without making a song: the name is current and
		// also kept in PreviousMusic.
		EXPECT_TRUE(S_ChangeMusic("D_SONG", 0, true, false));
		EXPECT_EQ(CurrentMusic.Song, nullptr);
		EXPECT_EQ(requests.Name(), "D_SONG");
		EXPECT_EQ(PreviousMusic, FString("D_SONG"));
		// The volume's change restarts the music where callbacks run; the
		// call brings it back either way.
		snd_musicvolume = 0.5f;
		// The song is made from the kept name with looping as first requested, and PreviousMusic
		// is emptied.
		S_RestartMusic();
		EXPECT_NE(CurrentMusic.Song, nullptr);
		EXPECT_EQ(requests.Name(), "D_SONG");
		EXPECT_TRUE(CurrentMusic.Loop);
		EXPECT_TRUE(PreviousMusic.IsEmpty());
		// Set back to zero, so later requests in the fixture make no songs.
		snd_musicvolume = 0.f;
	}
}

TEST_F(ChangeMusicTest, SongsAreMadeFromTheLumpOrNotAtAll)
{
	const FBytes song = MusSong();
	Load(WadBuilder().Lump("D_SONG", Bytes(song.begin(), song.end())).Lump("D_JUNK", 100).Build());
	const float volume = snd_musicvolume;
	// A volume above zero lets songs be made; the old value is put back at the end.
	snd_musicvolume = 0.5f;
	Install("D_OLD", 1, true);
	// Made and started: the order it started at is kept.
	EXPECT_TRUE(S_ChangeMusic("D_SONG", 0, false, false));
	ASSERT_NE(CurrentMusic.Song, nullptr);
	EXPECT_TRUE(CurrentMusic.Song->IsValid());
	EXPECT_EQ(Calls, (Strings{"Stop", "delete"}));
	const char *name;
	EXPECT_EQ(S_GetMusic(&name), 0);
	EXPECT_STREQ(name, "D_SONG");
	// Data no reader knows: the old song is gone, the name stays in silence.
	EXPECT_FALSE(S_ChangeMusic("D_JUNK", 2, true, false));
	EXPECT_EQ(CurrentMusic.Song, nullptr);
	EXPECT_EQ(S_GetMusic(&name), 0);
	EXPECT_STREQ(name, "D_JUNK");
	EXPECT_TRUE(PreviousMusic.IsEmpty());
	S_StopMusic(true);
	PreviousMusic = "";
	snd_musicvolume = volume;
}

TEST_F(ChangeMusicTest, AWaveLumpIsHeardThroughTheMixer)
{
	// The mixing back end without a device: what it mixes is rendered here.
	SoundRenderer *saved = GSnd;
	std::unique_ptr<MixerSoundRenderer> mixer;
	{
		FPrintCapture quiet;
		mixer = std::make_unique<MixerSoundRenderer>(false);
	}
	GSnd = mixer.get();
	// The tone and its WAV are written at the mixer's own output rate.
	const int rate = int(mixer->GetOutputRate());
	// A steady tone of a second, long enough to be taken for a stream.
	std::vector<float> tone(static_cast<size_t>(rate));
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (i / 50) % 2 != 0 ? 0.5f : -0.5f;
	const std::vector<uint8_t> wave = WriteSoundImage(tone, rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	ASSERT_GT(wave.size(), 1024u);
	Load(WadBuilder().Lump("D_WAVE", Bytes(wave.begin(), wave.end())).Build());
	const float volume = snd_musicvolume;
	snd_musicvolume = 1.f;
	// Both the console volume and the mixer's music volume are at full, so the mixed peak can pass
	// 0.1.
	mixer->SetMusicVolume(1.f);

	// Room for 4,800 frames of every output channel, reused by each mix.
	std::vector<float> out(size_t(4800) * size_t(mixer->GetOutputChannels()));
	mixer->Mix(out.data(), 4800);
	EXPECT_EQ(AudioMeasures::Peak(out), 0.f) << "no music yet";
	ASSERT_TRUE(S_ChangeMusic("D_WAVE", 0, true, false));
	ASSERT_NE(CurrentMusic.Song, nullptr);
	mixer->Mix(out.data(), 4800);
	EXPECT_GT(AudioMeasures::Peak(out), 0.1f);
	S_StopMusic(true);
	mixer->Mix(out.data(), 4800);
	EXPECT_EQ(AudioMeasures::Peak(out), 0.f) << "stopped";

	PreviousMusic = "";
	snd_musicvolume = volume;
	// GSnd is put back before the mixer is destroyed, so it never points at a freed renderer.
	GSnd = saved;
	mixer.reset();
}

} // namespace
