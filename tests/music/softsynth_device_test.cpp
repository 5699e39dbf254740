// The software-synthesizer base: its stream, its event queue and the exact
// frame at which each event is played.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "music/midistreamer.h"
#include "music/softsynth_device.h"
#include "support/pull_sound_renderer.h"
#include "support/script_midi_song.h"

// The watch test switches this on to have each short message printed to stderr, and off again at
// its end.
EXTERN_CVAR(Bool, synth_watch)

namespace
{

// A synthesizer that notes each event with the frames rendered before it,
// and renders a constant.
class ProbeSynth : public SoftSynthMIDIDevice
{
public:
	struct Event
	{
		long Frame;
		int Status, Data1, Data2;
		// Defaulted comparison lets whole event lists be compared with EXPECT_EQ.
		bool operator==(const Event &) const = default;
	};

	// Passes the Chunks and Flags fields to OpenStream, so tests can vary the buffer size and
	// format.
	int Open(MidiCallback callback, void *userdata) override { return OpenStream(Chunks, Flags, callback, userdata); }
	// Frames counts the frames rendered before this event, which is the frame the event is played
	// at.
	void HandleEvent(int status, int parm1, int parm2) override { Events.push_back({Frames, status, parm1, parm2}); }
	void HandleLongEvent(const uint8_t *data, int len) override
	{
		LongEvents.push_back(std::vector<uint8_t>(data, data + len));
	}
	// len is in frames, with two floats each. The constant 0.25 marks every rendered sample, and
	// Dirty records any sample that did not arrive zeroed.
	void ComputeOutput(float *buffer, int len) override
	{
		ComputeCalls.push_back(len);
		for (int i = 0; i < len * 2; i++)
		{
			// The buffer comes zeroed.
			if (buffer[i] != 0.f)
				Dirty = true;
			buffer[i] = 0.25f;
		}
		Frames += len;
	}

	using SoftSynthMIDIDevice::Division;
	using SoftSynthMIDIDevice::FramesPerTick;
	using SoftSynthMIDIDevice::FramesToNextTick;
	using SoftSynthMIDIDevice::PlayTick;
	using SoftSynthMIDIDevice::Queue;
	using SoftSynthMIDIDevice::Running;
	using SoftSynthMIDIDevice::SampleRate;
	using SoftSynthMIDIDevice::Stream;
	using SoftSynthMIDIDevice::Tempo;

	int Chunks = 2;
	int Flags = 0;
	long Frames = 0;
	bool Dirty = false;
	std::vector<Event> Events;
	std::vector<std::vector<uint8_t>> LongEvents;
	std::vector<int> ComputeCalls;
};

// Notes each buffer the device reports played.
struct FDoneLog
{
	std::vector<unsigned> Messages;
	// userdata must be an FDoneLog. Only the message is kept; the other two arguments are ignored.
	static void Callback(unsigned message, void *userdata, unsigned, unsigned)
	{
		static_cast<FDoneLog *>(userdata)->Messages.push_back(message);
	}
};

// Event words for a buffer: short messages one after another.
struct FBufferWords
{
	std::vector<uint32_t> Words;
	MIDIHDR Header = {};

	// Each event is three words: delta ticks, a zero word, then the message, whose top byte is the
	// MEV kind.
	void Short(uint32_t delta, uint32_t message) { Words.insert(Words.end(), {delta, 0, message}); }
	void Long(uint32_t delta, std::vector<uint8_t> bytes)
	{
		// The kind goes in the top byte and the length in the low 24 bits. The bytes follow padded
		// to whole words: 6 bytes take 2 words, and 5 bytes also take 2.
		Words.insert(Words.end(), {delta, 0, uint32_t(MEV_LONGMSG) << 24 | uint32_t(bytes.size())});
		std::vector<uint32_t> padded((bytes.size() + 3) / 4);
		memcpy(padded.data(), bytes.data(), bytes.size());
		Words.insert(Words.end(), padded.begin(), padded.end());
	}
	MIDIHDR *Ready()
	{
		// DataBytes and UsedBytes both cover all the words. Chain is cleared so the header ends
		// the queue until StreamOut links another one after it.
		Header.EventData = reinterpret_cast<uint8_t *>(Words.data());
		Header.DataBytes = Header.UsedBytes = uint32_t(Words.size() * 4);
		Header.Chain = nullptr;
		return &Header;
	}
};

} // namespace

