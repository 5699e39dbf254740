// The OPL MIDI device: its bank and core at construction, the stream it
// opens, MIDI events reaching the voice allocator, its statistics, notes
// played end to end into the stream, and the register-dump twin.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "music/midistreamer.h"
#include "music/opl_core.h"
#include "oplsynth/opl_mididevice.h"
#include "oplsynth/opl_settings.h"
#include "resourcefiles/w_wad.h"
#include "support/genmidi_builder.h"
#include "support/opl_harness.h"
#include "support/program_runner.h"
#include "support/pull_sound_renderer.h"
#include "support/recording_midi_device.h"
#include "support/script_midi_song.h"
#include "support/signal_analysis.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

using namespace SignalAnalysis;

namespace
{
// Copies a byte vector into the Bytes type the archive builder takes.
Bytes ToBytes(const std::vector<uint8_t> &v)
{
	return Bytes(v.begin(), v.end());
}

// The lump directory holds one archive with the given lumps while it lives,
// after the engine archive when asked.
class FOPLLumps
{
public:
	// Builds an archive with a filler lump plus the given ones, writes it into its temporary
	// folder, and makes it the lump directory; with an empty map the archive still holds the
	// filler. When `engine` is set, the engine archive is loaded first and this archive follows
	// it.
	explicit FOPLLumps(const std::map<std::string, std::vector<uint8_t>> &lumps, bool engine = false)
	{
		ZipBuilder zip;
		zip.Stored("other.lmp", Bytes{1});
		for (const auto &[name, bytes] : lumps)
			zip.Stored(name, ToBytes(bytes));
		Bytes bytes = zip.Build();
		Dir.Write("opl.zip", std::string(bytes.begin(), bytes.end()));
		TArray<FString> files;
		if (engine)
			files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(Dir.File("opl.zip").c_str()));
		Wads.InitMultipleFiles(files);
	}
	// Empties the lump directory, so a later test cannot find this test's bank.
	~FOPLLumps() { Wads.DeleteAll(); }

	TempDir Dir;
};

std::map<std::string, std::vector<uint8_t>> StandardBank()
{
	return {{"genmidi.lmp", GenMidi::Build(GenMidi::StandardRecords())}};
}

// A do-nothing callback for Open.
void NoCallback(unsigned, void *, unsigned, unsigned)
{
}

// Settings of one test, put back after it.
class OPLDeviceTest : public testing::Test
{
protected:
	// Saves the settings these tests change, then sets a mono, core 0, two-chip default. TearDown
	// restores them, together with the cvar callback switch that one test turns off.
	void SetUp() override
	{
		SavedFullPan = opl_fullpan;
		SavedCore = opl_core;
		SavedChips = opl_numchips;
		SavedCallback = FBaseCVar::m_UseCallback;
		opl_fullpan = false;
		opl_core = 0;
		opl_numchips = 2;
		current_opl_core = 0;
	}
	void TearDown() override
	{
		opl_fullpan = SavedFullPan;
		opl_core = SavedCore;
		opl_numchips = SavedChips;
		FBaseCVar::m_UseCallback = SavedCallback;
		current_opl_core = 0;
	}
	bool SavedFullPan = true;
	int SavedCore = 0;
	int SavedChips = 2;
	bool SavedCallback = false;
};

class FDeviceProbe : public OPLMIDIDevice
{
public:
	using OPLMIDIDevice::OPLMIDIDevice;
	using OPLMIDIDevice::HandleEvent;
	using OPLMIDIDevice::HandleLongEvent;
	using OPLMIDIDevice::ComputeOutput;
	using OPLMIDIDevice::FramesPerTick;
	using OPLMIDIDevice::tickLength;
	using OPLMIDIDevice::widePan;

	// Counts the voices, up to the layer's voice count, whose state lacks CH_FREE.
	int Busy() const
	{
		int n = 0;
		for (uint32_t i = 0; i < registerLayer->voiceCount; i++)
			n += !(voices[i].state & CH_FREE);
		return n;
	}
};

// A layer that keeps the clock rates it is given.
class FRateLayer : public OPLio
{
public:
	// Records each rate instead of passing it to any chip.
	void SetClockRate(double rate) override { Rates.push_back(rate); }
	std::vector<double> Rates;
};

