// The whole-song devices: the sound system's, which hands the exported song
// to the back end, and the external player's, run here with a small player
// of the project's own in place of the real program, and once with the real
// program on a generated SoundFont.

#include <cmath>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "music/midistreamer.h"
#include "music/pseudo_devices.h"
#include "sound/i_soundrenderer.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/pull_sound_renderer.h"
#include "support/script_midi_song.h"
#include "support/sf2_builder.h"
#include "support/temp_dir.h"

// The TiMidity++ settings are declared here so the tests can set them directly; TearDown puts
// every one back to its default.
EXTERN_CVAR(Int, snd_mididevice)
EXTERN_CVAR(String, timidity_exe)
EXTERN_CVAR(String, timidity_extargs)
EXTERN_CVAR(String, timidity_chorus)
EXTERN_CVAR(String, timidity_reverb)
EXTERN_CVAR(Bool, timidity_stereo)
EXTERN_CVAR(Bool, timidity_8bit)
EXTERN_CVAR(Bool, timidity_byteswap)
EXTERN_CVAR(Float, timidity_mastervolume)
EXTERN_CVAR(Int, timidity_pipe)
EXTERN_CVAR(Int, timidity_frequency)

namespace
{

using PseudoEv = FScriptMIDIEvent;

// A note on key 60 every 10 ticks, played forever by an inner loop.
std::vector<PseudoEv> LoopedNote()
{
	// The two events of 10 ticks make a 20-tick loop body. With a loop limit of 0 the export
	// repeats it, and the looping case below counts 30 note-ons.
	return {{10, PseudoEv::Short, 0x643C90}, {10, PseudoEv::Short, 0x003C80}, {0, PseudoEv::Loop, 0, {}, 0, 0}};
}

// A note-on at tick 0 and its note-off 48 ticks later, with no loop event, so the song has a
// definite end.
std::vector<PseudoEv> ShortSong()
{
	return {{0, PseudoEv::Short, 0x643C90}, {48, PseudoEv::Short, 0x003C80}};
}

// Copies the TArray that CreateSMF fills into a std::vector, so EXPECT_EQ can compare it with the
// bytes the renderer recorded. Tests pass a separate reference song rather than the one the device
// consumed.
std::vector<uint8_t> Exported(ScriptMIDISong &song, int looplimit)
{
	TArray<uint8_t> bytes;
	song.CreateSMF(bytes, looplimit);
	return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
}

// How often key 60 starts with velocity 100 in an exported file.
int NoteOnsIn(const std::vector<uint8_t> &file)
{
	// Counts every adjacent 0x3C 0x64 pair in the raw bytes without parsing the track structure.
	// The expected counts in the tests are therefore counts of byte pairs.
	int count = 0;
	for (size_t i = 0; i + 1 < file.size(); i++)
		count += file[i] == 0x3C && file[i + 1] == 0x64;
	return count;
}

std::string ReadFile(const std::string &path)
{
	// If the file is missing, nothing is read and the result is "". The pid polling loops rely on
	// this, because atoi("") gives 0 and they keep waiting.
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Splits on newlines with no trailing empty entry. The fake player's argument file holds one
// argument per line.
std::vector<std::string> Lines(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// Splits on any whitespace. The argument-file test compares this split of the command line with
// the argv the player received.
std::vector<std::string> SplitWords(const std::string &text)
{
	std::vector<std::string> words;
	std::istringstream in(text);
	for (std::string word; in >> word;)
		words.push_back(word);
	return words;
}

// A back end whose whole-file streams exist, so the sound system's device
// has one to play.
class FFileStreamRenderer : public FPullSoundRenderer
{
public:
	// Calls the base first so the harness still records the opened bytes and flags. It then
	// returns a real stream, so the device gets a non-null Stream and Resume has something to
	// play.
	SoundStream *OpenStream(FileReader *reader, int flags) override
	{
		FPullSoundRenderer::OpenStream(reader, flags);
		return new FPullStream(*this, nullptr, 0, 0, 0, nullptr);
	}
	using SoundRenderer::OpenStream;
};

// The using declarations only expose protected members so the tests can inspect them.
class FSndSysProbe : public SndSysMIDIDevice
{
public:
	using SndSysMIDIDevice::LoopStream;
	using SndSysMIDIDevice::Running;
	using SndSysMIDIDevice::Stream;
};

class FTimidityProbe : public TimidityPPMIDIDevice
{
public:
	// The text given here goes straight to the device's constructor. One test passes a shell
	// command to show that it is never run.
	explicit FTimidityProbe(const char *args = "") : TimidityPPMIDIDevice(args) {}
	using TimidityPPMIDIDevice::ChildPid;
	using TimidityPPMIDIDevice::CommandLine;
	using TimidityPPMIDIDevice::LoopFlagPos;
	using TimidityPPMIDIDevice::PipeRead;
	using TimidityPPMIDIDevice::PipeWrite;
	using TimidityPPMIDIDevice::Stream;
	using TimidityPPMIDIDevice::TempFile;
};

// Every TiMidity++ setting back at its default afterwards, and the SIGCHLD
// handler installed as music start-up installs it.
class TimidityTest : public testing::Test
{
protected:
	// Installs ChildSigHandler for SIGCHLD with SA_RESTART, so system calls it interrupts are
	// restarted, and keeps the previous action for TearDown. Enabling cvar callbacks makes
	// assignments to the timidity settings run their callbacks; the volume test depends on this.
	void SetUp() override
	{
		struct sigaction action = {};
		action.sa_handler = ChildSigHandler;
		action.sa_flags = SA_RESTART;
		sigaction(SIGCHLD, &action, &SavedAction);
		SavedDevice = snd_mididevice;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = true;
	}
	void TearDown() override
	{
		// Each setting is reset while callbacks are still enabled, before m_UseCallback is
		// restored, so no case leaks its values into the next test.
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&timidity_exe, &timidity_extargs, &timidity_chorus,
				 &timidity_reverb, &timidity_stereo, &timidity_8bit, &timidity_byteswap, &timidity_mastervolume,
				 &timidity_pipe, &timidity_frequency})
			var->ResetToDefault();
		FBaseCVar::m_UseCallback = SavedUseCallback;
		snd_mididevice = SavedDevice;
		// The saved SIGCHLD action is restored last, after the settings and device choice.
		sigaction(SIGCHLD, &SavedAction, nullptr);
	}

	// Plays a song through the fake player until the stream ends; the
	// bytes the stream was given.
	std::vector<uint8_t> PullUntilEnd(ScriptMIDISong &song)
	{
		// Each successful pull appends one whole stream buffer (stream->Bytes bytes). The loop
		// stops when there is no stream or PullLatest reports the end. The 30-second deadline
		// bounds a player that never finishes, and the short sleep gives the player time to write.
		std::vector<uint8_t> pulled;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (std::chrono::steady_clock::now() < deadline)
		{
			FPullStream *stream = Harness.Renderer.Latest();
			if (stream == nullptr || !Harness.Renderer.PullLatest())
				break;
			const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream->Buffer.data());
			pulled.insert(pulled.end(), bytes, bytes + stream->Bytes);
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		(void)song;
		return pulled;
	}

	// The harness installs the pull renderer that every stream in these tests is opened on. Dir is
	// the scratch directory for argument, pid and font files.
	FPullSoundHarness Harness;
	TempDir Dir;
	struct sigaction SavedAction = {};
	int SavedDevice = -1;
	bool SavedUseCallback = false;
};

// The fake player's ramp: sample k is 1 + k % 30000.
std::vector<uint8_t> Ramp(int frames)
{
	// Writes frames*2 little-endian 16-bit samples, for example k=0 gives bytes 01 00 and k=30000
	// wraps back to 1. No sample is ever zero, so every ramp frame counts as sounding.
	std::vector<uint8_t> bytes;
	for (int k = 0; k < frames * 2; k++)
	{
		const int sample = 1 + k % 30000;
		bytes.push_back(uint8_t(sample & 0xFF));
		bytes.push_back(uint8_t(sample >> 8));
	}
	return bytes;
}

// The frames of a 16-bit stereo stream with its silent frames left out.
std::vector<uint8_t> SoundingFrames(const std::vector<uint8_t> &bytes)
{
	// Walks whole 4-byte frames only, so a trailing partial frame is ignored. A frame is dropped
	// only when all four of its bytes are zero.
	std::vector<uint8_t> out;
	for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
	{
		if (bytes[i] | bytes[i + 1] | bytes[i + 2] | bytes[i + 3])
			out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i) + 4);
	}
	return out;
}

} // namespace