TEST(SoftSynthDevice, InterfaceBasesAndConstants)
{
	EXPECT_EQ(BUFFER_DONE, 969);
	EXPECT_EQ(MEV_SHORTMSG, 0x00);
	EXPECT_EQ(MEV_TEMPO, 0x01);
	EXPECT_EQ(MEV_NOP, 0x02);
	EXPECT_EQ(MEV_LONGMSG, 0x80);
	EXPECT_EQ(TECH_MIDIPORT, 1);
	EXPECT_EQ(TECH_FMSYNTH, 4);
	EXPECT_EQ(TECH_SWSYNTH, 7);
	// The header keeps its field order with host-sized pointers.
	EXPECT_EQ(offsetof(MIDIHDR, EventData), 0u);
	EXPECT_EQ(offsetof(MIDIHDR, DataBytes), sizeof(void *));
	EXPECT_EQ(offsetof(MIDIHDR, UsedBytes), sizeof(void *) + 4);
	EXPECT_EQ(offsetof(MIDIHDR, Chain), sizeof(void *) + 8);

	ProbeSynth probe;
	MIDIDevice &device = probe;
	// The base class's Preprocess returns true, unlike the whole-song devices.
	EXPECT_TRUE(device.Preprocess(nullptr, true));
	EXPECT_FALSE(device.FakeVolume());
	EXPECT_FALSE(device.NeedThreadedCallback());
	EXPECT_EQ(device.PrepareHeader(nullptr), 0);
	EXPECT_EQ(device.UnprepareHeader(nullptr), 0);
	EXPECT_STREQ(device.GetStats().GetChars(), "This MIDI device does not have any stats.");
	EXPECT_EQ(device.GetTechnology(), TECH_SWSYNTH);
}

TEST(SoftSynthDevice, SampleRateComesFromTheBackEnd)
{
	{
		SoundRenderer *saved = GSnd;
		// Without a back end the rate falls back to 44100.
		GSnd = nullptr;
		ProbeSynth none;
		EXPECT_EQ(none.SampleRate, 44100);
		GSnd = saved;
	}
	FPullSoundHarness harness;
	// The back end's 48000.9 is truncated to 48000. Tempo and Division stay 0 until the stream is
	// opened.
	harness.Renderer.OutputRate = 48000.9f;
	ProbeSynth probe;
	EXPECT_EQ(probe.SampleRate, 48000);
	EXPECT_EQ(probe.Tempo, 0);
	EXPECT_EQ(probe.Division, 0);
}

TEST(SoftSynthDevice, OpenStreamSizesTheStreamBuffer)
{
	FPullSoundHarness harness;
	struct Case
	{
		int rate, chunks, flags, bytes;
	};
	// Bytes are rate/chunks frames × channels × 4 float bytes. For example 44100/2 = 22050 frames
	// × 8 = 176400, mono gives 22050 × 4 = 88200, and 49716/2 = 24858 × 8 = 198864.
	const Case cases[] = {
		{44100, 2, 0, 176400},
		{44100, 4, 0, 88200},
		{44100, 2, STREAMF_MONO, 88200},
		{49716, 2, 0, 198864},
	};
	for (const Case &c : cases)
	{
		ProbeSynth probe;
		probe.SampleRate = c.rate;
		probe.Chunks = c.chunks;
		probe.Flags = c.flags;
		FDoneLog log;
		ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
		FPullStream *stream = harness.Renderer.Latest();
		ASSERT_NE(stream, nullptr);
		EXPECT_EQ(stream->Bytes, c.bytes) << c.rate << " " << c.chunks;
		// STREAMF_FLOAT is added to whatever flags were asked for.
		EXPECT_EQ(stream->Flags, c.flags | STREAMF_FLOAT);
		EXPECT_EQ(stream->Rate, c.rate);
		EXPECT_EQ(stream->Context, &probe);
		EXPECT_EQ(probe.Tempo, 500000);
		// Open sets 500000 µs per quarter note and 100 ticks per quarter note, which is 5 ms per
		// tick. At 44100 Hz that gives 220.5 frames per tick.
		EXPECT_EQ(probe.Division, 100);
		EXPECT_DOUBLE_EQ(probe.FramesPerTick, c.rate * 0.005);
		EXPECT_TRUE(probe.IsOpen());
	}

	harness.Renderer.RefuseStreams = true;
	ProbeSynth refused;
	// A refused stream makes Open return 2, and the device stays closed.
	EXPECT_EQ(refused.Open(FDoneLog::Callback, nullptr), 2);
	EXPECT_FALSE(refused.IsOpen());
}

