// The sound back end contract, the silent back end, the choice of back end
// at start-up and its console interface.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "softsynths/timidity.h"
#include "core/calltrace.h"
#include "core/files.h"
#include "core/stats.h"
#include "menu/optionvalues.h"
#include "music/i_music.h"
#include "program/d_main.h"
#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/command_line.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"

// The start-up cases read and restore the back end name and the two volumes.
EXTERN_CVAR(String, snd_backend)
EXTERN_CVAR(Float, snd_sfxvolume)
EXTERN_CVAR(Float, snd_mastervolume)

namespace
{

// A decoder that yields a fixed number of bytes in reads of a fixed size.
class SoundApiDecoder : public SoundDecoder
{
public:
	// total is how many bytes the decoder yields in all; step is the most that one fetch returns.
	SoundApiDecoder(size_t total, size_t step, ChannelConfig chans = ChannelMono, SampleType type = SampleS16)
		: Left(total), Step(step), Chans(chans), Type(type)
	{
	}
	// Always reports 11025 Hz; the channels and sample type come from the constructor.
	void describe(int *rate, ChannelConfig *chans, SampleType *type) override
	{
		*rate = 11025;
		*chans = Chans;
		*type = Type;
	}
	// Returns the smallest of the request, what is left, and step, filled with 0x11. Every
	// requested size is logged, including zero-length ones.
	size_t fetch(void *buffer, size_t bytes) override
	{
		size_t n = std::min({bytes, Left, Step});
		memset(buffer, 0x11, n);
		Left -= n;
		Sizes.push_back(bytes);
		return n;
	}
	// Seeking is refused, and the position is always 0.
	bool seekTo(size_t) override { return false; }
	size_t tellSamples() override { return 0; }
	bool openReader(FileReader *) override { return true; }

	size_t Left, Step;
	ChannelConfig Chans;
	SampleType Type;
	std::vector<size_t> Sizes;
};

// A back end whose decoder is a SoundApiDecoder.
class SoundApiDecodingRenderer : public NullSoundRenderer
{
public:
	ChannelConfig Chans = ChannelMono;
	SampleType Type = SampleS16;

protected:
	// Six bytes, three 16-bit samples, delivered in one fetch of up to 100.
	SoundDecoder *CreateDecoder(FileReader *) override { return new SoundApiDecoder(6, 100, Chans, Type); }
};

// A reader that notes its deletion.
class SoundApiReader : public MemoryReader
{
public:
	// An empty memory reader whose destructor sets the given flag, to show whether the back end
	// deleted it.
	explicit SoundApiReader(bool *deleted) : MemoryReader("", 0), Deleted(deleted) {}
	~SoundApiReader() override { *Deleted = true; }
	bool *Deleted;
};

// Start-up cases own GSnd, the command line, batchrun, the back end name
// and the volumes, and give them all back.
class SoundStartupTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSnd = GSnd;
		SavedArgs = Args;
		SavedBatch = batchrun;
		// Copied into a std::string, because the variable's own text is replaced later.
		SavedBackend = static_cast<const char *>(snd_backend);
		SavedSfx = snd_sfxvolume;
		SavedMaster = snd_mastervolume;
		// With no back end, start-up makes its own.
		GSnd = nullptr;
		Args = NewArgs({"prog"});
		batchrun = false;
		// Commands wait while the game starts.
		SavedState = gamestate;
		gamestate = FullConsole;
		SavedUseCallback = FBaseCVar::m_UseCallback;
		// Callbacks are on, so assigning a variable runs its handler; the volume case relies on
		// this.
		FBaseCVar::m_UseCallback = true;
		SavedNoSfx = nosfx;
		SavedNoSound = nosound;
		CallTrace.Start();
	}
	// Callbacks are switched off first, so putting the variables back does not call into a back
	// end. The test's back end is deleted before the saved one returns.
	void TearDown() override
	{
		CallTrace.Stop();
		FBaseCVar::m_UseCallback = false;
		delete GSnd;
		GSnd = nullptr;
		snd_backend = SavedBackend.c_str();
		snd_sfxvolume = SavedSfx;
		snd_mastervolume = SavedMaster;
		GSnd = SavedSnd;
		Args = SavedArgs;
		batchrun = SavedBatch;
		gamestate = SavedState;
		FBaseCVar::m_UseCallback = SavedUseCallback;
		// Start-up reads the flags from the command line; later tests
		// must hear their sounds again.
		nosfx = SavedNoSfx;
		nosound = SavedNoSound;
	}

	SoundRenderer *SavedSnd = nullptr;
	DArgs *SavedArgs = nullptr;
	bool SavedBatch = false;
	std::string SavedBackend;
	float SavedSfx = 1, SavedMaster = 1;
	// Only the reset case fills this.
	TArray<sfxinfo_t> SavedSounds;
	int SavedState = 0;
	bool SavedUseCallback = false;
	bool SavedNoSfx = false, SavedNoSound = false;
};