// With no stream the port calls return 0 and Open returns 0, yet IsOpen stays false. Resume
// returns 1 for failure, while Pause still reports true.
TEST(SndSysDevice, WithoutAStreamIsAClosedMidiPort)
{
	FSndSysProbe device;
	MIDIDevice &base = device;
	EXPECT_EQ(base.GetTechnology(), 1);
	EXPECT_EQ(base.SetTempo(500000), 0);
	EXPECT_EQ(base.SetTimeDiv(96), 0);
	EXPECT_EQ(base.StreamOut(nullptr), 0);
	EXPECT_EQ(base.StreamOutSync(nullptr), 0);
	EXPECT_EQ(base.Open(nullptr, nullptr), 0);
	EXPECT_FALSE(base.IsOpen());
	EXPECT_STREQ(base.GetStats().GetChars(), "Pseudo MIDI device not open");
	EXPECT_TRUE(device.LoopStream);
	EXPECT_EQ(base.Resume(), 1);
	EXPECT_TRUE(base.Pause(true));
}

TEST(SndSysDevice, HandsTheBackEndTheExportedSong)
{
	FPullSoundHarness harness;
	struct Case
	{
		bool looping;
		int flags;
		int noteOns;
	};
	// Looping exports with loop limit 0 and opens the stream with STREAMF_LOOP, giving 30
	// note-ons. Not looping exports with limit 1 and flags 0, giving one note-on.
	for (const Case &c : {Case{true, STREAMF_LOOP, 30}, Case{false, 0, 1}})
	{
		// Two identical songs: the device exports one and Exported builds the expected bytes from
		// the other.
		ScriptMIDISong song(LoopedNote());
		ScriptMIDISong reference(LoopedNote());
		FSndSysProbe device;
		EXPECT_FALSE(device.Preprocess(&song, c.looping));
		const std::vector<uint8_t> want = Exported(reference, c.looping ? 0 : 1);
		EXPECT_EQ(harness.Renderer.OpenedBytes, want) << c.looping;
		EXPECT_EQ(harness.Renderer.OpenedFlags, c.flags) << c.looping;
		EXPECT_EQ(NoteOnsIn(harness.Renderer.OpenedBytes), c.noteOns) << c.looping;
		EXPECT_EQ(device.LoopStream, c.looping);
		// This back end plays no whole files, so there is nothing to resume.
		EXPECT_EQ(device.Resume(), 1);
	}
}