// Queued MIDI events: (delta, status | data1 << 8 | data2 << 16).
struct FEventBuffer
{
	// Each event takes three words: the delta, a zero word, and the message with MEV_SHORTMSG in
	// its top byte. The header points into Words and gives 12 bytes per event, so the buffer must
	// outlive the device's reading of it; a null Chain makes it a single buffer.
	explicit FEventBuffer(const std::vector<std::pair<uint32_t, uint32_t>> &events)
	{
		for (const auto &[delta, message] : events)
		{
			Words.push_back(delta);
			Words.push_back(0);
			Words.push_back(message | (uint32_t(MEV_SHORTMSG) << 24));
		}
		Header.EventData = reinterpret_cast<uint8_t *>(Words.data());
		Header.DataBytes = Header.UsedBytes = uint32_t(Words.size() * 4);
		Header.Chain = nullptr;
	}
	std::vector<uint32_t> Words;
	MIDIHDR Header;
};

uint32_t Msg(int status, int d1, int d2 = 0)
{
	// Puts data 1 in bits 8–15 and data 2 in bits 16–23: Msg(0x90, 69, 127) is 0x7F4590.
	return uint32_t(status | (d1 << 8) | (d2 << 16));
}

// Pulls the stream `buffers` times and joins every buffer's samples in order.
std::vector<float> PullFrames(FPullStream *stream, int buffers)
{
	std::vector<float> out;
	for (int k = 0; k < buffers; k++)
	{
		stream->Pull();
		out.insert(out.end(), stream->Buffer.begin(), stream->Buffer.end());
	}
	return out;
}
} // namespace

TEST_F(OPLDeviceTest, WithoutItsBankTheDeviceIsNotMade)
{
	FOPLLumps lumps({});
	try
	{
		// An empty GENMIDI search throws from the constructor with the lump lookup's message; the
		// dumper device fails the same way.
		OPLMIDIDevice device("");
		FAIL() << "made without a bank";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "W_GetNumForName: GENMIDI not found!");
	}
	EXPECT_THROW(OPLDumperMIDIDevice("out.opl"), CRecoverableError);
}

TEST_F(OPLDeviceTest, ConstructionTakesTheCoreTheBankAndThePanning)
{
	FOPLLumps lumps(StandardBank());
	opl_core = 1;
	const struct
	{
		const char *args;
		int core;
	} cases[] = {{"3", 3}, {"9", 1}, {"", 1}, {nullptr, 1}, {"0", 0}};
	for (const auto &c : cases)
	{
		current_opl_core = 7;
		FDeviceProbe device(c.args);
		EXPECT_EQ(current_opl_core, c.core) << (c.args ? c.args : "null");
		ASSERT_NE(device.bank, nullptr);
		EXPECT_EQ(device.bank[0].instr[0].basenote, -12);
	}
	opl_fullpan = true;
	// The wide panning flag is taken from opl_fullpan when the device is made.
	EXPECT_TRUE(FDeviceProbe("").widePan);
	opl_fullpan = false;
	EXPECT_FALSE(FDeviceProbe("").widePan);
}

TEST_F(OPLDeviceTest, ABankWithABadSignaturePlaysNothing)
{
	FOPLLumps lumps({{"genmidi.lmp", GenMidi::Build(GenMidi::StandardRecords(), {.BadSignature = true})}});
	FPullSoundHarness harness;
	FDeviceProbe device("");
	// A bad signature leaves the bank null. Open still succeeds, but neither a melodic note nor a
	// percussion note writes a register or takes a voice.
	EXPECT_EQ(device.bank, nullptr);
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	auto *layer = new OPLHarness::FRecordingOPLio;
	layer->OPLinit(2, false, false);
	delete device.registerLayer;
	device.registerLayer = layer;
	layer->Writes.clear();
	device.HandleEvent(0x90, 60, 100);
	device.HandleEvent(0x99, 35, 100);
	EXPECT_TRUE(layer->Writes.empty());
	EXPECT_EQ(device.Busy(), 0);
}