// How often music was shut down and started when each call was noted.
int ResetFreesAtStart;
int ResetLoadsAtStart;
std::vector<std::string> ResetSeen;

// Records a traced call together with the number of music shutdowns and starts since the reset
// case's baselines.
void NoteMusicState(const char *call)
{
	ResetSeen.push_back(std::string(call) + " " + std::to_string(Timidity::FreeAllCalls - ResetFreesAtStart) + " " +
		std::to_string(Timidity::LoadConfigCalls - ResetLoadsAtStart));
}

// Turns the traced call names into standard strings for comparing with a vector.
std::vector<std::string> SoundStartupCalls()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

} // namespace

TEST(SoundApi, FlagsAndNames)
{
	// Shifting each flag by a multiple of four gives it its own hex digit. Since << binds tighter
	// than |, the sum shows SSF_LOOP = 1, SSF_NOPAUSE = 2, SSF_AREA = 4, SSF_ATPOSITION = 8 and
	// SSF_NOREVERB = 16.
	EXPECT_EQ(SSF_LOOP | SSF_NOPAUSE << 4 | SSF_AREA << 8 | SSF_ATPOSITION << 12 | SSF_NOREVERB << 16, 0x1 | 0x20 | 0x400 | 0x8000 | 0x100000);
	// The stream flags take the same five values.
	EXPECT_EQ(STREAMF_MONO | STREAMF_8BIT << 4 | STREAMF_32BIT << 8 | STREAMF_FLOAT << 12 | STREAMF_LOOP << 16, 0x1 | 0x20 | 0x400 | 0x8000 | 0x100000);
	// Audible, Halted and Silenced are 0, 1 and 2.
	EXPECT_EQ(int(SoundRenderer::Audible) | int(SoundRenderer::Halted) << 4 | int(SoundRenderer::Silenced) << 8, 0x210);
	EXPECT_EQ(int(DecodeAuto) | int(DecodeVorbis) << 4, 0x10);
	EXPECT_STREQ(GetSampleTypeName(SampleU8), "Unsigned 8-bit");
	EXPECT_STREQ(GetSampleTypeName(SampleS16), "Signed 16-bit");
	// Values outside the enumerations get a fixed placeholder name.
	EXPECT_STREQ(GetSampleTypeName(SampleType(2)), "(invalid sample type)");
	EXPECT_STREQ(GetChannelConfigName(ChannelMono), "Mono");
	EXPECT_STREQ(GetChannelConfigName(ChannelStereo), "Stereo");
	EXPECT_STREQ(GetChannelConfigName(ChannelConfig(-1)), "(invalid channel config)");
	EXPECT_EQ(sizeof(SoundHandle), sizeof(void *));
}