// GSnd points to the renderer only inside the inner scope. The device is destroyed there before
// the old renderer is put back.
TEST(SndSysDevice, ResumePlaysTheStreamOnce)
{
	FFileStreamRenderer renderer;
	SoundRenderer *saved = GSnd;
	GSnd = &renderer;
	{
		ScriptMIDISong song(ShortSong());
		FSndSysProbe device;
		device.Preprocess(&song, false);
		ASSERT_NE(device.Stream, nullptr);
		EXPECT_TRUE(device.IsOpen());
		// Resume succeeds both times, yet the recorded calls show one Play: a running stream is
		// not played again.
		EXPECT_EQ(device.Resume(), 0);
		EXPECT_EQ(device.Resume(), 0);
		EXPECT_TRUE(device.Pause(true));
		device.Stop();
		EXPECT_FALSE(device.Running);
		EXPECT_EQ(renderer.Latest()->Calls, (std::vector<std::string>{"Play 0 1.00", "SetPaused 1", "Stop"}));

		// After Stop, Running is false, so Resume tries to play again. When Play fails, Resume
		// returns 1.
		renderer.StreamPlayResult = false;
		EXPECT_EQ(device.Resume(), 1);
	}
	GSnd = saved;
}

TEST_F(TimidityTest, SettingsAndTheirLimits)
{
	struct Case
	{
		FBaseCVar *var;
		const char *set;
		const char *stored;
	};
	// Frequency is clamped to 4000..65000, pipe time to at least 0, and master volume to 0..4, as
	// the stored text shows.
	const Case cases[] = {
		{&timidity_frequency, "100", "4000"},
		{&timidity_frequency, "70000", "65000"},
		{&timidity_frequency, "22050", "22050"},
		{&timidity_pipe, "-5", "0"},
		{&timidity_mastervolume, "9", "4"},
		{&timidity_mastervolume, "-1", "0"},
	};
	for (const Case &c : cases)
	{
		UCVarValue value;
		value.AsText = c.set;
		c.var->SetGenericRep(value, CVT_String);
		EXPECT_STREQ(c.var->GetGenericRep(CVT_String).AsText, c.stored) << c.var->GetName() << " " << c.set;
	}

	struct Default
	{
		FBaseCVar *var;
		const char *value;
	};
	// Each default is checked as text, and each setting must carry both CVF_ARCHIVE and
	// CVF_GLOBAL.
	const Default defaults[] = {{&timidity_exe, "timidity"}, {&timidity_extargs, ""}, {&timidity_chorus, "0"},
		{&timidity_reverb, "0"}, {&timidity_stereo, "true"}, {&timidity_8bit, "false"}, {&timidity_byteswap, "false"},
		{&timidity_mastervolume, "1"}, {&timidity_pipe, "90"}, {&timidity_frequency, "44100"}};
	for (const Default &d : defaults)
	{
		EXPECT_STREQ(d.var->GetGenericRepDefault(CVT_String).AsText, d.value) << d.var->GetName();
		EXPECT_EQ(d.var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL), uint32_t(CVF_ARCHIVE | CVF_GLOBAL)) << d.var->GetName();
	}
}

