// The sample synthesizer's renderer: voices and channels, MIDI messages and
// controllers, note and voice starting with stealing and key groups, pitch
// measured on output, and instruments loaded from generated patch files
// and fonts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/c_cvars.h"
#include "softsynths/timidity_render_harness.h"
#include "support/gus_patch_builder.h"
#include "support/print_capture.h"
#include "support/sf2_builder.h"
#include "support/signal_analysis.h"
#include "support/temp_dir.h"

// The setting is read when a renderer is built, so the setup test assigns it before each
// construction and puts it back to 32 afterwards for the tests that follow.
EXTERN_CVAR(Int, midi_voices)

namespace RendererTests
{
using namespace TimidityHarness;

// A looping sine GUS patch held at its sustain point: program 0 releases
// through its envelope, program 1 lets its loop go at note off.
class TimidityRendererTest : public testing::Test
{
protected:
	// H is a member, so it is built before SetUp runs: the banks are already emptied and the
	// renderer exists when these slots are filled.
	void SetUp() override
	{
		Sample held = GusSample(SinePeriod(128));
		Sample plain = GusSample(SinePeriod(128));
		// Dropping PATCH_NO_SRELEASE is the only difference between the two programs; the "the
		// loop ends" case expects program 1's voice to lose VOICE_LPE at note off while program
		// 0's keeps it.
		plain.modes = PATCH_LOOPEN | PATCH_SUSTAIN;
		SetSlot(false, 0, 0, MakeInstrument({held}));
		SetSlot(false, 0, 1, MakeInstrument({plain}));
	}
	Renderer &Song() { return *H.Song; }
	// Voices are read by index: the tests rely on each new note taking the lowest free voice, as
	// the expected statuses of voices 0, 1, ... show.
	Voice &V(int i) { return H.Song->voice[i]; }
	FRenderHarness H;
};

TEST(TimidityRendererSetupTest, VoicesDrumsAndTheDefaultInstrument)
{
	struct Case
	{
		int setting, voices;
	};
	// Requests below 16 (8 and -3) come out as 16 and requests above 256 (257 and 1 << 30) as 256;
	// values in between are kept.
	for (const Case &c : {Case{8, 16}, Case{48, 48}, Case{16, 16}, Case{-3, 16}, Case{256, 256}, Case{257, 256}, Case{1 << 30, 256}})
	{
		midi_voices = c.setting;
		Renderer song(44100, "");
		EXPECT_EQ(song.voices, c.voices) << c.setting;
		for (int i = 0; i < song.voices; i++)
			EXPECT_EQ(song.voice[i].status, VOICE_FREE);
		// 512 is 1 << 9, so only channel index 9 starts as a drum channel; KeyGroupsAndPan adds
		// bit 8 by hand to make channel 8 one too.
		EXPECT_EQ(song.drumchannels, 512);
		EXPECT_EQ(song.channel[0].program, 0);
	}
	midi_voices = 32;

	// A configured default instrument: channels start on program -1 and
	// play it.
	TempDir dir;
	FGusPatchDesc patch;
	patch.Samples.emplace_back();
	// One sample is enough: the check is only that the renderer finds and loads a default
	// instrument by name, not how it sounds.
	patch.Samples[0].Data = RampData(64, -3200, 100);
	dir.Write("fallback.pat", BuildGusPatch(patch));
	// Banks are emptied before the search path changes, so nothing loaded from elsewhere is left
	// in place when the renderer looks for the default.
	FreeAll();
	pathExpander.clearPathlist();
	pathExpander.addToPathlist(dir.Path().c_str());
	// Opening by file makes the path expander search the directory just added instead of lumps.
	pathExpander.OpenMode = PathExpander::OM_FILE;
	// Set before the renderer is built, since the default instrument is loaded at construction;
	// with it, default_program becomes -1 and every channel starts on that program.
	def_instr_name = "fallback";
	{
		Renderer song(44100, "");
		EXPECT_EQ(song.default_program, -1);
		ASSERT_NE(song.default_instrument, nullptr);
		for (const Channel &ch : song.channel)
			EXPECT_EQ(ch.program, -1);
		// Channel 0 has program -1, so this note can only be served by the default instrument, and
		// voice 0 must point at its first sample.
		song.HandleEvent(0x90, 60, 100);
		EXPECT_EQ(song.voice[0].sample, song.default_instrument->sample);
	}
	// The name, the path list and lump mode are restored so later renderers load no default
	// instrument and open no files.
	def_instr_name = "";
	pathExpander.clearPathlist();
	pathExpander.OpenMode = PathExpander::OM_LUMP;
}

TEST_F(TimidityRendererTest, ResetGivesEveryChannelItsDefaults)
{
	Channel &ch = Song().channel[4];
	// Every field gets a value other than its default; the eleventh, true, is nrpn_mode, which the
	// expectation below shows Reset leaves alone.
	ch = Channel{7, 9, 127, 100, 1200, 3, 4, 60, 5, 6, true, 2.f};
	// A sounding voice before Reset lets the last check prove that Reset also frees voices, not
	// just channel state.
	H.Send(0x90, 60, 100);
	Song().lost_notes = 3;
	Song().cut_notes = 4;
	Song().Reset();
	EXPECT_EQ(ch.bank, 0);
	EXPECT_EQ(ch.program, 0);
	EXPECT_EQ(ch.volume, 100);
	EXPECT_EQ(ch.expression, 127);
	EXPECT_EQ(ch.sustain, 0);
	EXPECT_EQ(ch.pitchbend, 8192);
	EXPECT_EQ(ch.pitchfactor, 0.f);
	EXPECT_EQ(ch.panning, -1);
	EXPECT_EQ(ch.pitchsens, 200);
	EXPECT_EQ(ch.rpn, 0x3FFF);
	EXPECT_EQ(ch.nrpn, 0x3FFF);
	EXPECT_TRUE(ch.nrpn_mode) << "the flag keeps its value";
	EXPECT_EQ(Song().lost_notes, 0);
	EXPECT_EQ(Song().cut_notes, 0);
	EXPECT_EQ(H.ActiveVoices(), 0);
}

TEST_F(TimidityRendererTest, ComputeOutputClearsMixesAndNeverClips)
{
	std::vector<float> buffer(64, 7.f);
	// A count of zero or below writes nothing, so the buffer keeps all its 7s.
	Song().ComputeOutput(buffer.data(), 0);
	Song().ComputeOutput(buffer.data(), -4);
	EXPECT_EQ(buffer, std::vector<float>(64, 7.f));
	// Sixteen frames are 32 interleaved floats: the first 32 are zeroed and the remaining 32 are
	// untouched.
	Song().ComputeOutput(buffer.data(), 16);
	EXPECT_EQ(std::vector<float>(buffer.begin(), buffer.begin() + 32), std::vector<float>(32, 0.f))
		<< "cleared, with no voice to mix";
	EXPECT_EQ(std::vector<float>(buffer.begin() + 32, buffer.end()), std::vector<float>(32, 7.f));
	// The resample buffer grows to the largest frame count requested so far and stays there, as
	// the calls with 8 and then 32 show.
	EXPECT_EQ(Song().resample_buffer_size, 16);
	Song().ComputeOutput(buffer.data(), 8);
	EXPECT_EQ(Song().resample_buffer_size, 16) << "never shrinks";
	Song().ComputeOutput(buffer.data(), 32);
	EXPECT_EQ(Song().resample_buffer_size, 32);

	// Ten loud voices add up past full scale.
	std::vector<float> loud(201, 1.f);
	// 201 floats back a 200-frame sample, leaving the one value past the end that CopyData also
	// supplies.
	Sample s = SF2Sample(loud.data(), 200);
	s.envelope.sf2 = {-32768, -32768, -32768, -32768, 0, -12000};
	SetSlot(false, 0, 2, MakeInstrument({s}));
	H.Send(0xC0, 2);
	H.Send(0xB0, 7, 127);
	// Ten keys, 50 to 59, each take a voice at full velocity and volume, so their sum passes 1.5
	// and shows the mix is not clamped to full scale.
	for (int key = 50; key < 60; key++)
		H.Send(0x90, key, 127);
	const std::vector<float> out = H.Render(256);
	EXPECT_GT(*std::max_element(out.begin(), out.end()), 1.5f);
}

struct FMessageCase
{
	const char *what;
	std::vector<FEvent> events;
	// A 0 marks a voice expected to have no status flag set, meaning it was never used.
	std::vector<int> statuses; // of voices 0, 1, ...
};

TEST_F(TimidityRendererTest, ChannelMessagesAsVoiceStates)
{
	const int on = VOICE_RUNNING | VOICE_LPE;
	const int released = on | VOICE_RELEASING;
	const int killed = released | VOICE_STOPPING;
	const int pedal = on | NOTE_SUSTAIN;
	// Any nonzero pedal value (127, 1 and 9 here) counts as pressed; a repeated key releases the
	// first voice even with the pedal down and starts the new note on voice 1; controller 120
	// stops voices, controller 123 only releases them unless the pedal is down; channel pressure
	// and a 0xF0 status leave the voice as it was.
	const std::vector<FMessageCase> cases = {
		{"note on", {{0, 0x90, 60, 100}}, {on, 0}},
		{"note off", {{0, 0x90, 60, 100}, {0, 0x80, 60, 0}}, {released, 0}},
		{"velocity 0", {{0, 0x90, 60, 100}, {0, 0x90, 60, 0}}, {released, 0}},
		{"another key", {{0, 0x90, 60, 100}, {0, 0x80, 61, 0}}, {on, 0}},
		{"another channel", {{0, 0x90, 60, 100}, {0, 0x81, 60, 0}}, {on, 0}},
		{"the loop ends", {{0, 0xC0, 1, 0}, {0, 0x90, 60, 100}, {0, 0x80, 60, 0}}, {VOICE_RUNNING | VOICE_RELEASING, 0}},
		{"pedal", {{0, 0xB0, 64, 127}, {0, 0x90, 60, 100}, {0, 0x80, 60, 0}}, {pedal, 0}},
		{"pedal up", {{0, 0xB0, 64, 127}, {0, 0x90, 60, 100}, {0, 0x80, 60, 0}, {0, 0xB0, 64, 0}},
			{pedal | VOICE_RELEASING, 0}},
		{"repeated key", {{0, 0x90, 60, 100}, {0, 0x90, 60, 90}}, {released, on}},
		{"repeated key, pedal", {{0, 0xB0, 64, 1}, {0, 0x90, 60, 100}, {0, 0x90, 60, 90}}, {released, on}},
		{"all sounds off", {{0, 0x90, 60, 100}, {0, 0x90, 62, 100}, {0, 0xB0, 120, 0}}, {killed, killed}},
		{"all notes off", {{0, 0x90, 60, 100}, {0, 0xB0, 123, 0}}, {released, 0}},
		{"all notes off, pedal", {{0, 0xB0, 64, 9}, {0, 0x90, 60, 100}, {0, 0xB0, 123, 0}}, {pedal, 0}},
		{"channel pressure", {{0, 0x90, 60, 100}, {0, 0xD0, 0, 0}, {0, 0xF0, 1, 2}}, {on, 0}},
	};
	for (const FMessageCase &c : cases)
	{
		// Reset frees every voice, so each case starts again from voice 0.
		Song().Reset();
		for (const FEvent &e : c.events)
			H.Send(e.Status, e.Data1, e.Data2);
		for (size_t i = 0; i < c.statuses.size(); i++)
			EXPECT_EQ(V(int(i)).status, c.statuses[i]) << c.what << ", voice " << i;
	}
	// A held voice after rendering: at its sustain point, envelope stopped.
	Song().Reset();
	H.Send(0x90, 60, 100);
	// Rendering lets the held envelope reach stage 3, the sustain point, where it stops updating
	// because program 0 holds there.
	H.Render(256);
	EXPECT_EQ(V(0).status, on | VOICE_SUSTAINING);
	EXPECT_EQ(V(0).eg1.stage(), 3);
	EXPECT_FALSE(V(0).eg1.updating());
	// Note off restarts the envelope, which then runs on through its release stages.
	H.Send(0x80, 60, 0);
	EXPECT_EQ(V(0).status, released);
	EXPECT_TRUE(V(0).eg1.updating());
}

TEST_F(TimidityRendererTest, PressureProgramBendAndSystemExclusive)
{
	// With the pedal down the second note on key 60 still releases voice 0 and sounds on voice 1,
	// as the repeated-key case shows.
	Song().HandleEvent(0xB0, 64, 127);
	H.Send(0x90, 60, 100);
	H.Send(0x90, 60, 100);
	const float first = V(0).amplitude;
	// Key pressure of 10 replaces the velocity of the voice still held, lowering its amplitude;
	// the released voice 0 keeps velocity 100 and its amplitude.
	H.Send(0xA0, 60, 10);
	EXPECT_EQ(V(1).velocity, 10);
	EXPECT_LT(V(1).amplitude, first);
	EXPECT_EQ(V(0).velocity, 100);
	EXPECT_EQ(V(0).amplitude, first);

	// On drum channel 9 a program change selects the drum set, stored as the bank, and leaves the
	// program at 0; on channel 0 it sets the program and leaves the bank.
	H.Send(0xC9, 3);
	EXPECT_EQ(Song().channel[9].bank, 3);
	EXPECT_EQ(Song().channel[9].program, 0);
	H.Send(0xC0, 5);
	EXPECT_EQ(Song().channel[0].program, 5);
	EXPECT_EQ(Song().channel[0].bank, 0);

	const float f = V(1).frequency;
	// Bend 0 is the lowest value; at the default sensitivity of 200 cents it lowers the sounding
	// voice by two semitones, a factor of 1 / 2^(2/12).
	H.Send(0xE0, 0, 0);
	EXPECT_EQ(Song().channel[0].pitchbend, 0);
	EXPECT_NE(Song().channel[0].pitchfactor, 0.f);
	EXPECT_NEAR(V(1).frequency, f / exp2(2 / 12.0), f * 1e-6);

	// Bytes of the first two voices and all sixteen channels are saved so the comparisons can show
	// a GM-on system exclusive message and an empty one change nothing.
	std::vector<uint8_t> before(sizeof(Voice) * 2 + sizeof(Channel) * 16);
	memcpy(before.data(), Song().voice, sizeof(Voice) * 2);
	memcpy(before.data() + sizeof(Voice) * 2, Song().channel, sizeof(Channel) * 16);
	const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
	Song().HandleLongMessage(gmOn, 6);
	Song().HandleLongMessage(nullptr, 0);
	EXPECT_EQ(memcmp(before.data(), Song().voice, sizeof(Voice) * 2), 0);
	EXPECT_EQ(memcmp(before.data() + sizeof(Voice) * 2, Song().channel, sizeof(Channel) * 16), 0);
}

TEST_F(TimidityRendererTest, ControllersAsATable)
{
	struct Case
	{
		const char *what;
		std::vector<FEvent> events;
		int bank, sens, rpn, nrpn;
		bool nrpnMode;
	};
	// Controllers 101 and 100 select an RPN; data entry (6) on RPN 0 sets the sensitivity to 100
	// cents per step, 12 giving 1200, and 38 adds cents, 50 giving 1250. Data entry on another RPN
	// or on an NRPN leaves it. Controllers 99 and 98 build the NRPN as MSB << 7 | LSB, 2 and 3
	// giving 0x103; with only 99 set the LSB stays 0x7F, giving 0x17F, and selecting an RPN then
	// turns NRPN mode off again.
	const std::vector<Case> cases = {
		{"bank", {{0, 0xB0, 0, 5}}, 5, 200, 0x3FFF, 0x3FFF, false},
		{"bank low byte 0", {{0, 0xB0, 0, 5}, {0, 0xB0, 32, 0}}, 0, 200, 0x3FFF, 0x3FFF, false},
		{"bank low byte 3", {{0, 0xB0, 0, 5}, {0, 0xB0, 32, 3}}, 5, 200, 0x3FFF, 0x3FFF, false},
		{"sensitivity", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 12}}, 0, 1200, 0, 0x3FFF, false},
		{"fine sensitivity", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 12}, {0, 0xB0, 38, 50}}, 0, 1250, 0,
			0x3FFF, false},
		{"another RPN", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 1}, {0, 0xB0, 6, 12}}, 0, 200, 1, 0x3FFF, false},
		{"an NRPN", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 99, 2}, {0, 0xB0, 98, 3}, {0, 0xB0, 6, 12}}, 0,
			200, 0, 0x103, true},
		{"RPN after NRPN", {{0, 0xB0, 99, 2}, {0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 3}}, 0, 300, 0, 0x17F,
			false},
		{"reset controllers", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 121, 0}}, 0, 200, 0x3FFF, 0x3FFF, false},
		{"others", {{0, 0xB0, 1, 64}, {0, 0xB0, 91, 64}}, 0, 200, 0x3FFF, 0x3FFF, false},
	};
	for (const Case &c : cases)
	{
		Song().Reset();
		// Reset keeps nrpn_mode, so it is cleared by hand to give every case the same start.
		Song().channel[0].nrpn_mode = false;
		for (const FEvent &e : c.events)
			H.Send(e.Status, e.Data1, e.Data2);
		const Channel &ch = Song().channel[0];
		EXPECT_EQ(ch.bank, c.bank) << c.what;
		EXPECT_EQ(ch.pitchsens, c.sens) << c.what;
		EXPECT_EQ(ch.rpn, c.rpn) << c.what;
		EXPECT_EQ(ch.nrpn, c.nrpn) << c.what;
		EXPECT_EQ(ch.nrpn_mode, c.nrpnMode) << c.what;
	}

	// Volume, expression and pan reach the channel's sounding voices.
	Song().Reset();
	// One note on each of channels 0 and 1 shows that each controller reaches only its own
	// channel's voices.
	H.Send(0x90, 60, 127);
	H.Send(0x91, 60, 127);
	const float amplitude = V(0).amplitude;
	H.Send(0xB0, 7, 50);
	EXPECT_LT(V(0).amplitude, amplitude);
	EXPECT_EQ(V(1).amplitude, amplitude);
	H.Send(0xB1, 11, 20);
	EXPECT_LT(V(1).amplitude, V(0).amplitude);
	// Pan 0 is hard left: full left gain, nothing on the right, and no right mix.
	H.Send(0xB0, 10, 0);
	EXPECT_EQ(V(0).left_offset, 1.f);
	EXPECT_EQ(V(0).right_offset, 0.f);
	EXPECT_EQ(V(0).right_mix, 0.f);
	// Controller 121 puts volume and expression back to their defaults but leaves the pan at the 0
	// just set.
	H.Send(0xB0, 121, 0);
	const Channel &ch = Song().channel[0];
	EXPECT_EQ(ch.volume, 100);
	EXPECT_EQ(ch.expression, 127);
	EXPECT_EQ(ch.panning, 0) << "not a controller 121 resets";
}

