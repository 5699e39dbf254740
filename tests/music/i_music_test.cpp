// Song objects, starting a song, the music volume chain, start-up and
// shutdown, and the dump commands.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/stats.h"
#include "music/i_music.h"
#include "music/midistreamer.h"
#include "music/pseudo_devices.h"
#include "music/softsynth_device.h"
#include "objects/dargs.h"
#include "scripting/vm/vm.h"
#include "softsynths/timidity.h"
#include "softsynths/wildmidi_lib.h"
#include "support/command_line.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/script_midi_song.h"
#include "support/temp_dir.h"

// The tests read and set these console variables: the master volume is saved and restored around
// each test, and the other two pick the sample synthesizer's setup in the start-up test.
EXTERN_CVAR(Float, snd_mastervolume)
EXTERN_CVAR(Bool, midi_dmxgus)
EXTERN_CVAR(String, midi_config)

namespace
{

// A song that only notes what is done to it.
class FNotingSong : public MusInfo
{
public:
	// A song made unplayable leaves Status stopped, so IsPlaying answers false; the Start test
	// uses that to check that such a song is not made current.
	void Play(bool looping, int) override
	{
		Calls.push_back("Play");
		Looping = looping;
		if (Playable)
			Status = STATE_Playing;
	}
	void Pause() override {}
	void Resume() override {}
	// Start is expected to call this before Play, as the recorded "Stop", "Play" order in the
	// Start cases shows.
	void Stop() override
	{
		Calls.push_back("Stop");
		Status = STATE_Stopped;
	}
	bool IsPlaying() override { return Status == STATE_Playing; }
	bool IsValid() const override { return true; }
	void MusicVolumeChanged() override { Calls.push_back("MusicVolumeChanged"); }
	void Update() override { Calls.push_back("Update"); }
	// The rate is recorded so the writewave test can see which rate reached the song; with Dumper
	// false no dumper is returned, which the dump command reports as a song that cannot be saved
	// as wave data.
	MusInfo *GetWaveDumper(const char *, int rate) override
	{
		Calls.push_back("GetWaveDumper " + std::to_string(rate));
		return Dumper ? new FNotingSong : nullptr;
	}

	// Every overridden call that matters is appended here in order, and the tests compare the
	// whole list.
	std::vector<std::string> Calls;
	bool Playable = true;
	bool Dumper = false;
};

// Puts the music globals back the way a test found them.
class MusicTest : public testing::Test
{
protected:
	// Each test starts with both relative factors at 1, music allowed and no current song, because
	// the functions under test read and write these globals.
	void SetUp() override
	{
		relative_volume = 1.f;
		saved_relative_volume = 1.f;
		nomusic = false;
		currSong = nullptr;
		SavedMusic = snd_musicvolume;
		SavedMaster = snd_mastervolume;
		// Commands wait while the game starts.
		SavedState = gamestate;
		gamestate = FullConsole;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		// With callbacks on, assigning snd_musicvolume runs its callback, and the volume tests
		// count on that callback reaching the renderer.
		FBaseCVar::m_UseCallback = true;
	}
	void TearDown() override
	{
		// Stopping the trace here keeps a test that failed with tracing on from leaking recorded
		// calls into the next one.
		CallTrace.Stop();
		currSong = nullptr;
		relative_volume = 1.f;
		saved_relative_volume = 1.f;
		nomusic = false;
		snd_musicvolume = SavedMusic;
		snd_mastervolume = SavedMaster;
		gamestate = SavedState;
		FBaseCVar::m_UseCallback = SavedUseCallback;
	}

	int SavedState = 0;
	bool SavedUseCallback = false;
	float SavedMusic = 0;
	float SavedMaster = 0;
};

// The recorded FString calls are copied as std::string so they compare directly with vector
// literals.
std::vector<std::string> Noted()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

// The capture lives only for the command, so the returned text is just what that command printed.
std::string Command(const char *command)
{
	FPrintCapture capture;
	C_DoCommand(command);
	return capture.Text();
}

} // namespace