TEST_F(TimidityTest, CommandLineAndStreamFollowTheSettings)
{
	struct Case
	{
		const char *name;
		bool stereo, eightBit, byteswap;
		int pipe;
		bool refuseStream;
		bool looping;
		const char *output;   // what follows the rate option
		int streamBytes;      // 0: no stream
		int streamFlags;
		const char *printed;
	};
	const char *note = "If your soundcard cannot play more than one\nwave at a time, you will hear no music.\n";
	// 15876 bytes of 16-bit stereo are 3969 four-byte frames. Mono 8-bit frames take one byte, so
	// the same 3969 frames need 3969 bytes. A refused stream, a pipe time of 0 or a huge pipe time
	// switch the command line to -OdS1 without "-o -", and the soundcard note is printed.
	const Case cases[] = {
		{"defaults, looping", true, false, false, 90, false, true, "-o - -OrsS1 -idl ", 15876, 0, ""},
		{"defaults, not looping", true, false, false, 90, false, false, "-o - -OrsS1 -id  ", 15876, 0, ""},
		{"mono 8-bit swapped", false, true, true, 90, false, true, "-o - -OrsM8x -idl ", 3969,
			STREAMF_MONO | STREAMF_8BIT, ""},
		{"no stream", true, false, false, 90, true, true, "-OdS1 -idl ", 0, 0, "Could not create music stream.\n"},
		{"no pipe time", true, false, false, 0, false, true, "-OdS1 -idl ", 0, 0, ""},
		// Far more than a stream buffer holds: the program plays by itself.
		{"a pipe of minutes", true, false, false, 1000000, false, true, "-OdS1 -idl ", 0, 0, ""},
	};
	for (const Case &c : cases)
	{
		timidity_stereo = c.stereo;
		timidity_8bit = c.eightBit;
		timidity_byteswap = c.byteswap;
		timidity_pipe = c.pipe;
		Harness.Renderer.RefuseStreams = c.refuseStream;
		ScriptMIDISong song(ShortSong());

		FPrintCapture capture;
		FTimidityProbe device;
		ASSERT_NE(device.TempFile.GetName(), nullptr);
		EXPECT_EQ(device.Open(nullptr, nullptr), 0) << c.name;
		EXPECT_FALSE(device.Preprocess(&song, c.looping)) << c.name;
		const std::string printed = capture.Text();

		// The two spaces after the program name come from the empty extra-arguments setting. The
		// temporary file name always ends the line.
		const std::string want = std::string("timidity  -EFchorus=0 -EFreverb=0 -s44100 ") + c.output +
			device.TempFile.GetName();
		EXPECT_EQ(std::string(device.CommandLine.GetChars()), want) << c.name;
		// LoopFlagPos indexes the last letter of -idl. When not looping a space takes its place,
		// so "-id  " keeps the line the same length.
		EXPECT_EQ(device.CommandLine[device.LoopFlagPos], c.looping ? 'l' : ' ') << c.name;
		if (c.streamBytes != 0)
		{
			ASSERT_NE(device.Stream, nullptr) << c.name;
			FPullStream *stream = Harness.Renderer.Latest();
			EXPECT_EQ(stream->Bytes, c.streamBytes) << c.name;
			EXPECT_EQ(stream->Flags, c.streamFlags) << c.name;
			EXPECT_EQ(stream->Rate, 44100) << c.name;
			// A streamed case keeps a read end of the pipe open. The unstreamed cases leave
			// PipeRead at -1.
			EXPECT_GE(device.PipeRead, 0) << c.name;
			EXPECT_EQ(printed.find("soundcard"), std::string::npos) << c.name;
		}
		else
		{
			EXPECT_EQ(device.Stream, nullptr) << c.name;
			EXPECT_EQ(device.PipeRead, -1) << c.name;
			EXPECT_NE(printed.find(c.printed), std::string::npos) << c.name << printed;
			EXPECT_NE(printed.find("If your soundcard cannot play more than one"), std::string::npos) << c.name;
			EXPECT_NE(printed.find("wave at a time, you will hear no music."), std::string::npos) << c.name;
		}
		(void)note;

		// The song went to the temporary file as the export gives it.
		ScriptMIDISong reference(ShortSong());
		// The temporary file holds exactly the export, with loop limit 0 when looping and 1
		// otherwise.
		const std::vector<uint8_t> exported = Exported(reference, c.looping ? 0 : 1);
		EXPECT_EQ(ReadFile(device.TempFile.GetName()), std::string(exported.begin(), exported.end())) << c.name;
	}
}