TEST_F(TimidityRendererTest, NotesFindTheirInstruments)
{
	Instrument *bank3 = SetSlot(false, 3, 6, MakeInstrument({GusSample(SinePeriod(64))}));
	Instrument *kick = SetSlot(true, 0, 35, MakeInstrument({GusSample(SinePeriod(32))}));
	Instrument *snare0 = SetSlot(true, 0, 36, MakeInstrument({GusSample(SinePeriod(16))}));
	Instrument *snare3 = SetSlot(true, 3, 36, MakeInstrument({GusSample(SinePeriod(8))}));
	// A slot marked for loading counts as not yet loaded, so a note on it plays nothing.
	SetSlot(false, 0, 7, MAGIC_LOAD_INSTRUMENT);
	SetSlot(false, 0, 8, MakeInstrument({}));
	// Set directly on the renderer; the Reset below applies default_program -1 to the channels, so
	// a note before any program change plays this instrument.
	Song().default_instrument = MakeInstrument({GusSample(SinePeriod(40))});
	Song().default_program = -1;
	Song().Reset();
	struct Case
	{
		const char *what;
		std::vector<FEvent> events;
		const Sample *sample; // of voice 0; null: nothing plays
	};
	// A slot missing from a bank, or a bank never made (9), falls back to the same slot in bank 0,
	// and drum sets fall back to set 0 the same way; empty, marked or sample-less slots and a drum
	// missing from set 0 start no voice.
	const std::vector<Case> cases = {
		{"default instrument", {{0, 0x90, 60, 100}}, Song().default_instrument->sample},
		{"bank 3's own", {{0, 0xB0, 0, 3}, {0, 0xC0, 6, 0}, {0, 0x90, 60, 100}}, bank3->sample},
		{"bank 0 in bank 3's place", {{0, 0xB0, 0, 3}, {0, 0xC0, 0, 0}, {0, 0x90, 60, 100}},
			tonebank[0]->instrument[0]->sample},
		{"a bank never made", {{0, 0xB0, 0, 9}, {0, 0xC0, 1, 0}, {0, 0x90, 60, 100}}, tonebank[0]->instrument[1]->sample},
		{"drum set 0", {{0, 0x99, 35, 100}}, kick->sample},
		{"drum set 3", {{0, 0xC9, 3, 0}, {0, 0x99, 36, 100}}, snare3->sample},
		{"drum set 0 in 3's place", {{0, 0xC9, 3, 0}, {0, 0x99, 35, 100}}, kick->sample},
		{"drum set 0's snare", {{0, 0x99, 36, 100}}, snare0->sample},
		{"a null slot", {{0, 0xC0, 9, 0}, {0, 0x90, 60, 100}}, nullptr},
		{"a marked slot", {{0, 0xC0, 7, 0}, {0, 0x90, 60, 100}}, nullptr},
		{"no samples", {{0, 0xC0, 8, 0}, {0, 0x90, 60, 100}}, nullptr},
		{"a missing drum", {{0, 0x99, 40, 100}}, nullptr},
	};
	for (const Case &c : cases)
	{
		Song().Reset();
		for (const FEvent &e : c.events)
			H.Send(e.Status, e.Data1, e.Data2);
		if (c.sample == nullptr)
		{
			EXPECT_EQ(H.ActiveVoices(), 0) << c.what;
			continue;
		}
		EXPECT_EQ(H.ActiveVoices(), 1) << c.what;
		EXPECT_EQ(V(0).sample, c.sample) << c.what;
	}
}