TEST(MusInfoBase, BasesAnswerAsTheSongInterfaceSays)
{
	FNotingSong song;
	MusInfo &base = song;
	EXPECT_EQ(base.Status, MusInfo::STATE_Stopped);
	EXPECT_FALSE(base.Looping);
	EXPECT_FALSE(base.IsMIDI());
	EXPECT_FALSE(base.SetPosition(1000));
	EXPECT_FALSE(base.SetSubsong(1));
	EXPECT_EQ(base.GetOPLDumper("x"), nullptr);
	EXPECT_STREQ(base.GetStats().GetChars(), "No stats available for this song");
	// The state values are checked as numbers as well as names.
	EXPECT_EQ(MusInfo::STATE_Stopped, 0);
	EXPECT_EQ(MusInfo::STATE_Playing, 1);
	EXPECT_EQ(MusInfo::STATE_Paused, 2);
}

// Deleting an unrelated song leaves currSong alone, but deleting the current one clears it.
TEST_F(MusicTest, DeletingTheCurrentSongLeavesNoneCurrent)
{
	auto *other = new FNotingSong;
	auto *song = new FNotingSong;
	currSong = song;
	delete other;
	EXPECT_EQ(currSong, song);
	delete song;
	EXPECT_EQ(currSong, nullptr);
}

TEST_F(MusicTest, StartCarriesTheRelativeVolumeAcrossSongs)
{
	FPullSoundHarness harness;
	struct Case
	{
		const char *name;
		bool nomusic;
		const char *before; // a command run before Start, or null
		float relative;
		bool playable;
		float wantRelative;
		float wantSaved;
		std::vector<std::string> wantCalls;
		bool wantCurrent;
	};
	// Worked case: "testmusicvol 0.5" sets the relative volume to 0.5; Start with 0.8 then gives
	// 0.4 and keeps 0.8 as the saved factor. A relative of 0 or -1 leaves both factors as they
	// were.
	const Case cases[] = {
		{"no music", true, nullptr, 0.8f, true, 1.f, 1.f, {}, false},
		{"a command factor survives the change", false, "testmusicvol 0.5", 0.8f, true, 0.4f, 0.8f,
			{"Stop", "Play", "MusicVolumeChanged"}, true},
		{"zero keeps both factors", false, nullptr, 0.f, true, 1.f, 1.f, {"Stop", "Play", "MusicVolumeChanged"}, true},
		{"minus one keeps both factors", false, "testmusicvol 0.5", -1.f, true, 0.5f, 1.f,
			{"Stop", "Play", "MusicVolumeChanged"}, true},
		{"a song that does not play is not current", false, nullptr, 1.f, false, 1.f, 1.f, {"Stop", "Play"}, false},
	};
	for (const Case &c : cases)
	{
		// Every case starts from factors of 1 and no current song, so no case depends on the one
		// before it.
		relative_volume = saved_relative_volume = 1.f;
		nomusic = c.nomusic;
		currSong = nullptr;
		if (c.before != nullptr)
			C_DoCommand(c.before);
		FNotingSong song;
		song.Playable = c.playable;
		CallTrace.Start();
		song.Start(true, c.relative, 0);
		EXPECT_FLOAT_EQ(relative_volume, c.wantRelative) << c.name;
		EXPECT_FLOAT_EQ(saved_relative_volume, c.wantSaved) << c.name;
		EXPECT_EQ(song.Calls, c.wantCalls) << c.name;
		EXPECT_EQ(currSong == &song, c.wantCurrent) << c.name;
		// Without a current song the volume chain asks for the music again.
		EXPECT_EQ(Noted() == std::vector<std::string>{"S_RestartMusic"}, !c.nomusic && !c.wantCurrent) << c.name;
		CallTrace.Stop();
	}
}