TEST_F(TimidityTest, ATemporaryFileThatCannotBeWrittenIsReported)
{
	ScriptMIDISong song(ShortSong());
	FTimidityProbe device;
	device.Open(nullptr, nullptr);
	// A folder where the file was: it cannot be opened for writing.
	const std::string name = device.TempFile.GetName();
	// The temporary file is replaced by a directory of the same name, so opening it for writing
	// fails.
	unlink(name.c_str());
	ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
	{
		FPrintCapture capture;
		EXPECT_FALSE(device.Preprocess(&song, true));
		EXPECT_NE(capture.Text().find("Could not open temp music file\n"), std::string::npos);
	}
	// The directory is removed so the same name can become a symlink below.
	rmdir(name.c_str());

	// A full disk takes none of the song.
	ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
	{
		FPrintCapture capture;
		EXPECT_FALSE(device.Preprocess(&song, true));
		EXPECT_NE(capture.Text().find("Could not write temp music file\n"), std::string::npos);
	}
}

TEST_F(TimidityTest, WithoutATemporaryNameTheDeviceCannotStart)
{
	rlimit saved;
	getrlimit(RLIMIT_NOFILE, &saved);
	FPrintCapture capture;
	// No file can be opened, so no temporary file can be made.
	rlimit none = saved;
	none.rlim_cur = 0;
	// With an open-file limit of 0 the constructor cannot create its temporary file. The limit is
	// restored right after construction so the rest of the test can open files.
	setrlimit(RLIMIT_NOFILE, &none);
	FTimidityProbe *device = new FTimidityProbe();
	setrlimit(RLIMIT_NOFILE, &saved);

	// Without a temporary name no command line is built, and Resume then fails with 1.
	EXPECT_EQ(device->TempFile.GetName(), nullptr);
	EXPECT_TRUE(device->CommandLine.IsEmpty());
	ScriptMIDISong song(ShortSong());
	EXPECT_EQ(device->Open(nullptr, nullptr), 0);
	EXPECT_FALSE(device->Preprocess(&song, true));
	EXPECT_EQ(device->Resume(), 1);
	delete device;
	// The capture spans construction and deletion, so the message is checked only after delete.
	EXPECT_NE(capture.Text().find("Could not create temp music file\n"), std::string::npos);
}