TEST(SoftSynthDevice, TempoAndDivisionSetTheTickRate)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, nullptr), 0);
	EXPECT_EQ(probe.SetTimeDiv(96), 0);
	EXPECT_EQ(probe.SetTempo(500000), 0);
	// 44100 × 500000 / (96 × 1,000,000) = 229.6875 frames per tick. Doubling the tempo value
	// doubles this to 459.375.
	EXPECT_DOUBLE_EQ(probe.FramesPerTick, 229.6875);
	EXPECT_EQ(probe.SetTempo(1000000), 0);
	EXPECT_DOUBLE_EQ(probe.FramesPerTick, 459.375);
}

TEST(SoftSynthDevice, EventsFallOnTheirExactFramesAcrossBuffers)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	FDoneLog log;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
	probe.SetTimeDiv(96);
	probe.SetTempo(500000);

	// Two queued buffers of events one tick apart, the first at delta 0.
	FBufferWords first, second;
	// Deltas of 0,1,1,… put the first buffer's events on ticks 0 to 5 and the second buffer's on
	// ticks 6 to 11, with keys 0x3C+k.
	for (int k = 0; k < 6; k++)
		first.Short(k == 0 ? 0 : 1, 0x643C90 + (k << 8));
	for (int k = 6; k < 12; k++)
		second.Short(1, 0x643C90 + (k << 8));
	probe.StreamOutSync(first.Ready());
	// Right after StreamOutSync nothing is left to wait for, so the first event falls on frame 0.
	EXPECT_DOUBLE_EQ(probe.FramesToNextTick, 0);
	probe.StreamOut(second.Ready());
	EXPECT_EQ(probe.Queue, &first.Header);
	EXPECT_EQ(first.Header.Chain, &second.Header);

	// Stream buffers of 300 frames, so events fall on both sides of their
	// boundaries.
	FPullStream *stream = harness.Renderer.Latest();
	std::vector<float> buffer(600);
	// 300*8 bytes are 300 stereo float frames. Twelve calls give 3600 frames, beyond event 11 at
	// 11 × 229.6875 = 2526.56.
	for (int i = 0; i < 12; i++)
		probe.ServiceStream(buffer.data(), 300 * 8);

	ASSERT_EQ(probe.Events.size(), 12u);
	for (int k = 0; k < 12; k++)
	{
		// Each event lands on the whole frame at or below its exact position, for example k=1 at
		// frame 229.
		EXPECT_EQ(probe.Events[k].Frame, long(k * 229.6875)) << k;
		EXPECT_EQ(probe.Events[k].Status, 0x90);
		EXPECT_EQ(probe.Events[k].Data1, (0x3C + k) & 127);
		EXPECT_EQ(probe.Events[k].Data2, 0x64);
	}
	// One BUFFER_DONE per queued header, in order.
	EXPECT_EQ(log.Messages, (std::vector<unsigned>{BUFFER_DONE, BUFFER_DONE}));
	for (int len : probe.ComputeCalls)
		EXPECT_GT(len, 0);
	EXPECT_FALSE(probe.Dirty);
	(void)stream;
}