// Applied volume is the clamped music volume times the relative volume times the master volume.
TEST_F(MusicTest, ApplyingTheMusicVolumeClampsScalesAndTellsTheSong)
{
	FPullSoundHarness harness;
	snd_mastervolume = 0.5f;
	relative_volume = 1.5f;

	struct Case
	{
		float set;
		float stored;
		float applied;
	};
	// With master 0.5 and relative 1.5: 1.5 is stored as 1 and applied as 0.75; -0.2 becomes 0;
	// 0.4 gives 0.4 × 1.5 × 0.5 = 0.3.
	const Case cases[] = {{1.5f, 1.f, 0.75f}, {-0.2f, 0.f, 0.f}, {0.4f, 0.4f, 0.3f}};
	for (const Case &c : cases)
	{
		harness.Renderer.MusicVolumes.clear();
		snd_musicvolume = c.set;
		EXPECT_FLOAT_EQ(float(snd_musicvolume), c.stored) << c.set;
		// Storing the clamped value ran the callback again, which applied it.
		ASSERT_EQ(harness.Renderer.MusicVolumes.size(), 1u) << c.set;
		EXPECT_FLOAT_EQ(harness.Renderer.MusicVolumes[0], c.applied) << c.set;
	}

	// The product is clamped to 1 as well.
	relative_volume = 2.f;
	// 0.9 × 2 × 1 = 1.8, which is applied as 1.
	snd_mastervolume = 1.f;
	harness.Renderer.MusicVolumes.clear();
	snd_musicvolume = 0.9f;
	EXPECT_FLOAT_EQ(harness.Renderer.MusicVolumes.back(), 1.f);

	// With a song current, the song hears of it instead of a restart.
	FNotingSong song;
	currSong = &song;
	CallTrace.Start();
	snd_musicvolume = 0.5f;
	EXPECT_EQ(song.Calls, std::vector<std::string>{"MusicVolumeChanged"});
	EXPECT_TRUE(Noted().empty());
	// Once no song is current, the same change asks for the music to be restarted instead.
	currSong = nullptr;
	snd_musicvolume = 0.6f;
	EXPECT_EQ(Noted(), std::vector<std::string>{"S_RestartMusic"});
}

TEST_F(MusicTest, SetMusicVolumeClampsTheFactorAndScalesBySavedVolume)
{
	FPullSoundHarness harness;
	snd_mastervolume = 1.f;
	snd_musicvolume = 1.f;
	saved_relative_volume = 0.8f;
	struct Case
	{
		float factor;
		float relative;
	};
	// With a saved factor of 0.8: 3 is clamped to 2, giving 1.6, which is applied as 1; 0.5 gives
	// 0.4; -1 gives 0.
	for (const Case &c : {Case{3.f, 1.6f}, Case{0.5f, 0.4f}, Case{-1.f, 0.f}})
	{
		harness.Renderer.MusicVolumes.clear();
		I_SetMusicVolume(c.factor);
		EXPECT_FLOAT_EQ(relative_volume, c.relative) << c.factor;
		ASSERT_EQ(harness.Renderer.MusicVolumes.size(), 1u);
		EXPECT_FLOAT_EQ(harness.Renderer.MusicVolumes[0], c.relative > 1.f ? 1.f : c.relative) << c.factor;
	}
}

TEST_F(MusicTest, TestMusicVolPrintsOrSetsTheRelativeVolumeUnclamped)
{
	FPullSoundHarness harness;
	relative_volume = 0.25f;
	// Without an argument the command only prints the current relative volume.
	EXPECT_EQ(Command("testmusicvol"), "Current relative volume is 0.25\n");
	snd_mastervolume = 1.f;
	snd_musicvolume = 0.5f;
	harness.Renderer.MusicVolumes.clear();
	// The command stores 3 as given; applied, 0.5 × 3 × 1 = 1.5 is clamped to 1.
	C_DoCommand("testmusicvol 3");
	EXPECT_FLOAT_EQ(relative_volume, 3.f);
	ASSERT_EQ(harness.Renderer.MusicVolumes.size(), 1u);
	EXPECT_FLOAT_EQ(harness.Renderer.MusicVolumes[0], 1.f);
}