TEST_F(TimidityTest, TheProgramGetsItsWordsLiterallyAndNoShell)
{
	// If any shell ran, touch would create this file. The final check asserts that it does not
	// exist.
	const std::string marker = Dir.File("X");
	const std::string args = Dir.File("args");
	FEnvScope env({"FAKE_MIDI_PLAYER_ARGS", "FAKE_MIDI_PLAYER_FRAMES"});
	setenv("FAKE_MIDI_PLAYER_ARGS", args.c_str(), 1);
	setenv("FAKE_MIDI_PLAYER_FRAMES", "10", 1);
	timidity_exe = THYRREL_FAKE_MIDI_PLAYER;
	// Command substitution, a tilde and a glob in the extra arguments must all reach the player
	// unexpanded.
	timidity_extargs = ("$(touch " + marker + ") ~/y *").c_str();

	// A song's device argument names a program and a shell command; neither
	// is run.
	ScriptMIDISong song(ShortSong(), 96, 500000, MIDIDEV_TIMIDITYPP);
	FTimidityProbe device(("sh -c 'touch " + marker + "'").c_str());
	ASSERT_EQ(device.Open(nullptr, nullptr), 0);
	device.Preprocess(&song, true);
	// At developer level 3 Resume prints the full command line, which the next check finds.
	DeveloperLevel developer(3);
	FPrintCapture capture;
	ASSERT_EQ(device.Resume(), 0);
	EXPECT_NE(capture.Text().find(std::string("cmd: \034G") + device.CommandLine.GetChars() + "\n"), std::string::npos);
	PullUntilEnd(song);
	device.Stop();

	// argv[0] is the program path. The extra arguments are split on spaces into separate words,
	// and the settings and temporary file follow.
	const std::vector<std::string> want = {THYRREL_FAKE_MIDI_PLAYER, "$(touch", marker + ")", "~/y", "*", "-EFchorus=0",
		"-EFreverb=0", "-s44100", "-o", "-", "-OrsS1", "-idl", device.TempFile.GetName()};
	EXPECT_EQ(Lines(ReadFile(args)), want);
	// The command line split on whitespace equals the player's argv, so no argument was quoted,
	// joined or expanded along the way.
	EXPECT_EQ(SplitWords(device.CommandLine.GetChars()), want);
	EXPECT_FALSE(Dir.Exists("X"));
}

TEST_F(TimidityTest, ThePlayersAudioArrivesInWholeFrames)
{
	const std::string args = Dir.File("args");
	FEnvScope env({"FAKE_MIDI_PLAYER_ARGS", "FAKE_MIDI_PLAYER_FRAMES", "FAKE_MIDI_PLAYER_PIECES"});
	setenv("FAKE_MIDI_PLAYER_ARGS", args.c_str(), 1);
	// The fake player writes 3000 frames of its ramp.
	setenv("FAKE_MIDI_PLAYER_FRAMES", "3000", 1);
	setenv("FAKE_MIDI_PLAYER_PIECES", "3,5,7", 1);
	timidity_exe = THYRREL_FAKE_MIDI_PLAYER;

	// A child of the test's own keeps its exit status for the test's wait,
	// though the handler is installed and the player's end is reaped.
	const pid_t own = fork();
	if (own == 0)
		_exit(7);
	ASSERT_GT(own, 0);

	ScriptMIDISong song(ShortSong(), 96, 500000, MIDIDEV_TIMIDITYPP);
	testing::internal::CaptureStderr();
	// Played without looping, so the stream ends once the player exits.
	song.Play(false, 0);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_TRUE(song.IsPlaying());
	const std::vector<uint8_t> pulled = PullUntilEnd(song);
	// The stream has ended: a later fill gives nothing, and the song is over.
	FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	// After the player's exit the stream reports Ended and a further fill gives nothing.
	EXPECT_TRUE(stream->Ended);
	EXPECT_FALSE(song.IsPlaying());
	const std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find("child gone\n"), std::string::npos);

	// With silence removed, the output is exactly the ramp. Since no ramp sample is zero, any lost
	// or extra bytes would show up here.
	EXPECT_EQ(SoundingFrames(pulled), Ramp(3000));
	// Left is zero exactly when right is zero, so every frame arrived whole and was never split
	// across two fills.
	for (size_t i = 0; i + 4 <= pulled.size(); i += 4)
		ASSERT_EQ(pulled[i + 1] == 0 && pulled[i] == 0, pulled[i + 3] == 0 && pulled[i + 2] == 0) << i;

	int status = 0;
	ASSERT_EQ(waitpid(own, &status, 0), own);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(TimidityTest, AMissingProgramEndsTheStream)
{
	// A path in the scratch directory that does not exist, so execvp fails in the child.
	timidity_exe = Dir.File("no-such-player").c_str();
	ScriptMIDISong song(ShortSong(), 96, 500000, MIDIDEV_TIMIDITYPP);
	testing::internal::CaptureStderr();
	song.Play(true, 0);
	EXPECT_EQ(song.Status, MusInfo::STATE_Playing);
	const std::vector<uint8_t> pulled = PullUntilEnd(song);
	const std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find("execvp failed\n"), std::string::npos);
	EXPECT_NE(errors.find("child gone\n"), std::string::npos);
	// Only silence was delivered, and the song is no longer playing once the child is gone.
	EXPECT_TRUE(SoundingFrames(pulled).empty());
	EXPECT_FALSE(song.IsPlaying());
}