TEST_F(OPLDeviceTest, OpensAStreamAtTheChipsRate)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	const struct
	{
		bool fullpan;
		const char *args;
		int bytes, flags;
	} cases[] = {
		{false, "0", 14204, STREAMF_FLOAT | STREAMF_MONO},
		{true, "0", 28408, STREAMF_FLOAT},
		{false, "1", 28408, STREAMF_FLOAT},
	};
	for (const auto &c : cases)
	{
		opl_fullpan = c.fullpan;
		FDeviceProbe device(c.args);
		EXPECT_EQ(device.GetTechnology(), TECH_FMSYNTH);
		ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
		FPullStream *stream = harness.Renderer.Latest();
		ASSERT_NE(stream, nullptr);
		EXPECT_EQ(stream->Rate, 49716);
		EXPECT_EQ(stream->Bytes, c.bytes) << c.args << c.fullpan;
		EXPECT_EQ(stream->Flags, c.flags) << c.args << c.fullpan;
		EXPECT_EQ(device.volumes[0], 100) << "the music starts at volume 100";
		// Nothing queued: silence, and the end.
		EXPECT_FALSE(stream->Pull());
		for (float sample : stream->Buffer)
			ASSERT_EQ(sample, 0.f);
		device.Close();
		EXPECT_EQ(device.registerLayer->chipSlots[0], nullptr) << "the chips go with the stream";
		EXPECT_EQ(harness.Renderer.Latest(), nullptr);
	}

	// A song meant for the OPL device plays on it.
	std::vector<FScriptMIDIEvent> events;
	for (int k = 0; k < 20; k++)
		events.push_back({10, FScriptMIDIEvent::Short, k & 1 ? 0x003C80u : 0x643C90u});
	ScriptMIDISong song(events, 96, 500000, MIDIDEV_OPL);
	song.Play(false, 0);
	ASSERT_EQ(song.Status, MusInfo::STATE_Playing);
	EXPECT_EQ(song.Device->GetTechnology(), TECH_FMSYNTH);
}

TEST_F(OPLDeviceTest, OpenFailsWithoutChips)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	{
		FDeviceProbe device("");
		delete device.registerLayer;
		device.registerLayer = nullptr;
		// With no register layer, Open returns 1.
		EXPECT_EQ(device.Open(NoCallback, nullptr), 1);
	}
	FBaseCVar::m_UseCallback = false;
	// With zero chips Open also fails, and no stream is left open.
	opl_numchips = 0;
	FDeviceProbe device("");
	EXPECT_EQ(device.Open(NoCallback, nullptr), 1);
	EXPECT_EQ(harness.Renderer.Latest(), nullptr);
}

TEST_F(OPLDeviceTest, TheTickRateReachesTheBlockAndTheLayer)
{
	FOPLLumps lumps(StandardBank());
	FDeviceProbe device("");
	auto *layer = new FRateLayer;
	delete device.registerLayer;
	device.registerLayer = layer;
	device.SetTimeDiv(96);
	// 250,000 µs per quarter over 96 ticks at 49,716 frames a second gives 0.25 × 49,716 / 96 ≈
	// 129.47 frames per tick; the block and the layer must both get that value.
	device.SetTempo(250000);
	EXPECT_DOUBLE_EQ(device.tickLength, 0.25 * 49716 / 96);
	EXPECT_DOUBLE_EQ(device.tickLength, device.FramesPerTick);
	ASSERT_FALSE(layer->Rates.empty());
	EXPECT_DOUBLE_EQ(layer->Rates.back(), 0.25 * 49716 / 96);
}