TEST(SoundApi, SilentBackEndAcceptsEverything)
{
	NullSoundRenderer null;
	unsigned char bytes[4] = {1, 2, 3, 4};
	// A handle wrapping a non-null pointer, passed where a sound is expected.
	SoundHandle some = {bytes};
	EXPECT_TRUE(null.IsNull());
	EXPECT_TRUE(null.IsValid());
	// Loading returns an invalid handle that still reports itself as usable in 3D.
	SoundLoadResult load = null.LoadSound(bytes, 4, false);
	EXPECT_FALSE(load.Handle.isValid());
	EXPECT_TRUE(load.Usable3D);
	load = null.LoadSoundRaw(bytes, 4, 11025, 1, 8, -1, -1, true);
	EXPECT_FALSE(load.Handle.isValid());
	EXPECT_TRUE(load.Usable3D);
	// For this handle the null back end reports 250 ms and 0 samples.
	EXPECT_EQ(null.GetMSLength(some), 250u);
	EXPECT_EQ(null.GetSampleLength(some), 0u);
	EXPECT_EQ(null.GetOutputRate(), 11025.f);
	EXPECT_EQ(null.CreateStream(nullptr, 1024, 0, 44100, nullptr), nullptr);
	EXPECT_EQ(null.OpenStream("somewhere", 0), nullptr);
	FISoundChannel chan = {};
	FRolloffInfo rolloff = {};
	SoundListener listener = {};
	EXPECT_EQ(null.StartSound(some, 1, 0, SSF_LOOP, nullptr), nullptr);
	EXPECT_EQ(null.StartSound3D(some, &listener, 1, &rolloff, 1, 0, 0, TVector3<float>(0, 0, 0), TVector3<float>(0, 0, 0), 0, 0, &chan), nullptr);
	null.StopChannel(nullptr);
	null.ChannelVolume(&chan, 0.5f);
	null.MarkStartTime(&chan);
	EXPECT_EQ(null.GetPosition(&chan), 0u);
	EXPECT_EQ(null.GetPosition(nullptr), 0u);
	EXPECT_EQ(null.GetAudibility(&chan), 0.f);
	// MarkStartTime leaves the start time at 0.
	EXPECT_EQ(chan.StartTime, 0u);
	EXPECT_EQ(null.CreateMIDIDevice(), nullptr);
	EXPECT_STREQ(null.GatherStats().GetChars(), "Null sound module has no stats.");

	bool deleted = false;
	// Opening a stream from a reader returns nullptr, yet the reader is deleted.
	EXPECT_EQ(null.OpenStream(new SoundApiReader(&deleted), STREAMF_LOOP), nullptr);
	EXPECT_TRUE(deleted);

	FPrintCapture capture;
	null.PrintStatus();
	null.PrintDriversList();
	EXPECT_EQ(capture.Text(), "Null sound module active.\nNull sound module uses no drivers.\n");
}

TEST(SoundApi, BaseBodies)
{
	FRecordingSoundRenderer recording;
	// Qualified calls reach the base class bodies past the overrides.
	EXPECT_STREQ(recording.SoundRenderer::GatherStats().GetChars(), "No stats for this sound renderer.");
	EXPECT_FALSE(recording.SoundRenderer::IsNull());

	// Without a decoder the buffer is exactly the size asked for, zeroed.
	std::unique_ptr<short[]> samples(recording.DecodeSample(10, "abc", 3, DecodeVorbis));
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(samples[i], 0) << i;

	SoundApiDecodingRenderer decoding;
	// The decoder's six bytes fill three samples with 0x1111; the rest of the buffer stays 0.
	samples.reset(decoding.DecodeSample(10, "abc", 3, DecodeAuto));
	EXPECT_EQ(samples[0], 0x1111);
	EXPECT_EQ(samples[2], 0x1111);
	EXPECT_EQ(samples[3], 0);
	EXPECT_EQ(samples[4], 0);

	decoding.Chans = ChannelStereo;
	// At developer level 2 a stereo decoder is reported, and the buffer is left zeroed.
	DeveloperLevel developer(2);
	FPrintCapture capture;
	samples.reset(decoding.DecodeSample(10, "abc", 3, DecodeAuto));
	EXPECT_EQ(capture.Text(), "Sample is not 16-bit mono\n");
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(samples[i], 0) << i;
}

TEST(SoundApi, ReadAllReturnsExactlyWhatTheDecoderYields)
{
	for (size_t step : {size_t(1000), size_t(32768), size_t(40000), size_t(100000), size_t(7)})
	{
		// Whatever the fetch size, all 100000 bytes come back, and the first request is for 32768.
		SoundApiDecoder decoder(100000, step);
		std::vector<uint8_t> all = decoder.readAll();
		EXPECT_EQ(all.size(), 100000u) << step;
		EXPECT_EQ(all.back(), 0x11) << step;
		ASSERT_FALSE(decoder.Sizes.empty());
		EXPECT_EQ(decoder.Sizes[0], 32768u) << step;
	}
	// A decoder with nothing to give yields an empty vector.
	SoundApiDecoder empty(0, 10);
	EXPECT_TRUE(empty.readAll().empty());
}