TEST_F(TimidityTest, StoppingEndsTheRunningPlayerAndChangesItsVolume)
{
	const std::string pidFile = Dir.File("pid");
	FEnvScope env({"FAKE_MIDI_PLAYER_PID", "FAKE_MIDI_PLAYER_WAIT", "FAKE_MIDI_PLAYER_FRAMES"});
	setenv("FAKE_MIDI_PLAYER_PID", pidFile.c_str(), 1);
	setenv("FAKE_MIDI_PLAYER_WAIT", "1", 1);
	setenv("FAKE_MIDI_PLAYER_FRAMES", "100", 1);
	timidity_exe = THYRREL_FAKE_MIDI_PLAYER;

	ScriptMIDISong song(ShortSong(), 96, 500000, MIDIDEV_TIMIDITYPP);
	song.Start(true);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	ASSERT_EQ(currSong, &song);
	FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);

	// Through the setting's callback, 9 is clamped to 4 and passed to the running stream as its
	// volume.
	timidity_mastervolume = 9.f;
	EXPECT_EQ(stream->Calls.back(), "SetVolume 4.00");

	// The player writes its id when it starts.
	pid_t pid = 0;
	// Polls for up to 2000 × 5 ms, about 10 seconds. ReadFile gives "" until the player writes,
	// which atoi turns into 0.
	for (int i = 0; i < 2000 && pid == 0; i++)
	{
		pid = pid_t(atoi(ReadFile(pidFile).c_str()));
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	ASSERT_GT(pid, 0);
	EXPECT_TRUE(song.IsPlaying());
	song.Stop();
	// Ended and waited for: no process of that id is left, not even a zombie.
	EXPECT_EQ(kill(pid, 0), -1);
	EXPECT_EQ(errno, ESRCH);
}


namespace
{

// Where the named program is found on PATH, or "" when it is not there.
std::string FindOnPath(const std::string &program)
{
	// An empty PATH entry means the current directory. The first executable match wins.
	const char *path = getenv("PATH");
	std::istringstream folders(path != nullptr ? path : "");
	for (std::string folder; std::getline(folders, folder, ':');)
	{
		const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
	}
	return "";
}

std::string ExeOf(pid_t pid)
{
	char target[PATH_MAX] = {};
	// readlink does not terminate its result, so the string is built from the returned length.
	// Failure gives "".
	const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof(target) - 1);
	return length > 0 ? std::string(target, size_t(length)) : std::string();
}

} // namespace