TEST_F(OPLDeviceTest, EventsReachTheAllocator)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	FDeviceProbe device("");
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);

	// The percussion channels swap.
	device.HandleEvent(0x99, 35, 100);
	EXPECT_EQ(device.voices[0].midiChannel, 15);
	EXPECT_EQ(device.voices[0].voiceDef, &device.bank[128].instr[0]);
	device.HandleEvent(0x8F, 35, 0); // channel 15 is 9: no such note there
	EXPECT_EQ(device.Busy(), 1);
	device.HandleEvent(0x89, 35, 0);
	EXPECT_EQ(device.Busy(), 0);
	device.HandleEvent(0x9F, 60, 100);
	EXPECT_EQ(device.voices[0].midiChannel, 9) << "the freed voice again";
	device.HandleEvent(0x9F, 60, 0) ;
	EXPECT_EQ(device.Busy(), 0) << "velocity 0 releases";

	device.HandleEvent(0xC3, 2, 0);
	EXPECT_EQ(device.programs[3], 2);
	// Only the second data byte of a pitch bend is kept: 0x7F gives 127 and 0x40 gives 64.
	device.HandleEvent(0xE3, 0x7F, 0x7F);
	EXPECT_EQ(device.pitches[3], 127);
	device.HandleEvent(0xE3, 0x00, 0x40);
	EXPECT_EQ(device.pitches[3], 64);

	// Controllers, as (MIDI number, value) to what they change on channel 4.
	device.HandleEvent(0xB4, 7, 90);
	EXPECT_EQ(device.volumes[4], 90);
	device.HandleEvent(0xB4, 10, 0);
	// Pan is stored as the value minus 64, so 0 gives −64.
	EXPECT_EQ(device.pans[4], -64);
	device.HandleEvent(0xB4, 11, 50);
	EXPECT_EQ(device.expressions[4], 50);
	device.HandleEvent(0xB4, 1, 45);
	EXPECT_EQ(device.modulations[4], 45);
	// RPN 0 is selected, then data entry 5 and fine data 25 set the bend range to 5 × 100 + 25 =
	// 525. Selecting an NRPN (99 or 98) sets the RPN to 0x3FFF, even right after RPN 0 was
	// selected.
	device.HandleEvent(0xB4, 101, 0);
	device.HandleEvent(0xB4, 100, 0);
	EXPECT_EQ(device.rpn[4], 0);
	device.HandleEvent(0xB4, 6, 5);
	device.HandleEvent(0xB4, 38, 25);
	EXPECT_EQ(device.bendRange[4], 525);
	device.HandleEvent(0xB4, 99, 1);
	EXPECT_EQ(device.rpn[4], 0x3FFF);
	device.HandleEvent(0xB4, 101, 0);
	device.HandleEvent(0xB4, 100, 0);
	device.HandleEvent(0xB4, 98, 1);
	EXPECT_EQ(device.rpn[4], 0x3FFF);
	device.HandleEvent(0xB4, 64, 100);
	EXPECT_EQ(device.sustains[4], 100);
	device.HandleEvent(0x94, 60, 100);
	device.HandleEvent(0x84, 60, 0);
	EXPECT_EQ(device.Busy(), 1) << "held by the pedal";
	device.HandleEvent(0xB4, 64, 0);
	EXPECT_EQ(device.Busy(), 0);
	device.HandleEvent(0x94, 61, 100);
	device.HandleEvent(0xB4, 123, 0);
	EXPECT_EQ(device.Busy(), 0) << "all notes off";
	device.HandleEvent(0x94, 62, 100);
	device.HandleEvent(0xB4, 120, 0);
	EXPECT_EQ(device.Busy(), 0) << "all sounds off";

	// Reset all controllers restores volume 100, expression 127 and a bend range of 200.
	device.HandleEvent(0xB4, 121, 0);
	EXPECT_EQ(device.volumes[4], 100) << "reset to 100";
	EXPECT_EQ(device.expressions[4], 127);
	EXPECT_EQ(device.bendRange[4], 200);

	// Ignored controllers and statuses change nothing.
	const auto saveVolumes = std::vector<uint8_t>(device.volumes, device.volumes + 16);
	const auto savePrograms = std::vector<int>(device.programs, device.programs + 16);
	// Bank select, soft pedal, the effect depths, the mode messages 126 and 127, and the other
	// controllers listed here are not acted on. Aftertouch, channel pressure, a system status and
	// a sysex change none of the checked state.
	for (int controller : {0, 67, 91, 93, 126, 127, 2, 65, 122})
		device.HandleEvent(0xB4, controller, 33);
	device.HandleEvent(0xA4, 60, 33);
	device.HandleEvent(0xD4, 33, 0);
	device.HandleEvent(0xF0, 33, 0);
	const uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
	device.HandleLongEvent(sysex, 3);
	EXPECT_EQ(std::vector<uint8_t>(device.volumes, device.volumes + 16), saveVolumes);
	EXPECT_EQ(std::vector<int>(device.programs, device.programs + 16), savePrograms);
	EXPECT_EQ(device.Busy(), 0);
	float out[4] = {1, 2, 3, 4};
	device.ComputeOutput(out, 2);
	EXPECT_EQ(out[0], 1.f);
}

TEST_F(OPLDeviceTest, Statistics)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	// One chip gives nine voices, so the statistics hold nine entries of colour escape, letter and
	// star.
	opl_numchips = 1;
	FDeviceProbe device("");
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	// Program 2 is a double-voice instrument, so note 60 takes two voices. Note 62 on channel 1 is
	// held by the sustain pedal after its note-off, so it keeps a third voice, and only the first
	// three entries differ from the idle ones.
	device.HandleEvent(0xC0, 2, 0); // double voice
	device.HandleEvent(0x90, 60, 100);
	device.HandleEvent(0xB1, 64, 127);
	device.HandleEvent(0x91, 62, 100);
	device.HandleEvent(0x81, 62, 0);
	const std::string stats = device.GetStats().GetChars();
	std::string expected = "\x1c" "D*" "\x1c" "H*" "\x1c" "I*";
	for (int i = 3; i < 9; i++)
		expected += "\x1c" "A*";
	EXPECT_EQ(stats, expected);
}