TEST_F(TimidityRendererTest, GusSamplesAndFrequencies)
{
	// Three samples covering notes 40-59, 60-71 and 66-80 in frequency.
	std::vector<Sample> samples;
	const int ranges[3][2] = {{40, 59}, {60, 71}, {66, 80}};
	for (const auto &r : ranges)
	{
		Sample s = GusSample(SinePeriod(64));
		// Each range is widened by 1 on both sides so the exact frequencies of its end notes lie
		// inside it; roots are notes 49, 65 and 73.
		s.low_freq = float(note_to_freq(r[0]) - 1);
		s.high_freq = float(note_to_freq(r[1]) + 1);
		s.root_freq = float(note_to_freq((r[0] + r[1]) / 2));
		samples.push_back(s);
	}
	Instrument *ip = SetSlot(false, 0, 2, MakeInstrument(samples));
	struct Case
	{
		int key, sample;
	};
	// 68 lies in the second and third ranges: the run of holders goes on to
	// the third. Outside every range the nearest root wins (35 is nearest
	// 49, 100 nearest 73).
	for (const Case &c : {Case{50, 0}, Case{60, 1}, Case{68, 2}, Case{35, 0}, Case{100, 2}, Case{62, 1}})
	{
		Song().Reset();
		H.Send(0xC0, 2);
		H.Send(0x90, c.key, 100);
		EXPECT_EQ(H.ActiveVoices(), 1) << c.key;
		EXPECT_EQ(V(0).sample, &ip->sample[c.sample]) << c.key;
		// Whichever sample plays, the voice's own frequency is that of the key struck.
		EXPECT_FLOAT_EQ(V(0).orig_frequency, float(note_to_freq(c.key))) << c.key;
	}

	// Scale factors: 0 is one fixed pitch, 512 half a semitone a key.
	struct Scale
	{
		uint16_t factor;
		int key;
		double note;
	};
	// The played note is 60 + (key - 60) * factor / 1024: factor 0 fixes it at 60 for any key, 512
	// turns key 72 into 66, 1024 keeps 72, and 2048 turns 61 into 62.
	for (const Scale &c : {Scale{0, 30, 60}, Scale{0, 90, 60}, Scale{512, 72, 66}, Scale{1024, 72, 72}, Scale{2048, 61, 62}})
	{
		Sample s = GusSample(SinePeriod(64));
		s.scale_factor = c.factor;
		SetSlot(false, 0, 3, MakeInstrument({s}));
		Song().Reset();
		H.Send(0xC0, 3);
		H.Send(0x90, c.key, 100);
		EXPECT_NEAR(V(0).orig_frequency, note_to_freq(c.note), note_to_freq(c.note) * 1e-6) << c.factor << " " << c.key;
		// Each pass replaces slot 3, so the test deletes its instrument and clears the pointer,
		// leaving nothing for the banks to free twice.
		delete tonebank[0]->instrument[3];
		tonebank[0]->instrument[3] = nullptr;
	}
}