TEST(SoundApi, StreamBases)
{
	// Only the pure methods are given; SetPosition, SetOrder and GetStats keep the base bodies.
	class SoundApiStream : public SoundStream
	{
	public:
		bool Play(bool, float) override { return true; }
		void Stop() override {}
		void SetVolume(float) override {}
		bool SetPaused(bool) override { return false; }
		unsigned int GetPosition() override { return 0; }
		bool IsEnded() override { return false; }
	} stream;
	EXPECT_FALSE(stream.SetPosition(100));
	EXPECT_FALSE(stream.SetOrder(2));
	EXPECT_STREQ(stream.GetStats().GetChars(), "No stream stats available.");
}

TEST_F(SoundStartupTest, ChoosesTheBackEnd)
{
	// The mixing back end opens SDL's silent "dummy" device, or fails on a
	// driver SDL does not have; its message then ends with SDL's own text.
	struct Case
	{
		const char *name;
		std::vector<std::string> args;
		bool batch;
		const char *backend;
		const char *driver;
		const char *printed;     // the whole text, or its start when failing
		bool silent;             // the silent back end was kept
		const char *backendAfter;
	};
	// Text printed when the mixing back end starts.
	const char *mixerInit = "I_InitSound: Initializing SDL audio\n";
	// Expected start of the text when the driver fails; SDL's own reason follows it.
	const std::string sdlFailed = std::string(mixerInit) + "\034ICould not initialize SDL audio: ";
	// Asking for OpenAL falls back to the mixing back end, with this text printed first.
	const std::string openalMixer = std::string("\034GOpenAL Sound init failed. Trying FMod Ex.\n") + mixerInit;
	const Case cases[] = {
		{"-nosound", {"prog", "-nosound"}, false, "fmod", "dummy", "", true, "fmod"},
		{"batch run", {"prog"}, true, "fmod", "dummy", "", true, "fmod"},
		{"null", {"prog"}, false, "null", "dummy", "", true, "null"},
		{"NULL", {"prog"}, false, "NULL", "dummy", "", true, "NULL"},
		{"fmod on the dummy device", {"prog"}, false, "fmod", "dummy", mixerInit, false, "fmod"},
		{"fmod without a working driver", {"prog"}, false, "fmod", "no-such-driver", sdlFailed.c_str(), true, "fmod"},
		{"openal", {"prog"}, false, "openal", "dummy", openalMixer.c_str(), false, "fmod"},
		{"unknown", {"prog"}, false, "xyz", "dummy",
			"\034Gxyz: Unknown sound system specified\n\034GSound init failed. Using nosound.\n", true, "null"},
	};
	// SDL_AUDIODRIVER is restored when the scope ends.
	FEnvScope env({"SDL_AUDIODRIVER"});
	for (const Case &c : cases)
	{
		Args = NewArgs(c.args);
		batchrun = c.batch;
		snd_backend = c.backend;
		setenv("SDL_AUDIODRIVER", c.driver, 1);
		CallTrace.Start();
		// Music starts are counted from here for this case.
		const int musicStarts = Timidity::LoadConfigCalls;
		{
			FPrintCapture capture;
			I_InitSound();
			const std::string text = capture.Text();
			// On the dummy device the whole text is known; otherwise only its start and its end
			// are.
			if (strcmp(c.driver, "dummy") == 0)
			{
				EXPECT_EQ(text, c.printed) << c.name;
			}
			else
			{
				// SDL names the failure in its own words.
				EXPECT_EQ(text.substr(0, strlen(c.printed)), c.printed) << c.name;
				const std::string tail = "\n\034GSound init failed. Using nosound.\n";
				ASSERT_GE(text.size(), strlen(c.printed) + tail.size()) << c.name;
				EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.name;
			}
		}
		ASSERT_NE(GSnd, nullptr) << c.name;
		// Failures and the "null" names keep the silent back end; in the other cases the mixing
		// back end replaces it.
		EXPECT_EQ(GSnd->IsNull(), c.silent) << c.name;
		EXPECT_TRUE(GSnd->IsValid()) << c.name;
		// The name is kept, except that "openal" becomes "fmod" and an unknown name becomes
		// "null".
		EXPECT_STREQ(static_cast<const char *>(snd_backend), c.backendAfter) << c.name;
		// Only the -nosound case has a second argument.
		EXPECT_EQ(nosound, c.args.size() > 1) << c.name;
		// Music started once, and applying its volume with no song current
		// asked for the music again.
		EXPECT_EQ(Timidity::LoadConfigCalls, musicStarts + 1) << c.name;
		EXPECT_EQ(SoundStartupCalls(), std::vector<std::string>{"S_RestartMusic"}) << c.name;
		// Each case's back end is freed, so the next start-up begins with none.
		delete GSnd;
		GSnd = nullptr;
	}
}