TEST_F(OPLDeviceTest, ANoteSoundsAtItsPitchAndDecays)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	FDeviceProbe device("");
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	FPullStream *stream = harness.Renderer.Latest();
	// 100 ticks a quarter note of half a second: a note of 1.6 seconds.
	FEventBuffer buffer({{0, Msg(0x90, 69, 127)}, {160, Msg(0x80, 69, 0)}, {100, Msg(0xB0, 7, 100)}});
	device.StreamOutSync(&buffer.Header);
	const std::vector<float> held = PullFrames(stream, 20); // 1.43 seconds
	// Skipping the first buffer's 3,551 frames leaves the steady part of the held note; key 69 is
	// A at 440 Hz.
	const std::vector<float> middle(held.begin() + 3551, held.end());
	EXPECT_NEAR(ZeroCrossingFrequency(middle, 49716), 440, 2.2);
	EXPECT_NEAR(DFTPeakFrequency(middle, 49716, 200, 2000), 440, 2.2);
	const double heldRMS = RMS(middle);
	EXPECT_GT(heldRMS, 0.01);
	const std::vector<float> after = PullFrames(stream, 14);
	// The last buffer of the later pulls must have fallen under a fifth of the held level.
	const std::vector<float> late(after.end() - 3551, after.end());
	EXPECT_LT(RMS(late), heldRMS * 0.2) << "released";
}

TEST_F(OPLDeviceTest, PercussionPlaysItsRecord)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	FDeviceProbe device("");
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	FPullStream *stream = harness.Renderer.Latest();
	FEventBuffer buffer({{0, Msg(0x99, 35, 127)}, {100, Msg(0x89, 35, 0)}});
	device.StreamOutSync(&buffer.Header);
	// Two buffers are about 7,100 frames, which is enough for the drum to sound.
	const std::vector<float> sound = PullFrames(stream, 2);
	EXPECT_EQ(device.voices[0].voiceDef, &device.bank[128].instr[0]);
	// A percussion record plays its own fixed note, whatever the key that triggered it.
	EXPECT_EQ(device.voices[0].playedKey, 60) << "the record's fixed note";
	EXPECT_GT(RMS(sound), 0.005);
}

TEST_F(OPLDeviceTest, AModsBankBesideTheEngineArchive)
{
	// The engine archive is loaded before the test archive, and the bank the device reads here has
	// a finetune of 160 on record 2. A note of key 69 still peaks at 440 Hz.
	FOPLLumps lumps(StandardBank(), true);
	FPullSoundHarness harness;
	FDeviceProbe device("");
	ASSERT_NE(device.bank, nullptr);
	EXPECT_EQ(device.bank[2].finetune, 160);
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	FEventBuffer buffer({{0, Msg(0x90, 69, 127)}, {100, Msg(0x80, 69, 0)}});
	device.StreamOutSync(&buffer.Header);
	const std::vector<float> sound = PullFrames(harness.Renderer.Latest(), 3);
	EXPECT_NEAR(DFTPeakFrequency(sound, 49716, 200, 2000), 440, 2.2);
}