TEST_F(TimidityRendererTest, SoundFontRegionsByVelocityAndKey)
{
	// One pool backs all four regions; as SF2 data it stays the test's own, so it must outlive the
	// renderer's use of it.
	std::vector<float> pool(101, 0.25f);
	std::vector<Sample> regions;
	struct Range
	{
		uint8_t lowVel, highVel;
		int lowKey, highKey;
	};
	// Regions: low velocities on any key, high velocities on any key, any velocity on keys 60 to
	// 64, and any velocity from key 70. Key 62 at 100 matches regions 1 and 2; key 80 at 10
	// matches 0 and 3, one voice per matching region in order.
	for (const Range &r : {Range{0, 63, 0, 127}, Range{64, 127, 0, 127}, Range{0, 127, 60, 64}, Range{0, 127, 70, 127}})
	{
		Sample s = SF2Sample(pool.data(), 100);
		s.low_vel = r.lowVel;
		s.high_vel = r.highVel;
		s.low_freq = float(note_to_freq(r.lowKey)) - 1;
		s.high_freq = float(note_to_freq(r.highKey)) + 1;
		regions.push_back(s);
	}
	Instrument *ip = SetSlot(false, 0, 4, MakeInstrument(regions));
	H.Send(0xC0, 4);
	H.Send(0x90, 62, 100);
	EXPECT_EQ(H.ActiveVoices(), 2);
	EXPECT_EQ(V(0).sample, &ip->sample[1]);
	EXPECT_EQ(V(1).sample, &ip->sample[2]);
	H.Send(0x90, 80, 10);
	EXPECT_EQ(V(2).sample, &ip->sample[0]);
	EXPECT_EQ(V(3).sample, &ip->sample[3]);

	// With one voice left the second region is skipped: one lost note.
	Song().Reset();
	// Every voice but the last is made to run, unreleased, on channel 5, so none of them can be
	// stolen for the new note.
	for (int i = 0; i < Song().voices - 1; i++)
	{
		V(i).status = VOICE_RUNNING;
		V(i).sample = &ip->sample[0];
		V(i).channel = 5;
	}
	H.Send(0xC0, 4);
	H.Send(0x90, 62, 100);
	// The first matching region takes the one free voice; the second finds none free or released,
	// which counts as lost, not cut.
	EXPECT_EQ(V(Song().voices - 1).sample, &ip->sample[1]);
	EXPECT_EQ(Song().lost_notes, 1);
	EXPECT_EQ(Song().cut_notes, 0);
}