TEST(SoftSynthDevice, ALongSilenceRendersInOneCall)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	FDoneLog log;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
	probe.SetTimeDiv(96);
	probe.SetTempo(500000);
	FBufferWords words;
	words.Short(0, 0x643C90);
	words.Short(200, 0x003C80);
	probe.StreamOutSync(words.Ready());
	FPullStream *stream = harness.Renderer.Latest();
	// Two chunks at 44100 Hz give 22050 frames of 8 bytes.
	ASSERT_EQ(stream->Bytes, 22050 * 8);
	ASSERT_TRUE(stream->Pull());
	// The first event is at frame 0, the next one 200 ticks (45,937 frames)
	// later: the whole buffer is one run.
	EXPECT_EQ(probe.ComputeCalls, std::vector<int>{22050});
	EXPECT_EQ(stream->Buffer[0], 0.25f);
	EXPECT_EQ(stream->Buffer.back(), 0.25f);
}

TEST(SoftSynthDevice, PlayTickDispatchesEachKind)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	FDoneLog log;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
	FBufferWords words;
	words.Short(0, uint32_t(MEV_TEMPO) << 24 | 250000);
	// Data bytes are given 7 bits.
	words.Short(0, 0xFFBF91);
	words.Long(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
	words.Short(0, uint32_t(MEV_NOP) << 24);
	words.Short(0, uint32_t(0x40) << 24 | 0x123456);
	// An unknown long kind is skipped by its length.
	words.Long(0, {1, 2, 3, 4, 5});
	words.Words[words.Words.size() - 3] = uint32_t(0x81) << 24 | 5;
	words.Short(7, 0x00407B0);
	probe.StreamOutSync(words.Ready());

	// All delta-0 events are handled in one call, which returns the next event's delta of 7.
	EXPECT_EQ(probe.PlayTick(), 7);
	EXPECT_EQ(probe.Tempo, 250000);
	// Only the 0x91 message reaches HandleEvent: the tempo, NOP and unknown kinds do not. 0xBF and
	// 0xFF are masked to 0x3F and 0x7F.
	EXPECT_EQ(probe.Events, (std::vector<ProbeSynth::Event>{{0, 0x91, 0x3F, 0x7F}}));
	EXPECT_EQ(probe.LongEvents, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
	// The last buffer's end gives a quarter note of grace, after telling
	// the user.
	EXPECT_EQ(probe.PlayTick(), 100);
	EXPECT_EQ(log.Messages, std::vector<unsigned>{BUFFER_DONE});
	EXPECT_EQ(probe.Queue, nullptr);
	// With the queue empty, PlayTick returns 0.
	EXPECT_EQ(probe.PlayTick(), 0);
}

TEST(SoftSynthDevice, TheStreamEndsAfterTheGraceNote)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	FDoneLog log;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
	probe.SetTimeDiv(96);
	probe.SetTempo(500000);
	FBufferWords words;
	words.Short(0, 0x643C90);
	probe.StreamOutSync(words.Ready());

	// 96 ticks of grace are 22,050 frames: a first 16,000-frame buffer is
	// all grace and continues, the next renders the rest and ends.
	std::vector<float> buffer(32000);
	// 16000*8 bytes are 16000 frames, all inside the 22050-frame grace, so the stream continues.
	// The second call renders the remaining 6050 and reports the end.
	EXPECT_TRUE(probe.ServiceStream(buffer.data(), 16000 * 8));
	EXPECT_EQ(probe.Queue, nullptr);
	EXPECT_FALSE(probe.ServiceStream(buffer.data(), 16000 * 8));
	EXPECT_EQ(probe.Frames, 32000);
	EXPECT_EQ(buffer.back(), 0.25f);
	// Nothing queued at all ends at once, the buffer still rendered.
	ProbeSynth idle;
	ASSERT_EQ(idle.Open(FDoneLog::Callback, &log), 0);
	// With nothing queued, ServiceStream still renders all 1000 frames in one call and returns
	// false.
	EXPECT_FALSE(idle.ServiceStream(buffer.data(), 1000 * 8));
	EXPECT_EQ(idle.ComputeCalls, std::vector<int>{1000});
}

