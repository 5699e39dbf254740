// Music a mod ships beside the engine archive: its lumps are found in the
// lump directory, its sound definitions give their MIDI devices, and each
// becomes the song of its format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "music/gme_song.h"
#include "music/midi_song.h"
#include "music/module_song.h"
#include "music/music_formats.h"
#include "music/opl_core.h"
#include "music/opl_song.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_musictables.h"
#include "sound/s_sound.h"
#include "support/midi_builder.h"
#include "support/module_builder.h"
#include "support/music_fixtures.h"
#include "support/program_runner.h"
#include "support/pull_sound_renderer.h"
#include "support/temp_dir.h"
#include "support/vgm_builder.h"
#include "support/zip_builder.h"
#include "video/gi.h"
#include "video/mediaimports.h"

namespace music_archive_tests
{

namespace
{

// Builds a zip mod that holds a sound-definition text and four music lumps of different formats,
// mounts it after the engine archive, and checks that each lump registers as the song class of its
// format. The fixture swaps in its own game type and music table before each test and restores
// them afterwards. It also clears the parsed sound data and unloads every archive, so later tests
// start from the same global state. Register finds a lump by name in the music namespace and hands
// it to I_RegisterSong together with any device setting keyed by that same name. The test ends by
// playing the tracker module and measuring its first buffer.
Bytes ToBytes(const FBytes &bytes)
{
	return Bytes(bytes.begin(), bytes.end());
}

Bytes Text(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

class MusicArchiveTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedGame = gameinfo.gametype;
		SavedOrsek = MediaImports.OrsekMusic;
		MediaImports.OrsekMusic = &OrsekMusic;
		gameinfo.gametype = GAME_Yelk;
		// Cleared because with nomusic set I_RegisterSong gives no song at all.
		nomusic = false;
	}
	void TearDown() override
	{
		S_ClearSoundData();
		Wads.DeleteAll();
		gameinfo.gametype = SavedGame;
		MediaImports.OrsekMusic = SavedOrsek;
		// Registering the capture sets the core from the mod's device setting, so it is put back
		// for the tests that follow.
		current_opl_core = 0;
	}

	std::unique_ptr<MusInfo> Register(const char *name)
	{
		const int lump = Wads.CheckNumForName(name, NAMESPACE_MUSIC);
		EXPECT_GE(lump, 0) << name;
		// A missing lump has already failed the expectation; returning null here avoids reopening
		// lump -1.
		if (lump < 0)
			return nullptr;
		// Null when the sound definitions name no device for this lump. The key is the lump's
		// short name, so the "capture" line of sndinfo.txt matches the lump music/capture.dro.
		MidiDeviceSetting *setting = MidiDevices.CheckKey(FName(name));
		return std::unique_ptr<MusInfo>(I_RegisterSong(Wads.ReopenLumpNum(lump), setting));
	}

	FPullSoundHarness Harness;
	TempDir Dir;
	TMap<int, FString> OrsekMusic;
	int SavedGame = 0;
	TMap<int, FString> *SavedOrsek = nullptr;
};

} // namespace

TEST_F(MusicArchiveTest, AModsMusicBesideTheEngineArchive)
{
	FSmfFile midi;
	midi.Format = 0;
	// One format-0 track: a note on at delta 0, its note off after delta 0x60, then the
	// end-of-track meta event.
	midi.Tracks.push_back({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
	FGzipFile gzip;
	gzip.Name = "packed.mid";
	const Bytes mod = ZipBuilder()
	                      .Stored("sndinfo.txt", Text("$mididevice capture opl , 2\n"))
	                      .Stored("music/tracker.mod", ToBytes(FProTrackerModule().Build()))
	                      .Stored("music/capture.dro", ToBytes(RawOPLCapture("DBRAWOPL")))
	                      .Stored("music/packed.mid", ToBytes(gzip.Build(midi.Build())))
	                      .Stored("music/console.vgm", ToBytes(FVgmFile().Build()))
	                      .Build();
	Dir.Write("mod.pk3", std::string(mod.begin(), mod.end()));
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	files.Push(FString(Dir.File("mod.pk3").c_str()));
	// The mod is added after the engine archive. S_ParseSndInfo has to run after this so it sees
	// the mod's sound-definition lump.
	Wads.InitMultipleFiles(files);
	S_ParseSndInfo(false);

	auto tracker = Register("tracker");
	EXPECT_NE(dynamic_cast<input_mod *>(tracker.get()), nullptr);
	auto capture = Register("capture");
	EXPECT_NE(dynamic_cast<OPLMUSSong *>(capture.get()), nullptr);
	// The setting's arguments are "2", so the capture picks core 2.
	EXPECT_EQ(current_opl_core, 2) << "the core named by the mod's device setting";
	auto packed = Register("packed");
	EXPECT_NE(dynamic_cast<MIDISong2 *>(packed.get()), nullptr);
	auto console = Register("console");
	EXPECT_NE(dynamic_cast<GMESong *>(console.get()), nullptr);

	// The module plays from the lump's bytes.
	console.reset();
	packed.reset();
	capture.reset();
	tracker->Play(false, 0);
	EXPECT_EQ(tracker->Status, MusInfo::STATE_Playing);
	FPullStream *stream = Harness.Renderer.Latest();
	// ASSERT ends the test before the buffer is read if the first pull fails.
	ASSERT_TRUE(stream->Pull());
	float peak = 0;
	for (float v : stream->Buffer)
		peak = std::max(peak, std::abs(v));
	// A peak above 0.05 of full scale rules out a silent or near-silent fill.
	EXPECT_GT(peak, 0.05f);
}

} // namespace music_archive_tests