TEST_F(TimidityRendererTest, ASoundFontVoiceAtVelocityZeroIsSilentNotNaN)
{
	std::vector<float> pool(101, 0.5f);
	SetSlot(false, 0, 6, MakeInstrument({SF2Sample(pool.data(), 100)}));
	H.Send(0xC0, 6);
	H.Send(0x90, 60, 100);
	EXPECT_GT(SignalAnalysis::RMS(H.Render(512)), 0.01);
	// Pressure 0 and volume 0 bring the level to zero; the ASSERT_EQ against 0 also fails on NaN,
	// so the output must be exactly silent while the voice still runs.
	H.Send(0xA0, 60, 0);
	H.Send(0xB0, 7, 0);
	const std::vector<float> out = H.Render(512);
	for (float value : out)
		ASSERT_EQ(value, 0.f);
	EXPECT_EQ(H.ActiveVoices(), 1);
}

TEST_F(TimidityRendererTest, VoiceStealingTakesTheQuietestReleasedVoice)
{
	const int n = Song().voices;
	// One note per distinct key fills every voice, none of them released.
	for (int i = 0; i < n; i++)
		H.Send(0x90, 20 + i, 100);
	EXPECT_EQ(H.ActiveVoices(), n);
	// None released: the note is lost.
	H.Send(0x90, 100, 100);
	EXPECT_EQ(Song().lost_notes, 1);
	EXPECT_EQ(Song().cut_notes, 0);
	// Released voices of several amplitudes: the smallest goes, the
	// highest-numbered of equals; a stopping voice is never taken.
	for (int i : {3, 5, 9, 11})
		H.Send(0x80, 20 + i, 0);
	// Voice 11 is the quietest but is stopping, so it is passed over; 5 and 9 tie at 0.2 and 9,
	// the higher index, goes first, then 5, then 3, each steal adding to cut_notes; the fourth
	// note finds nothing and is lost.
	V(3).amplitude = 0.5f;
	V(5).amplitude = 0.2f;
	V(9).amplitude = 0.2f;
	V(11).amplitude = 0.1f;
	V(11).status |= VOICE_STOPPING;
	H.Send(0x90, 101, 100);
	EXPECT_EQ(Song().cut_notes, 1);
	EXPECT_EQ(V(9).note, 101);
	EXPECT_EQ(V(9).status, VOICE_RUNNING | VOICE_LPE);
	H.Send(0x90, 102, 100);
	EXPECT_EQ(V(5).note, 102);
	H.Send(0x90, 103, 100);
	EXPECT_EQ(V(3).note, 103);
	H.Send(0x90, 104, 100);
	EXPECT_EQ(Song().lost_notes, 2);
	EXPECT_EQ(Song().cut_notes, 3);
}