TEST_F(SoundStartupTest, NoSfxIsNoted)
{
	Args = NewArgs({"prog", "-nosfx"});
	snd_backend = "null";
	I_InitSound();
	// -nosfx sets nosfx but leaves nosound alone.
	EXPECT_TRUE(nosfx);
	EXPECT_FALSE(nosound);
}

TEST_F(SoundStartupTest, VolumesClampAndReachTheBackEnd)
{
	auto *recording = new FRecordingSoundRenderer;
	GSnd = recording;
	// Master is set to 0.5 before the sfx volume changes.
	snd_mastervolume = 0.5f;
	recording->SfxVolumes.clear();
	// -0.5 is clamped to 0, and the back end receives 0.
	snd_sfxvolume = -0.5f;
	EXPECT_EQ(float(snd_sfxvolume), 0.f);
	EXPECT_EQ(recording->SfxVolumes, std::vector<float>{0.f});
	// 0.5 reaches the back end as sfx times master, 0.25.
	snd_sfxvolume = 0.5f;
	EXPECT_EQ(recording->SfxVolumes.back(), 0.25f);

	CallTrace.Start();
	// Master 2 is clamped to 1, so the sfx volume of 0.5 goes out as 0.5.
	snd_mastervolume = 2.f;
	EXPECT_EQ(float(snd_mastervolume), 1.f);
	EXPECT_EQ(recording->SfxVolumes.back(), 0.5f);
	// The music volume is applied again: with no song current, that asks
	// for the music again.
	EXPECT_EQ(SoundStartupCalls(), std::vector<std::string>{"S_RestartMusic"});

	// Nothing reaches a silent back end.
	delete GSnd;
	GSnd = new NullSoundRenderer;
	// With the silent back end the variable still takes 0.75.
	snd_sfxvolume = 0.75f;
	EXPECT_EQ(float(snd_sfxvolume), 0.75f);
}

TEST(SoundApi, VariablesHaveTheirDefaultsAndFlags)
{
	struct Case
	{
		const char *name;
		const char *def;
		uint32_t flags;
	};
	const Case cases[] = {
		{"snd_backend", "fmod", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_samplerate", "0", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_buffersize", "0", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_output", "default", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_pitched", "false", CVF_ARCHIVE},
		{"snd_aldevice", "Default", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_efx", "true", CVF_ARCHIVE | CVF_GLOBAL},
		{"snd_mastervolume", "1", CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL},
		{"snd_sfxvolume", "1", CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL},
		{"snd_musicvolume", "0.5", CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name, nullptr);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, c.def) << c.name;
		// Only these three flag bits are compared.
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL), c.flags) << c.name;
	}
}