TEST_F(MusicTest, StartUpAndShutdownCallTheSynthesizersInOrder)
{
	FPullSoundHarness harness;
	// Shutting music down first, then reading the call counters, gives each round a known
	// baseline.
	I_ShutdownMusic(false);
	const int loads = Timidity::LoadConfigCalls;
	const int frees = Timidity::FreeAllCalls;
	// The second synthesizer runs on a configuration of one patch line, so
	// that its shutdown shows as its rate going back to 0.
	TempDir dir;
	dir.Write("wildmidi.cfg", "0 piano\n");
	const std::string config = dir.File("wildmidi.cfg");
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	// The sample synthesizer's configuration is read at each start and
	// freed at each shutdown.
	dir.Write("synth.cfg", "bank 0\n0 piano\n");
	midi_dmxgus = false;
	midi_config = dir.File("synth.cfg").c_str();

	struct Case
	{
		std::vector<const char *> args;
		bool nomusic;
	};
	// Both -nomusic and -nosound set nomusic, yet every round still loads the sample configuration
	// once.
	const Case cases[] = {{{"prog"}, false}, {{"prog", "-nomusic"}, true}, {{"prog", "-nosound"}, true}};
	int round = 0;
	for (const Case &c : cases)
	{
		// The global arguments are swapped for this round's and put back before shutdown.
		DArgs *saved = Args;
		Args = NewArgs(std::vector<std::string>(c.args.begin(), c.args.end()));
		I_InitMusic();
		EXPECT_EQ(nomusic, c.nomusic);
		round++;
		EXPECT_EQ(Timidity::LoadConfigCalls, loads + round);
		ASSERT_NE(Timidity::tonebank[0], nullptr);
		EXPECT_STREQ(Timidity::tonebank[0]->tone[0].name, "piano");
		Args = saved;
		// A second shutdown does nothing; only the exit one shuts the
		// second synthesizer down.
		I_ShutdownMusic(false);
		I_ShutdownMusic(true);
		EXPECT_EQ(Timidity::FreeAllCalls, frees + round);
		EXPECT_EQ(WildMidi_GetSampleRate(), 44100);
		EXPECT_EQ(Timidity::tonebank[0], nullptr);
	}
	midi_dmxgus.ResetToDefault();
	midi_config.ResetToDefault();
	I_InitMusic();
	I_ShutdownMusicExit();
	// The exit shutdown is what brings the second synthesizer's rate back to 0.
	EXPECT_EQ(WildMidi_GetSampleRate(), 0);
	// The library is down: starting it again succeeds, and a second exit
	// shutdown does not reach it.
	ASSERT_EQ(WildMidi_Init(config.c_str(), 22050, 0), 0);
	I_ShutdownMusicExit();
	EXPECT_EQ(WildMidi_GetSampleRate(), 22050);
	// The library is shut down directly here so it does not stay up after the test.
	WildMidi_Shutdown();
	nomusic = false;

	// Passing no new action only reads the installed SIGCHLD handler; music start-up is expected
	// to have set it.
	struct sigaction action = {};
	sigaction(SIGCHLD, nullptr, &action);
	EXPECT_EQ(action.sa_handler, ChildSigHandler);
	I_InitMusic();
}

TEST_F(MusicTest, UpdateMusicUpdatesTheCurrentSong)
{
	// With no current song the update does nothing, and must not fail.
	I_UpdateMusic();
	FNotingSong song;
	currSong = &song;
	I_UpdateMusic();
	EXPECT_EQ(song.Calls, std::vector<std::string>{"Update"});
}

TEST_F(MusicTest, TheStatisticsPageShowsTheSong)
{
	FStat *page = FStat::FindStat("music");
	ASSERT_NE(page, nullptr);
	EXPECT_STREQ(page->GetStats().GetChars(), "No song playing");
	ScriptMIDISong song({});
	currSong = &song;
	// A MIDI song with no device open reports that instead of stats.
	EXPECT_STREQ(page->GetStats().GetChars(), "No MIDI device in use.");
}