TEST_F(TimidityRendererTest, KeyGroupsAndPan)
{
	std::vector<float> pool(101, 0.25f);
	Sample hat = SF2Sample(pool.data(), 100);
	// Both drum keys share key group 1, so striking one kills the other's released voices on the
	// same channel.
	hat.key_group = 1;
	hat.panning = 200;
	SetSlot(true, 0, 42, MakeInstrument({hat}));
	SetSlot(true, 0, 46, MakeInstrument({hat}));
	H.Send(0x99, 46, 100); // voice 0
	H.Send(0x99, 42, 100); // voice 1: 0 is not released, so it stays
	EXPECT_EQ(V(0).status & VOICE_STOPPING, 0);
	H.Send(0x89, 46, 0);
	H.Send(0x89, 42, 0);
	// Channel 8 becomes a drum channel, so 0x98 plays the hat there, in a group of its own.
	Song().drumchannels |= 1 << 8;
	H.Send(0x98, 42, 100); // another channel's group is its own
	EXPECT_EQ(V(0).status & VOICE_STOPPING, 0);
	// The repeat of key 42 first releases voice 1; with voices 0 and 1 both released, the group
	// then stops them, while voice 2 on channel 8 is untouched and voice 3 takes the new note.
	H.Send(0x99, 42, 100); // releases 1 as a repeat, then kills 0 and 1
	EXPECT_EQ(V(0).status & VOICE_STOPPING, VOICE_STOPPING);
	EXPECT_EQ(V(1).status & VOICE_STOPPING, VOICE_STOPPING);
	EXPECT_EQ(V(2).status & VOICE_STOPPING, 0);
	EXPECT_EQ(V(3).status, VOICE_RUNNING | VOICE_LPE);

	// Pan: a font sample's own position, or the channel's plus its own.
	EXPECT_NEAR(V(3).right_offset, sqrt(0.7), 1e-6);
	EXPECT_NEAR(V(3).left_offset, sqrt(0.3), 1e-6);
	H.Send(0xB9, 10, 32);
	EXPECT_NEAR(V(3).right_offset, sqrt(0.45), 1e-6);
	// A GUS sample keeps its own gains until the channel pans.
	Sample gus = GusSample(SinePeriod(64));
	// Gains worked out for position 0.9 are stored in the sample itself, and the voice copies them
	// until the channel sets a pan.
	Renderer::compute_pan(0.9, INST_GUS, gus.left_offset, gus.right_offset);
	SetSlot(false, 0, 5, MakeInstrument({gus}));
	H.Send(0xC2, 5);
	H.Send(0x92, 60, 100);
	EXPECT_EQ(V(4).right_offset, gus.right_offset);
	H.Send(0xB2, 10, 96);
	// After channel pan 96 the voice's right gain is sqrt(0.75), and a later note on the channel
	// starts with the same.
	EXPECT_NEAR(V(4).right_offset, sqrt(0.75), 1e-6);
	H.Send(0x92, 61, 100);
	EXPECT_NEAR(V(5).right_offset, sqrt(0.75), 1e-6);
	// The killed voices are gone after one block.
	H.Render(64);
	EXPECT_EQ(V(0).status, VOICE_FREE);
	EXPECT_EQ(V(1).status, VOICE_FREE);
	EXPECT_NE(V(3).status, VOICE_FREE);
}

// One period of a sine at 64 × 261.6256 Hz: note 60 plays 261.6256 Hz.
class TimidityPitchTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// 64 samples at 16744 Hz repeat at 16744 / 64 = 261.625 Hz, the frequency of note 60,
		// which is also the root.
		Sample s = GusSample(SinePeriod(64), 16744);
		s.root_freq = float(note_to_freq(60));
		SetSlot(false, 0, 0, MakeInstrument({s}));
	}
	double Pitch(const std::vector<FEvent> &events)
	{
		// Half a second of output; the first 2048 frames are dropped so the attack does not affect
		// the measurement.
		const std::vector<float> left = Left(H.Play(events, 22050));
		const std::vector<float> settled(left.begin() + 2048, left.end());
		const double zc = SignalAnalysis::ZeroCrossingFrequency(settled, 44100);
		const double dft = SignalAnalysis::DFTPeakFrequency(settled, 44100, 50, 4000);
		// Zero crossings and the DFT peak must agree within 0.3% before the zero-crossing value is
		// returned.
		EXPECT_NEAR(zc, dft, dft * 0.003);
		return zc;
	}
	FRenderHarness H;
};