// The real external player: the generated SoundFont through a generated
// configuration, with the machine's own configuration and fonts hidden from
// it, plays a song as 16-bit stereo sound, and stopping ends it for good.
TEST_F(TimidityTest, TheRealPlayerSoundsTheSongAndStops)
{
	const std::string program = FindOnPath("timidity");
	ASSERT_FALSE(program.empty()) << "the external MIDI player \"timidity\" is not installed; tools/install-deps.sh "
									 "installs it";
	char resolved[PATH_MAX] = {};
	// realpath resolves links so the path can be compared with the /proc exe link, which names the
	// resolved file.
	ASSERT_NE(realpath(program.c_str(), resolved), nullptr);

	// The configuration points the player at the generated SoundFont; it is passed with -c below.
	Dir.Write("font.sf2", BuildSoundFont2());
	Dir.Write("font.cfg", "soundfont " + Dir.File("font.sf2") + "\n");
	// Writing .keep creates the empty directory itself, whose path goes to SEALED_EXEC_EMPTY.
	Dir.Write("empty/.keep", "");
	const std::string pidFile = Dir.File("pid");
	FEnvScope env({"HOME", "SEALED_EXEC_PROGRAM", "SEALED_EXEC_EMPTY", "SEALED_EXEC_HIDE", "SEALED_EXEC_PID"});
	// Its own settings in a home of the test's, and none of the machine's.
	setenv("HOME", Dir.Path().c_str(), 1);
	setenv("SEALED_EXEC_PROGRAM", program.c_str(), 1);
	setenv("SEALED_EXEC_EMPTY", Dir.File("empty").c_str(), 1);
	setenv("SEALED_EXEC_HIDE", "/etc/timidity:/usr/share/sounds:/usr/share/timidity:/usr/local/share/timidity", 1);
	setenv("SEALED_EXEC_PID", pidFile.c_str(), 1);
	timidity_exe = THYRREL_SEALED_EXEC;
	// The configuration file is handed to the player through the extra arguments.
	timidity_extargs = ("-c " + Dir.File("font.cfg")).c_str();

	testing::internal::CaptureStderr();
	// The looping song keeps the player busy until Stop is called.
	ScriptMIDISong song(LoopedNote(), 96, 500000, MIDIDEV_TIMIDITYPP);
	song.Start(true);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	FPullStream *stream = Harness.Renderer.Latest();
	ASSERT_NE(stream, nullptr);
	EXPECT_EQ(stream->Flags & (STREAMF_MONO | STREAMF_8BIT), 0);
	EXPECT_EQ(stream->Rate, 44100);

	pid_t pid = 0;
	std::string exe;
	int loudestLeft = 0, loudestRight = 0, soundingFrames = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
	// Stops after 4410 sounding frames, 0.1 s at 44100 Hz, or after 8 seconds, whichever comes
	// first.
	while (std::chrono::steady_clock::now() < deadline && soundingFrames < 4410)
	{
		if (pid == 0)
			pid = pid_t(atoi(ReadFile(pidFile).c_str()));
		// The starter writes the id before it becomes the player.
		if (pid > 0 && exe != resolved)
			exe = ExeOf(pid);
		ASSERT_TRUE(Harness.Renderer.PullLatest()) << testing::internal::GetCapturedStderr();
		const int16_t *samples = reinterpret_cast<const int16_t *>(stream->Buffer.data());
		// Bytes / 2 is the number of int16 samples. i steps over left/right pairs, and a frame
		// counts as sounding if either channel is non-zero.
		for (int i = 0; i + 1 < stream->Bytes / 2; i += 2)
		{
			loudestLeft = std::max(loudestLeft, std::abs(int(samples[i])));
			loudestRight = std::max(loudestRight, std::abs(int(samples[i + 1])));
			soundingFrames += samples[i] != 0 || samples[i + 1] != 0;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_TRUE(song.IsPlaying());
	song.Stop();
	const std::string errors = testing::internal::GetCapturedStderr();

	ASSERT_GT(pid, 0) << errors;
	// What ran was the installed program, not the starter before it.
	EXPECT_EQ(exe, std::string(resolved)) << errors;
	// Both channels must reach past 500 in magnitude, so the output is neither silent nor
	// one-sided.
	EXPECT_GE(soundingFrames, 4410) << errors;
	EXPECT_GT(loudestLeft, 500) << errors;
	EXPECT_GT(loudestRight, 500) << errors;
	EXPECT_EQ(errors.find("sealed_exec"), std::string::npos) << errors;
	// Ended and waited for: no process of that id is left, not even a zombie.
	EXPECT_EQ(kill(pid, 0), -1);
	EXPECT_EQ(errno, ESRCH);
}