TEST(SoftSynthDevice, WatchWritesEachShortMessage)
{
	FPullSoundHarness harness;
	ProbeSynth probe;
	FDoneLog log;
	ASSERT_EQ(probe.Open(FDoneLog::Callback, &log), 0);
	struct Case
	{
		uint32_t message;
		const char *line;
	};
	// The channel shown is the status's low nibble plus one, for example 0x99 prints C10. The two
	// data bytes follow, right-aligned.
	const Case cases[] = {
		{0x642499, "C10:     Note on  36 100\n"},
		{0x003C80, "C01:    Note off  60   0\n"},
		{0x2040A3, "C04:  Poly press  64  32\n"},
		{0x7F07BF, "C16: Ctrl change   7 127\n"},
		{0x0005C2, "C03: Prgm change   5   0\n"},
		{0x0040D0, "C01:  Chan press  64   0\n"},
		{0x4000E1, "C02:  Pitch bend   0  64\n"},
		{0x0000F0, "C01:       SysEx   0   0\n"},
	};
	synth_watch = true;
	for (const Case &c : cases)
	{
		FBufferWords words;
		words.Short(0, c.message);
		// The second event is one tick later, so each PlayTick call prints exactly one line.
		words.Short(1, c.message);
		probe.StreamOutSync(words.Ready());
		testing::internal::CaptureStderr();
		probe.PlayTick();
		probe.PlayTick();
		EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.line) + c.line);
	}
	synth_watch = false;
	FBufferWords quiet;
	quiet.Short(0, 0x642499);
	probe.StreamOutSync(quiet.Ready());
	testing::internal::CaptureStderr();
	probe.PlayTick();
	// With watching off, nothing is written.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SoftSynthDevice, ResumeStopPauseAndClose)
{
	FPullSoundHarness harness;
	struct Case
	{
		const char *name;
		bool open;
		bool playResult;
		int want;
	};
	// Resume returns 1 without a stream or when Play fails, and 0 when playing. Running follows
	// the result.
	const Case cases[] = {
		{"no stream", false, true, 1},
		{"play refused", true, false, 1},
		{"playing", true, true, 0},
	};
	for (const Case &c : cases)
	{
		harness.Renderer.StreamPlayResult = c.playResult;
		ProbeSynth probe;
		if (c.open)
		{
			ASSERT_EQ(probe.Open(FDoneLog::Callback, nullptr), 0);
		}
		EXPECT_EQ(probe.Resume(), c.want) << c.name;
		EXPECT_EQ(probe.Running, c.want == 0) << c.name;
		if (c.want == 0)
		{
			// A second Resume on a running device adds no second Play call.
			EXPECT_EQ(probe.Resume(), 0) << c.name;
			FPullStream *stream = harness.Renderer.Latest();
			EXPECT_EQ(stream->Calls, std::vector<std::string>{"Play 1 1.00"});
			// When the stream refuses to pause, Pause passes on the failure.
			harness.Renderer.StreamPauseResult = false;
			EXPECT_FALSE(probe.Pause(true));
			probe.Stop();
			// A second Stop records nothing more.
			probe.Stop();
			EXPECT_EQ(stream->Calls, (std::vector<std::string>{"Play 1 1.00", "SetPaused 1", "Stop"}));
		}
		probe.Close();
		EXPECT_FALSE(probe.IsOpen());
		// After Close the renderer has no latest stream left.
		EXPECT_EQ(harness.Renderer.Latest(), nullptr);
		// Without a stream a pause counts as done, so no volume is turned
		// down.
		EXPECT_TRUE(probe.Pause(true)) << c.name;
		harness.Renderer.StreamPauseResult = true;
	}
}