TEST_F(TimidityPitchTest, NotesAndBends)
{
	struct Case
	{
		const char *what;
		std::vector<FEvent> events;
		double hz;
	};
	// Bend 0 is two semitones down, 440 / 2^(2/12) = 391.995; 127, 127 is 16383, 8191/8192 of the
	// range up; 0, 64 is 8192, the centre; with 12 semitones of range a full bend down halves 440
	// to 220.
	const std::vector<Case> cases = {
		{"note 69", {{0, 0x90, 69, 100}}, 440},
		{"note 60", {{0, 0x90, 60, 100}}, 261.6256},
		{"bend 0", {{0, 0xE0, 0, 0}, {0, 0x90, 69, 100}}, 391.995},
		{"bend up", {{0, 0x90, 69, 100}, {0, 0xE0, 127, 127}}, 440 * exp2(200.0 * 8191 / 8192 / 1200)},
		{"bend centre", {{0, 0xE0, 0, 0}, {0, 0x90, 69, 100}, {0, 0xE0, 0, 64}}, 440},
		{"an octave of range", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 12}, {0, 0x90, 69, 100}, {0, 0xE0, 0, 0}},
			220},
	};
	for (const Case &c : cases)
	{
		H.Song->Reset();
		EXPECT_NEAR(Pitch(c.events), c.hz, c.hz * 0.003) << c.what;
	}
	// Exactly two semitones for the full bend down.
	H.Song->Reset();
	H.Send(0x90, 69, 100);
	const float base = H.Song->voice[0].frequency;
	H.Send(0xE0, 0, 0);
	EXPECT_NEAR(H.Song->voice[0].frequency, base / exp2(2 / 12.0), base * 1e-6);
	// Beyond the 14 bits the base frequency plays.
	H.Song->channel[0].pitchbend = 16384;
	H.Song->recompute_freq(0);
	EXPECT_EQ(H.Song->voice[0].frequency, base);
}

TEST_F(TimidityPitchTest, PreResampledVoicesAreNeverRetuned)
{
	Sample s = GusSample(SinePeriod(64), 16744);
	// A zero rate and no modes make a pre-resampled voice, which a bend must change neither in
	// frequency nor in step.
	s.sample_rate = 0;
	s.modes = 0;
	SetSlot(false, 0, 1, MakeInstrument({s}));
	H.Send(0xC0, 1);
	H.Send(0x90, 69, 100);
	const Voice before = H.Song->voice[0];
	H.Send(0xE0, 0, 0);
	EXPECT_EQ(H.Song->voice[0].frequency, before.frequency);
	EXPECT_EQ(H.Song->voice[0].sample_increment, before.sample_increment);
}

TEST_F(TimidityPitchTest, ExtremeSampleRatesNeitherTrapNorStall)
{
	struct Case
	{
		int rate;
		uint16_t modes;
		int key, increment;
	};
	// The lowest key at 1 Hz steps less than 1/4096 of a sample; the
	// highest at 2 GHz more than 2^31.
	for (const Case &c : {Case{1, PATCH_LOOPEN, 0, 1}, Case{1, 0, 0, 1}, Case{2000000000, PATCH_LOOPEN, 127, 2147483647},
			 Case{2000000000, 0, 127, 2147483647}})
	{
		// Vibrato is switched on so its frequency path also runs with the extreme rates.
		Sample s = GusSample(SinePeriod(64), c.rate);
		s.modes = c.modes | PATCH_SUSTAIN;
		s.vibrato_control_ratio = 5;
		s.vibrato_depth = 100;
		// Slot 2 is replaced on every pass; on the first it is still empty, and deleting a null
		// pointer does nothing.
		delete tonebank[0]->instrument[2];
		SetSlot(false, 0, 2, MakeInstrument({s}));
		H.Song->Reset();
		H.Send(0xC0, 2);
		H.Send(0x90, c.key, 127);
		// At 1 Hz the step for key 0 is held at its smallest, 1; at 2 GHz for key 127 at the
		// largest int32, 2147483647.
		EXPECT_EQ(H.Song->voice[0].sample_increment, c.increment) << c.rate;
		H.Send(0xE0, 127, 127);
		const std::vector<float> out = H.Render(4096);
		for (float value : out)
			ASSERT_TRUE(std::isfinite(value)) << c.rate;
		// Unlooped and fast, it has ended; looped, it still plays.
		const bool playing = H.Song->voice[0].status != VOICE_FREE;
		// At 1 Hz the voice has barely moved in 4096 frames and still plays; at 2 GHz the unlooped
		// voice has run off its end and is freed, the looped one keeps playing.
		EXPECT_EQ(playing, c.rate == 1 || c.modes != 0) << c.rate;
	}
}

// Instruments from files the test writes, through the configuration.
TEST(TimidityFilesTest, PatchesAndFontsPlayAtTheirPitch)
{
	TempDir dir;
	FGusPatchDesc patch;
	FGusSampleDesc &s = patch.Samples.emplace_back();
	// A cosine reads the same backwards.
	s.Data.clear();
	for (int i = 0; i < 100; i++)
		s.Data.push_back(int(12000 * cos(2 * M_PI * i / 100)));
	s.LoopStart = 0;
	s.LoopEnd = 100;
	s.Rate = 26163; // 100 samples at 261.63 Hz
	// In the GUS patch mode byte these bits are looping, sustain and envelope.
	s.Modes = 0x04 | 0x20 | 0x40;
	dir.Write("sine.pat", BuildGusPatch(patch));
	// A backward ping-pong loop plays forward after loading.
	FGusPatchDesc backward = patch;
	backward.Samples[0].Modes = 0x04 | 0x08 | 0x10 | 0x20 | 0x40;
	dir.Write("back.pat", BuildGusPatch(backward));
	dir.Write("font.sf2", BuildSoundFont2());
	// The configuration adds the directory to the search path and fills bank 0: program 0 from the
	// font, 1 from the forward patch, 2 from the ping-pong one.
	dir.Write("set.cfg", "dir " + dir.Path() + "\nbank 0\n0 %font font.sf2 0 0\n1 sine\n2 back\n");
	{
		FRenderHarness h;
		{
			FPrintCapture quiet;
			// LoadConfig returns 0 on success; its printed output is captured so it does not
			// clutter the run.
			ASSERT_EQ(LoadConfig(dir.File("set.cfg").c_str()), 0);
		}
		struct Case
		{
			int program, key;
			double hz;
		};
		// The font's sine (program 0, which the font is asked for) is 10
		// cycles in 1,000 frames at 44,100 Hz, rooted at 69: 441 Hz there.
		for (const Case &c : {Case{1, 60, 261.63}, Case{1, 72, 523.25}, Case{2, 60, 261.63}, Case{0, 69, 441}, Case{0, 57, 220.5}})
		{
			// Each case marks programs 0 to 2 for loading again and expects every load to succeed
			// before playing.
			for (int program = 0; program < 3; program++)
				h.Song->MarkInstrument(0, 0, program);
			ASSERT_EQ(h.Song->load_missing_instruments(), 0);
			h.Song->Reset();
			h.Send(0xC0, c.program);
			h.Send(0x90, c.key, 120);
			// 16384 frames with the first 4096 dropped leave a steady stretch for the DFT; key 72
			// is an octave above the patch's root, 523.25 Hz.
			const std::vector<float> left = Left(h.Render(16384));
			const std::vector<float> settled(left.begin() + 4096, left.end());
			EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(settled, 44100, 50, 2000), c.hz, c.hz * 0.005)
				<< c.program << " " << c.key;
			EXPECT_GT(SignalAnalysis::RMS(settled), 0.01) << c.program;
		}
	}
	FreeAll();
	pathExpander.clearPathlist();
	pathExpander.OpenMode = PathExpander::OM_LUMP;
}
} // namespace RendererTests