TEST_F(OPLDeviceTest, TheDumperWritesTheWholeSongAtOnce)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	const std::string path = lumps.Dir.File("out.opl");
	std::vector<FScriptMIDIEvent> events;
	for (int k = 0; k < 300; k++)
		events.push_back({10, FScriptMIDIEvent::Short, 0x643C90});
	ScriptMIDISong original(events);
	// The dumper writes the whole song into the file during Play instead of opening a sound
	// stream.
	MusInfo *dumper = original.GetOPLDumper(path.c_str());
	dumper->Play(false, 0);
	auto *song = static_cast<ScriptMIDISong *>(dumper);
	// Every buffer was played through to the stop buffer.
	EXPECT_EQ(song->Position, events.size());
	// EndState 2 means the stop buffer was reached.
	EXPECT_EQ(song->EndState, 2);
	EXPECT_EQ(harness.Renderer.Latest(), nullptr) << "no sound stream";
	delete dumper;

	FILE *f = fopen(path.c_str(), "rb");
	ASSERT_NE(f, nullptr);
	std::vector<uint8_t> bytes;
	for (int c; (c = fgetc(f)) != EOF;)
		bytes.push_back(uint8_t(c));
	fclose(f);
	ASSERT_GT(bytes.size(), 12u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "RAWADATA");
	EXPECT_NE(bytes[8] | (bytes[9] << 8), 0) << "the clock was written";
	EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
	EXPECT_EQ(bytes[bytes.size() - 1], 0xFF);
	// 300 notes of the sine program: each keys a voice on (register 0xB0-0xB8
	// with bit 5), and the delays between them are written.
	int keyOns = 0, delays = 0;
	// RDos data after the 10-byte header is (value, register) pairs. A key-on is a write to
	// registers 0xB0–0xB8 with bit 5 set, and a delay is register 0 with a nonzero count. 300
	// notes 10 ticks apart need at least 299 delays between them.
	for (size_t i = 10; i + 1 < bytes.size(); i += 2)
	{
		if (bytes[i + 1] >= 0xB0 && bytes[i + 1] <= 0xB8 && (bytes[i] & 0x20))
			keyOns++;
		if (bytes[i + 1] == 0 && bytes[i] != 0)
			delays++;
	}
	EXPECT_EQ(keyOns, 300);
	EXPECT_GE(delays, 299);
}

TEST_F(OPLDeviceTest, TheDumperResumesIntoItsFile)
{
	FOPLLumps lumps(StandardBank());
	const std::string path = lumps.Dir.File("direct.dro");
	{
		// The ".dro" name makes this dumper write the DOSBox format, with two chips as set up in
		// SetUp.
		OPLDumperMIDIDevice device(path.c_str());
		ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
		FEventBuffer buffer({{0, Msg(0x90, 69, 127)}, {50, Msg(0x80, 69, 0)}});
		device.StreamOut(&buffer.Header);
		// Resume plays the queued buffer straight through into the file and returns 0.
		EXPECT_EQ(device.Resume(), 0);
		device.Stop();
	}
	FILE *f = fopen(path.c_str(), "rb");
	ASSERT_NE(f, nullptr);
	std::vector<uint8_t> bytes;
	for (int c; (c = fgetc(f)) != EOF;)
		bytes.push_back(uint8_t(c));
	fclose(f);
	ASSERT_GT(bytes.size(), 24u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "DBRAWOPL");
	const uint32_t ms = bytes[12] | (bytes[13] << 8) | (bytes[14] << 16) | (uint32_t(bytes[15]) << 24);
	// 50 ticks, then a quarter note of grace: 150 ticks of 5 ms.
	EXPECT_EQ(ms, 750u);
	EXPECT_EQ(bytes[20], 2) << "two chips";
}

TEST_F(OPLDeviceTest, TheMainThreadQueuesWhileTheMixerPulls)
{
	FOPLLumps lumps(StandardBank());
	FPullSoundHarness harness;
	FDeviceProbe device("");
	ASSERT_EQ(device.Open(NoCallback, nullptr), 0);
	FPullStream *stream = harness.Renderer.Latest();
	ASSERT_TRUE(stream->Play(true, 1.f));
	std::vector<std::unique_ptr<FEventBuffer>> buffers;
	for (int k = 0; k < 40; k++)
		buffers.push_back(std::make_unique<FEventBuffer>(std::vector<std::pair<uint32_t, uint32_t>>{
			{0, Msg(0x90, 40 + k, 100)}, {1, Msg(0xE0, k, 64)}, {1, Msg(0x80, 40 + k, 0)}}));
	std::atomic<bool> stop = false;
	// The mixer thread keeps pulling the open stream while this thread queues buffers, so event
	// handling and rendering run at the same time.
	std::thread mixer([&] {
		while (!stop)
			harness.Renderer.PullLatest();
	});
	for (auto &buffer : buffers)
	{
		device.StreamOutSync(&buffer->Header);
		// Two chips give 18 voices of three characters each, whatever the notes are doing.
		EXPECT_EQ(device.GetStats().Len(), 3u * 18u);
	}
	stop = true;
	// The mixer is joined before Close, so no pull runs while the device closes its stream.
	mixer.join();
	device.Close();
}