TEST_F(MusicTest, DumpCommandsReportTheirProblems)
{
	FPullSoundHarness harness;
	TempDir dir;
	const std::string missing = dir.Path() + "/no/such/folder/song.mid";

	struct Case
	{
		const char *name;
		int song; // 0 none, 1 a song that is not MIDI, 2 a MIDI song
		std::string command;
		std::string printed;
	};
	const Case cases[] = {
		{"writewave, no song", 0, "writewave a.wav", "No song is currently playing.\n"},
		{"writeopl, no song", 0, "writeopl a.opl", "No song is currently playing.\n"},
		{"writemidi, no song", 0, "writemidi a.mid", "No song is currently playing.\n"},
		{"writewave without arguments", 1, "writewave", "Usage: writewave <filename> [sample rate]"},
		{"writewave with three", 1, "writewave a b c", "Usage: writewave <filename> [sample rate]"},
		{"no wave dumper", 1, "writewave a.wav", "Current song cannot be saved as wave data.\n"},
		{"writeopl usage", 1, "writeopl", "Usage: writeopl <filename>\n"},
		{"no OPL dumper", 1, "writeopl a.opl", "Current song cannot be saved as OPL data.\n"},
		{"writemidi usage", 1, "writemidi a b", "Usage: writemidi <filename>"},
		{"not MIDI", 1, "writemidi a.mid", "Current song is not MIDI-based.\n"},
		{"cannot open", 2, "writemidi " + missing, "Could not open " + missing + ".\n"},
		{"refused from scripts", 2, "writemidi a.mid", "\034GCannot execute unsafe command \034Fwritemidi\n"},
	};
	for (const Case &c : cases)
	{
		FNotingSong plain;
		ScriptMIDISong midi({{0, FScriptMIDIEvent::Short, 0x643C90}});
		MusInfo *songs[] = {nullptr, &plain, &midi};
		// The index picks no song, a song that is not MIDI, or a MIDI song, as the case field
		// describes.
		currSong = songs[c.song];
		// The unsafe scope is on only for the case that expects writemidi to be refused.
		FUnsafeScope scope(strcmp(c.name, "refused from scripts") == 0);
		std::string printed = Command(c.command.c_str());
		// The usage texts without a line feed run into the next line.
		if (!printed.empty() && printed.back() == '\n' && c.printed.back() != '\n')
			printed.pop_back();
		EXPECT_EQ(printed, c.printed) << c.name;
		// The songs are destroyed at the end of each round, so none may be left current.
		currSong = nullptr;
	}
}

TEST_F(MusicTest, WriteWavePlaysTheDumperAtTheGivenRate)
{
	FNotingSong song;
	song.Dumper = true;
	currSong = &song;
	Command("writewave a.wav 22050");
	// Without a rate argument the dumper is asked for rate 0.
	Command("writewave a.wav");
	EXPECT_EQ(song.Calls, (std::vector<std::string>{"GetWaveDumper 22050", "GetWaveDumper 0"}));
}

TEST_F(MusicTest, WriteMidiFailsLoudlyOnAShortWrite)
{
	ScriptMIDISong song({{0, FScriptMIDIEvent::Short, 0x643C90}});
	currSong = &song;
	// The full device takes nothing.
	EXPECT_EQ(Command("writemidi /dev/full"), "Could not write to music file.\n");
}

TEST_F(MusicTest, ScriptsSetTheMusicVolumeThroughObject)
{
	const AFuncDesc *record = nullptr;
	// The registered native function records are searched for the script-visible
	// DObject.SetMusicVolume.
	FRecordSections<AFuncDesc>::ForEach([&record](const AFuncDesc *desc) {
		if (strcmp(desc->ClassName, "DObject") == 0 && strcmp(desc->FuncName, "SetMusicVolume") == 0)
			record = desc;
	});
	ASSERT_NE(record, nullptr);

	FPullSoundHarness harness;
	snd_mastervolume = 1.f;
	snd_musicvolume = 1.f;
	saved_relative_volume = 0.8f;
	harness.Renderer.MusicVolumes.clear();
	VMValue params[1];
	// Factor 0.5 with a saved factor of 0.8 gives a relative volume of 0.4, and with music and
	// master at 1 that is also the applied volume.
	params[0] = VMValue(0.5);
	TArray<VMValue> defaults;
	// The native call is expected to return 0.
	EXPECT_EQ(record->Function(params, defaults, 1, nullptr, 0), 0);
	EXPECT_FLOAT_EQ(relative_volume, 0.4f);
	ASSERT_EQ(harness.Renderer.MusicVolumes.size(), 1u);
	EXPECT_FLOAT_EQ(harness.Renderer.MusicVolumes[0], 0.4f);
}