namespace RendererTests
{
// A real instrument set, when the machine has one and the environment
// names it: every note of a two-octave scale and eight drums is heard, and
// the scale's notes sound at their pitch or a low harmonic of it. The suite
// counts a skipped test as a failure, so the check exists only when one of
// the two variables is set; naming a file that is not there skips it.
// RMS of the loudest 10 ms: a drum may be over long before 0.2 s.
double LoudestWindow(const std::vector<float> &samples)
{
	// 441 frames at 44100 Hz are 10 ms; no windows, from a short input, gives 0.
	const std::vector<double> windows = SignalAnalysis::WindowRMS(samples, 441);
	return windows.empty() ? 0 : *std::max_element(windows.begin(), windows.end());
}

void InstalledSetIsHeard()
{
	const char *font = getenv("THYRREL_TEST_SOUNDFONT");
	const char *config = getenv("THYRREL_TEST_PATCH_CONFIG");
	const std::string fontPath = font != nullptr ? font : "";
	const std::string configPath = config != nullptr ? config : "";
	TempDir dir;
	std::string load;
	// A readable font is preferred: a one-line configuration naming it is written to the temporary
	// directory; otherwise a readable patch configuration is loaded as it is.
	if (!fontPath.empty() && access(fontPath.c_str(), R_OK) == 0)
	{
		dir.Write("font.cfg", "soundfont " + fontPath + "\n");
		load = dir.File("font.cfg");
	}
	else if (!configPath.empty() && access(configPath.c_str(), R_OK) == 0)
	{
		load = configPath;
	}
	else
	{
		GTEST_SKIP() << "no instrument set: THYRREL_TEST_SOUNDFONT names no SF2 file and THYRREL_TEST_PATCH_CONFIG no "
						"patch configuration on this machine";
	}
	FRenderHarness h;
	{
		FPrintCapture quiet;
		ASSERT_EQ(LoadConfig(load.c_str()), 0) << load;
	}
	// Only program 0 and the eight drum keys are marked; their load result is not checked, so a
	// missing instrument shows up as silence in the checks below.
	h.Song->MarkInstrument(0, 0, 0);
	const int drums[8] = {35, 36, 38, 40, 42, 46, 49, 51};
	for (int d : drums)
		h.Song->MarkInstrument(0, 1, d);
	h.Song->load_missing_instruments();

	const int steps[7] = {0, 2, 4, 5, 7, 9, 11};
	std::vector<int> keys;
	for (int octave = 0; octave < 2; octave++)
		for (int s : steps)
			keys.push_back(60 + 12 * octave + s);
	// Seven major-scale steps over two octaves from 60, plus 84, give fifteen keys.
	keys.push_back(84);
	for (int key : keys)
	{
		h.Song->Reset();
		h.Send(0x90, key, 110);
		const std::vector<float> left = Left(h.Render(8820));
		EXPECT_GT(LoudestWindow(left), 0.01) << "key " << key;
		// note_to_freq's value over 1000 is in hertz, the unit the DFT returns.
		const double fundamental = note_to_freq(key) / 1000;
		const double peak = SignalAnalysis::DFTPeakFrequency(left, 44100, 50, 2000);
		bool harmonic = false;
		// The peak may sit on any of the first four harmonics within 3%: for key 60, about 261.6,
		// 523.3, 784.9 or 1046.5 Hz.
		for (int n = 1; n <= 4; n++)
			harmonic = harmonic || fabs(peak - n * fundamental) <= n * fundamental * 0.03;
		EXPECT_TRUE(harmonic) << "key " << key << ": peak " << peak << " Hz, fundamental " << fundamental;
	}
	for (int d : drums)
	{
		h.Song->Reset();
		h.Send(0x99, d, 110);
		EXPECT_GT(LoudestWindow(Left(h.Render(8820))), 0.01) << "drum " << d;
	}
	FreeAll();
	pathExpander.clearPathlist();
	pathExpander.OpenMode = PathExpander::OM_LUMP;
}

class FInstalledSetTest : public testing::Test
{
public:
	void TestBody() override { InstalledSetIsHeard(); }
};

// Runs at static initialisation: with neither variable set nothing is registered, so no skipped
// test appears; otherwise one test is added whose factory builds an FInstalledSetTest that runs
// InstalledSetIsHeard.
const bool InstalledSetRegistered = [] {
	if (getenv("THYRREL_TEST_SOUNDFONT") == nullptr && getenv("THYRREL_TEST_PATCH_CONFIG") == nullptr)
		return false;
	testing::RegisterTest("TimidityInstalledSetTest", "AScaleAndDrumsAreHeard", nullptr, nullptr, __FILE__, __LINE__,
		[]() -> testing::Test * { return new FInstalledSetTest; });
	return true;
}();
} // namespace RendererTests