TEST_F(SoundStartupTest, ResetRebuildsTheSystemInOrder)
{
	// The sound table is saved and cleared; TearDown does not restore it, so this case does so at
	// its end.
	SavedSounds = S_sfx;
	S_sfx.Clear();
	// A lump of -1 gives an entry with no sound; "loaded" maps to lump 3.
	S_AddSoundLump("{ no sound }", -1);
	int loaded = S_AddSoundLump("loaded", 3);
	auto *recording = new FRecordingSoundRenderer;
	bool deleted = false;
	recording->Deleted = &deleted;
	// Both handles come from the recording back end, whose deletion the flag reports.
	S_sfx[loaded].Sample = S_sfx[loaded].Sample3D = recording->LoadSound(reinterpret_cast<unsigned char *>(const_cast<char *>("x")), 1, false).Handle;
	GSnd = recording;
	snd_backend = "null";
	// A sound that plays: evicted before the old back end goes, restarted
	// after the new one came. Its sample is the empty sound, so the restart
	// fails and the record, which does not loop, is dropped.
	int quiet = S_AddSoundLump("quiet", sfx_empty);
	FSoundHarness::ClearChannels();
	FSoundChan *playing = S_GetChannel(recording);
	playing->SoundID = FSoundID(quiet);
	// The channel reports position 33.
	recording->Positions = {{playing, 33}};

	// Music is running before the reset, and each call the reset makes is
	// seen with how often music was shut down and started by then.
	I_InitMusic();
	ResetFreesAtStart = Timidity::FreeAllCalls;
	ResetLoadsAtStart = Timidity::LoadConfigCalls;
	ResetSeen.clear();
	CallTrace.Start();
	// Each traced call during snd_reset is recorded with the music counts at that moment.
	CallTrace.Observer = NoteMusicState;
	C_DoCommand("snd_reset");
	CallTrace.Observer = nullptr;
	EXPECT_TRUE(deleted);
	EXPECT_FALSE(S_sfx[loaded].Sample.isValid());
	EXPECT_FALSE(S_sfx[loaded].Sample3D.isValid());
	// The playing record is stopped while music is down, and music is up
	// again before the songs restart.
	EXPECT_EQ(ResetSeen, (std::vector<std::string>{"StopChannel 1 0", "UnloadSound 1 0", "S_RestartMusic 1 1",
							 "S_RestartMusic 1 1"}));
	EXPECT_EQ(playing->StartTime, 0u); // returned: zeroed
	// No channel remains in use, and the stopped one heads the free list.
	EXPECT_EQ(Channels, nullptr);
	EXPECT_EQ(FreeChannels, playing);
	ASSERT_NE(GSnd, nullptr);
	EXPECT_TRUE(GSnd->IsNull());
	// The saved table comes back.
	S_sfx = SavedSounds;
}

TEST_F(SoundStartupTest, CloseAndShutdown)
{
	// Without a back end there is nothing to stop.
	I_ShutdownSound();
	EXPECT_EQ(GSnd, nullptr);

	auto *recording = new FRecordingSoundRenderer;
	bool deleted = false;
	recording->Deleted = &deleted;
	GSnd = recording;
	// Shutdown deletes the back end and clears GSnd.
	I_ShutdownSound();
	EXPECT_TRUE(deleted);
	EXPECT_EQ(GSnd, nullptr);

	GSnd = new NullSoundRenderer;
	// I_CloseSound also clears GSnd.
	I_CloseSound();
	EXPECT_EQ(GSnd, nullptr);
}

TEST_F(SoundStartupTest, CommandsAndStatisticsPage)
{
	GSnd = new NullSoundRenderer;
	FPrintCapture capture;
	// Both commands print through the current back end.
	C_DoCommand("snd_status");
	C_DoCommand("snd_listdrivers");
	EXPECT_EQ(capture.Text(), "Null sound module active.\nNull sound module uses no drivers.\n");
	// The "sound" stats page shows the back end's GatherStats text.
	FStat *page = FStat::FindStat("sound");
	ASSERT_NE(page, nullptr);
	EXPECT_STREQ(page->GetStats().GetChars(), "Null sound module has no stats.");
}

TEST(SoundApi, MenuAnswers)
{
	// FMod Ex is reported present and OpenAL absent.
	EXPECT_TRUE(IsFModExPresent());
	EXPECT_FALSE(IsOpenALPresent());
	TArray<FString> names;
	names.Resize(3);
	// The device list is replaced, not appended to: three empty names become one, "Default".
	I_BuildALDeviceList(names);
	ASSERT_EQ(names.Size(), 1u);
	EXPECT_STREQ(names[0].GetChars(), "Default");
}
