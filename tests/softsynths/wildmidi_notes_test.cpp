// A song of the second built-in synthesizer: tables, the volume law, notes
// with their envelopes and successors, controllers and the mixer.

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "softsynths/wildmidi_fixtures.h"
#include "support/signal_analysis.h"

using namespace WildMidiFixtures;

namespace
{
// Patches: 0 a looping sine without envelope; 1 enveloped, looping, with
// sustain and a slow attack; 2 enveloped and looping, with a fast attack
// and decay and a slow release; 3 like 2 with sustain; 4 like 2 clamped;
// drum 36 a one-shot ramp.
class WildMidiSong : public WildMidiTest
{
protected:
	// Owns the renderer for the whole case; TearDown resets it before the base class tears down.
	std::unique_ptr<WildMidi_Renderer> renderer;
	// Raw view of the renderer's song state, taken from Handle(). It is only valid while renderer
	// lives, so NoteOnPicksTheSampleByFrequency fetches it again after replacing the renderer.
	_mdi *mdi = nullptr;

	// Patches are written before Start reads the configuration text, and the renderer is made only
	// after Start. Programs 1 to 4 and drum key 36 are loaded up front, while program 0 is played
	// without any LoadInstrument call here.
	void SetUp() override
	{
		// The default SineSample is one 100-sample period rooted at 261626 milli-hertz, played at
		// round(261.626 × 100) = 26163 Hz, and looping.
		WritePatch("sine.pat", PatchFile{{SineSample()}});
		PatchSample slow = SineSample();
		// OR keeps the SAMPLE_LOOP bit that SineSample set.
		slow.modes |= SAMPLE_ENVELOPE | SAMPLE_SUSTAIN;
		slow.rates[0] = 0x41; // most of a second to rise
		WritePatch("slow.pat", PatchFile{{slow}});
		PatchSample fast = SineSample();
		fast.modes |= SAMPLE_ENVELOPE;
		// Six envelope targets falling from 250 to 0, so the last stage ends at level 0.
		const uint8_t offsets[6] = {250, 240, 230, 200, 100, 0};
		std::copy(offsets, offsets + 6, fast.offsets);
		// Fast up to the sustain level, then most of a second per stage.
		fast.rates[3] = fast.rates[4] = fast.rates[5] = 0x41;
		WritePatch("fast.pat", PatchFile{{fast}});
		// The same sample again with sustain added, so fastsus differs from fast only in that bit.
		fast.modes |= SAMPLE_SUSTAIN;
		WritePatch("fastsus.pat", PatchFile{{fast}});
		// Plain assignment drops SAMPLE_SUSTAIN but keeps loop and envelope, so the clamped patch
		// has no sustain.
		fast.modes = SAMPLE_LOOP | SAMPLE_ENVELOPE | SAMPLE_CLAMPED;
		WritePatch("clamped.pat", PatchFile{{fast}});
		// No mode bits are set: the kick neither loops nor has an envelope, so it plays its ten
		// 16-bit values once.
		PatchSample kick;
		kick.wide = true;
		kick.values = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
		kick.rate = 44100;
		kick.root = 65406; // key 36: one sample per frame
		WritePatch("kick.pat", PatchFile{{kick}});
		// Numbers before a name are programs of the melodic bank; the line after "drumset 0" maps
		// a drum key.
		Start("0 sine\n1 slow\n2 fast\n3 fastsus\n4 clamped\ndrumset 0\n36 kick\n");
		renderer = std::make_unique<WildMidi_Renderer>();
		mdi = renderer->Handle();
		ASSERT_NE(mdi, nullptr);
		for (int program = 1; program <= 4; program++)
			renderer->LoadInstrument(0, 0, program);
		renderer->LoadInstrument(0, 1, 36);
	}

	// The renderer is destroyed first, before WildMidiTest::TearDown runs.
	void TearDown() override
	{
		renderer.reset();
		WildMidiTest::TearDown();
	}

	// Slot 0 holds a key's first note and slot 1 its successor, as the re-strike cases show. The
	// reference points into the live note table, so later events change what it reads.
	_note &Slot(int slot, int ch, int key) { return mdi->note_table[slot][ch][key]; }

	// Renders and discards frames, advancing every voice's position and envelope.
	void Mix(int frames) { Render(*renderer, frames); }

	// Status 0xC0 plus the channel; a program change does not use the third byte.
	void Program(int ch, int program) { renderer->ShortEvent(0xC0 | ch, program, 0); }
};

// freq_table[c] is close to the frequency of note 0, 8.1757989156 Hz, raised by c cents and
// multiplied by 102400000.
TEST(WildMidiTables, PitchAndLoudness)
{
	EXPECT_EQ(_WM_freq_table[0], 837201792u);
	for (int c : {1, 300, 600, 900, 1199})
	{
		// A tolerance of 128 allows for rounding in the table's integers.
		const double exact = 8.1757989156 * std::pow(2.0, c / 1200.0) * 102400000.0;
		EXPECT_NEAR(_WM_freq_table[c], exact, 128.0);
	}
	// 440 Hz is note 69: 6900 cents, in milli-hertz.
	EXPECT_EQ((_WM_freq_table[6900 % 1200] >> (10 - 6900 / 1200)) / 100, 440000u);
	// Linear volume runs from 0 to 1024 over the 128 MIDI values.
	EXPECT_EQ(_WM_lin_volume[0], 0);
	EXPECT_EQ(_WM_lin_volume[1], 8);
	EXPECT_EQ(_WM_lin_volume[100], 806);
	EXPECT_EQ(_WM_lin_volume[127], 1024);
	// Squared volume is in decibels, 40·log10(v/127), so 127 is 0 dB and 64 is about -11.9 dB. The
	// value 0 is held as -1000000 to stand for silence.
	EXPECT_EQ(_WM_sqr_volume[0], -1000000.0);
	EXPECT_DOUBLE_EQ(_WM_sqr_volume[127], 0.0);
	EXPECT_NEAR(_WM_sqr_volume[64], 40.0 * std::log10(64.0 / 127.0), 1e-12);
	// The pan table is also in decibels: index 63 is -6.931 dB and 127 is 0 dB.
	EXPECT_EQ(_WM_pan_volume[0], -1000000.0);
	EXPECT_EQ(_WM_pan_volume[63], -6.931);
	EXPECT_EQ(_WM_pan_volume[127], 0.0);
}

// Each case sets pan, balance, volume and expression on channel 0, strikes a fresh key, and checks
// the note's two mix volumes under the linear or logarithmic law chosen by option 1.
TEST_F(WildMidiSong, TheVolumeLaw)
{
	const struct
	{
		int pan, balance, volume, expression, velocity;
		bool log;
		// Expected pan gain of each side in decibels; -1000000 marks a side that must come out as
		// 0.
		double leftDb, rightDb;
	} cases[] = {
		{64, 64, 100, 127, 127, false, -6.931, -6.931},
		{64, 64, 100, 127, 127, true, -6.931, -6.931},
		{127, 65, 127, 127, 100, false, -1000000.0, 0.0},  // s = 192: left silent
		{127, 64, 127, 127, 100, false, -87.695, 0.0},     // s = 191
		{0, 64, 127, 127, 100, false, 0.0, -1000000.0},    // s = 64: right silent
		{0, 65, 127, 90, 50, true, 0.0, -1000000.0},
		{100, 64, 60, 30, 127, true, _WM_pan_volume[27], _WM_pan_volume[99]},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.pan << " " << c.balance << " " << c.log);
		// Option 1 picks the law. It is set before each note so that the note's mix volumes are
		// computed under that law.
		renderer->SetOption(1, c.log ? 1 : 0);
		renderer->ShortEvent(0xB0, 10, c.pan);
		renderer->ShortEvent(0xB0, 8, c.balance);
		renderer->ShortEvent(0xB0, 7, c.volume);
		renderer->ShortEvent(0xB0, 11, c.expression);
		// Key 40 plus the case's index gives each case its own slot, so a note left from an
		// earlier case is never read.
		const int key = 40 + int(&c - cases);
		renderer->ShortEvent(0x90, key, c.velocity);
		const _note &n = Slot(0, 0, key);
		ASSERT_TRUE(n.active);
		// The level index combines the three controllers in integer steps. For the last case, 60 ×
		// 30 / 127 = 14, then 127 × 14 / 127 = 14.
		const int level = c.velocity * (c.volume * c.expression / 127) / 127;
		// A fixed gain of 948/4096, about 0.231, applied under both laws.
		const double m = 948 / 4096.0;
		// The log law adds the level's decibels to the pan's before turning them into a gain. The
		// linear law multiplies the pan gain by lin_volume/1024.
		auto expect = [&](double db) {
			return c.log ? m * std::pow(10.0, (db + _WM_sqr_volume[level]) / 20.0)
						 : std::pow(10.0, db / 20.0) * m * _WM_lin_volume[level] / 1024.0;
		};
		// The cast truncates towards zero, so a side at -1000000 dB yields exactly 0.
		EXPECT_EQ(n.left_mix_volume, int32_t(expect(c.leftDb) * 1024.0));
		EXPECT_EQ(n.right_mix_volume, int32_t(expect(c.rightDb) * 1024.0));
	}
}

TEST_F(WildMidiSong, IncrementsFollowThePitch)
{
	renderer->ShortEvent(0x90, 69, 100);
	const _note &n = Slot(0, 0, 69);
	// inc_div belongs to the sample; the test takes it as it is.
	const uint32_t div = n.sample->inc_div;
	// Key 69 is 6900 cents: index 6900 mod 1200 = 900, shifted right by 10 − 5 = 5, as in the
	// table test.
	const uint32_t freq = _WM_freq_table[900] >> 5;
	// The output rate enters as (44100 × 100) >> 10 = 4306, with integer division throughout.
	EXPECT_EQ(n.sample_inc, (freq / ((44100u * 100u) >> 10)) * 1024u / div);
	// The highest bend with a range of 200 adds exactly 200 cents.
	renderer->ShortEvent(0xE0, 127, 127);
	EXPECT_EQ(mdi->channel[0].pitch_adjust, 200);
	// With 200 cents added, 7100 cents picks index 1100 and the same shift of 5.
	EXPECT_EQ(n.sample_inc, ((_WM_freq_table[1100] >> 5) / 4306u) * 1024u / div);
	// Both bytes 0 give the lowest bend, exactly -200 cents. Bytes 0 and 64 give the centre, 8192,
	// which adds nothing.
	renderer->ShortEvent(0xE0, 0, 0);
	EXPECT_EQ(mdi->channel[0].pitch_adjust, -200);
	renderer->ShortEvent(0xE0, 0, 64);
	EXPECT_EQ(mdi->channel[0].pitch_adjust, 0);
	// A fixed note plays at its own pitch, whatever the key.
	_patch *patch = get_patch(0);
	// The patch is changed in place and put back to 0 at the end.
	patch->note = 69;
	renderer->ShortEvent(0x90, 30, 100);
	// With note 69 fixed, key 30 gets the same increment as key 69 has once the bend is back at
	// the centre.
	EXPECT_EQ(Slot(0, 0, 30).sample_inc, n.sample_inc);
	patch->note = 0;
}

TEST_F(WildMidiSong, APitchEndToEnd)
{
	renderer->ShortEvent(0x90, 69, 127);
	// The first 2000 frames are rendered and dropped before one second is analysed.
	Mix(2000);
	// Frames are interleaved in two channels; index 0 takes the left one.
	const std::vector<float> plain = SignalAnalysis::Channel(Render(*renderer, 44100), 2, 0);
	// A tolerance of 0.3% is about 1.3 Hz at 440 Hz.
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(plain, 44100, 100, 2000), 440.0, 440.0 * 0.003);
	renderer->ShortEvent(0xE0, 127, 127);
	const std::vector<float> bent = SignalAnalysis::Channel(Render(*renderer, 44100), 2, 0);
	// The full bend raises the pitch by 200 cents: 440 × 2^(1/6) ≈ 493.9 Hz.
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(bent, 44100, 100, 2000), 440.0 * std::pow(2.0, 200.0 / 1200.0),
		440.0 * 0.003);
}

TEST_F(WildMidiSong, NoteOnPicksTheSampleByFrequency)
{
	PatchSample low, mid, high;
	// Ranges are in milli-hertz: 0–200 Hz, 200–400 Hz and 400–800 Hz, with shared borders.
	low.low = 0;
	low.high = 200000;
	mid.low = 200000;
	mid.high = 400000;
	high.low = 400000;
	high.high = 800000;
	WritePatch("split.pat", PatchFile{{low, mid, high}});
	// The library is restarted with a configuration naming only this patch. The renderer is
	// therefore dropped before WildMidi_Shutdown, and mdi is taken anew.
	renderer.reset();
	WildMidi_Shutdown();
	Start("0 split\n");
	renderer = std::make_unique<WildMidi_Renderer>();
	mdi = renderer->Handle();
	// The test reaches the samples through next, in their file order.
	const _sample *first = get_patch(0)->first_sample;
	const struct
	{
		int key;
		int sample;
	} cases[] = {
		{48, 0},  // 130.8 Hz
		{60, 1},  // 261.6 Hz
		{72, 2},  // 523.3 Hz
		{100, 2}, // above every range: the last whose low is below
		{0, 0},   // 8.2 Hz: inside the first's range
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.key);
		renderer->ShortEvent(0x90, c.key, 100);
		const _sample *s = first;
		// Walks to the expected sample by its index in that order.
		for (int i = 0; i < c.sample; i++)
			s = s->next;
		EXPECT_EQ(Slot(0, 0, c.key).sample, s);
	}
}

TEST_F(WildMidiSong, ReStrikingDuringTheAttackDropsTheNewNote)
{
	Program(0, 1);
	renderer->ShortEvent(0x90, 60, 100);
	// 100 frames are well inside the slow attack, as the assertion below checks.
	Mix(100);
	const uint32_t pos = Slot(0, 0, 60).sample_pos;
	ASSERT_LE(Slot(0, 0, 60).env, 2);
	// The louder re-strike is ignored: there is no successor, and the first note's velocity and
	// position are unchanged.
	renderer->ShortEvent(0x90, 60, 120);
	EXPECT_EQ(Slot(0, 0, 60).replay, nullptr);
	EXPECT_EQ(Slot(0, 0, 60).velocity, 100);
	EXPECT_EQ(Slot(0, 0, 60).sample_pos, pos);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
}

TEST_F(WildMidiSong, ReStrikingPastTheDecayFadesTheOldNoteFirst)
{
	// Program 3 sustains, so after 2000 frames the note waits at stage 2, and the note-off moves
	// it to stage 3.
	Program(0, 3);
	renderer->ShortEvent(0x90, 60, 100);
	Mix(2000);
	renderer->ShortEvent(0x80, 60, 0);
	_note &old = Slot(0, 0, 60);
	ASSERT_EQ(old.env, 3);
	// Past the decay, the re-strike sends the old note to stage 6, falling at that stage's rate.
	// The new note is parked in slot 1 as its inactive successor.
	renderer->ShortEvent(0x90, 60, 90);
	EXPECT_EQ(old.env, 6);
	EXPECT_EQ(old.env_inc, -old.sample->env_rate[6]);
	_note &next = Slot(1, 0, 60);
	EXPECT_EQ(old.replay, &next);
	EXPECT_FALSE(next.active);
	EXPECT_EQ(next.velocity, 90);

	int frames = 0;
	// Mixes one frame at a time, at most 10000, so the loop stops exactly at the frame where the
	// old note ends.
	while (old.active && frames < 10000)
	{
		Mix(1);
		frames++;
	}
	ASSERT_FALSE(old.active);
	EXPECT_TRUE(next.active);
	// The successor sounded in the frame its predecessor ended.
	EXPECT_EQ(next.sample_pos, next.sample_inc);
	// The voice list now starts with the successor.
	EXPECT_EQ(mdi->note, &next);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
	// A third strike, past the decay, goes to the free slot 0 as the new
	// successor.
	Mix(2000);
	renderer->ShortEvent(0x80, 60, 0);
	renderer->ShortEvent(0x90, 60, 80);
	// Slot 0 was freed when the first note ended, so it becomes the successor of slot 1.
	EXPECT_EQ(next.replay, &old);
}

TEST_F(WildMidiSong, NoteOffInTheAttackIsDeferred)
{
	Program(0, 3);
	renderer->ShortEvent(0x90, 60, 100);
	// A note-off right after the note-on, before any frame is mixed, falls in stage 0.
	renderer->ShortEvent(0x80, 60, 0);
	_note &n = Slot(0, 0, 60);
	// The release is only marked; the envelope stays in its attack.
	EXPECT_EQ(n.is_off, 1);
	EXPECT_EQ(n.env, 0);
	int frames = 0;
	// The counter caps the wait at 10000 frames.
	while (n.env == 0 && frames++ < 10000)
		Mix(1);
	// The attack's end releases the note at once.
	EXPECT_EQ(n.env, 3);
	EXPECT_EQ(n.is_off, 0);
}

TEST_F(WildMidiSong, ADrumOneShotIgnoresNoteOff)
{
	// Channel 9 is the drum channel; key 36 is the kick mapped in SetUp.
	renderer->ShortEvent(0x99, 36, 100);
	_note &n = Slot(0, 9, 36);
	ASSERT_TRUE(n.active);
	Mix(3);
	// After 3 of its 10 frames, a note-off changes nothing.
	renderer->ShortEvent(0x89, 36, 0);
	EXPECT_TRUE(n.active);
	EXPECT_EQ(n.is_off, 0);
	// It plays through its ten samples and ends.
	Mix(10);
	EXPECT_FALSE(n.active);
	EXPECT_EQ(renderer->GetVoiceCount(), 0);
	// A drum set without the key sounds nothing.
	renderer->ShortEvent(0x99, 37, 100);
	EXPECT_EQ(renderer->GetVoiceCount(), 0);
}

// For each patch the note runs 1000 frames, past its attack, and then gets a note-off. The test
// checks the stage it jumps to and whether it still loops.
TEST_F(WildMidiSong, TheNoteOffStep)
{
	const struct
	{
		int program;
		bool pedal;
		uint8_t stage;
		bool loops;
	} cases[] = {
		{0, false, 0, false}, // no envelope: the loop ends, the sample plays out
		{2, false, 4, true},
		{3, false, 3, true},
		{4, false, 5, true},
		{2, true, 2, true}, // held: pending until the pedal lifts
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.program);
		// Every case reuses channel 0 and key 60, after the previous case was silenced below.
		Program(0, c.program);
		if (c.pedal)
			renderer->ShortEvent(0xB0, 64, 127);
		renderer->ShortEvent(0x90, 60, 100);
		Mix(1000);
		_note &n = Slot(0, 0, 60);
		const uint8_t before = n.env;
		renderer->ShortEvent(0x80, 60, 0);
		// Under the pedal the stage is kept. Otherwise it jumps to the case's stage: 4 without
		// sustain, 3 with it, 5 when clamped, and 0 for the sine that has no envelope.
		EXPECT_EQ(n.env, c.pedal ? before : c.stage);
		EXPECT_EQ((n.modes & SAMPLE_LOOP) != 0, c.loops);
		if (c.program == 0)
		{
			EXPECT_EQ(n.env_inc, 0);
		}
		if (c.pedal)
		{
			// 0x03 is the pedal hold plus the pending note-off. Lifting the pedal clears both and
			// releases the note into stage 4.
			EXPECT_EQ(n.hold, 0x03);
			renderer->ShortEvent(0xB0, 64, 0);
			EXPECT_EQ(n.hold, 0);
			EXPECT_EQ(n.env, 4);
		}
		// All sound off, then a second of mixing, must leave no voice before the next case strikes
		// the same key.
		renderer->ShortEvent(0xB0, 120, 0);
		Mix(44100);
		ASSERT_EQ(renderer->GetVoiceCount(), 0);
	}
}

TEST_F(WildMidiSong, Controllers)
{
	const struct
	{
		std::vector<std::array<int, 2>> messages;
		int bank, volume, balance, pan, expression, range;
		uint16_t reg;
		uint8_t non, hold;
	} cases[] = {
		{{{0, 5}}, 5, 100, 64, 64, 127, 200, 0xFFFF, 0, 0},
		{{{7, 20}, {8, 30}, {10, 40}, {11, 50}}, 0, 20, 30, 40, 50, 200, 0xFFFF, 0, 0},
		// RPN 0 selected: data entry sets semitones, then cents.
		{{{101, 0}, {100, 0}, {6, 12}, {38, 34}}, 0, 100, 64, 64, 127, 1234, 0, 0, 0},
		{{{101, 0}, {100, 0}, {96, 0}, {96, 0}, {97, 0}}, 0, 100, 64, 64, 127, 201, 0, 0, 0},
		// Another register, or an NRPN, leaves the range alone.
		{{{101, 0}, {100, 1}, {6, 12}}, 0, 100, 64, 64, 127, 200, 1, 0, 0},
		{{{99, 0}, {98, 0}, {6, 12}, {96, 0}}, 0, 100, 64, 64, 127, 200, 0, 1, 0},
		{{{64, 64}}, 0, 100, 64, 64, 127, 200, 0xFFFF, 0, 1},
		{{{64, 64}, {64, 63}}, 0, 100, 64, 64, 127, 200, 0xFFFF, 0, 0},
		{{{101, 0}, {100, 0}, {6, 5}, {11, 3}, {64, 100}, {121, 0}}, 0, 100, 64, 64, 127, 200, 0xFFFF, 0, 0},
		{{{55, 9}, {127, 1}}, 0, 100, 64, 64, 127, 200, 0xFFFF, 0, 0},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.messages[0][0] << " " << c.messages.size());
		// Controller 121 on channel 3 resets the controllers first. Bank, volume, balance, pan and
		// the NRPN flag are then set by hand, so every case starts from the same values.
		renderer->ShortEvent(0xB3, 121, 0);
		mdi->channel[3].bank = 0;
		mdi->channel[3].volume = 100;
		mdi->channel[3].balance = mdi->channel[3].pan = 64;
		mdi->channel[3].reg_non = 0;
		// Each message is a controller number and its value, sent in order.
		for (const auto &m : c.messages)
			renderer->ShortEvent(0xB3, m[0], m[1]);
		const _channel &ch = mdi->channel[3];
		// Under RPN 0, data entry 12 then fine 34 gives 12 × 100 + 34 = 1234 cents. Two increments
		// and one decrement give 200 + 1 + 1 − 1 = 201. A pedal value of 64 holds and 63 lets go.
		// A reset after data entry brings the range back to 200 and reg_data back to 0xFFFF.
		EXPECT_EQ(ch.bank, c.bank);
		EXPECT_EQ(ch.volume, c.volume);
		EXPECT_EQ(ch.balance, c.balance);
		EXPECT_EQ(ch.pan, c.pan);
		EXPECT_EQ(ch.expression, c.expression);
		EXPECT_EQ(ch.pitch_range, c.range);
		EXPECT_EQ(ch.reg_data, c.reg);
		EXPECT_EQ(ch.reg_non, c.non);
		EXPECT_EQ(ch.hold, c.hold);
	}
}

TEST_F(WildMidiSong, VolumeControllersReachSoundingNotesAndSuccessors)
{
	renderer->ShortEvent(0x90, 60, 100);
	const int32_t before = Slot(0, 0, 60).left_mix_volume;
	// Volume 50 lowers the sounding note's left gain. Volume 100 brings back exactly the old
	// value, so the gain is recomputed from the controllers rather than scaled.
	renderer->ShortEvent(0xB0, 7, 50);
	EXPECT_LT(Slot(0, 0, 60).left_mix_volume, before);
	renderer->ShortEvent(0xB0, 7, 100);
	EXPECT_EQ(Slot(0, 0, 60).left_mix_volume, before);

	// Pressure: the key (poly) or every note of the channel, successors too.
	renderer->ShortEvent(0x90, 64, 100);
	renderer->ShortEvent(0x90, 64, 100); // a successor for key 64
	ASSERT_NE(Slot(0, 0, 64).replay, nullptr);
	// Polyphonic pressure on key 60 replaces that note's velocity only.
	renderer->ShortEvent(0xA0, 60, 20);
	EXPECT_EQ(Slot(0, 0, 60).velocity, 20);
	EXPECT_EQ(Slot(0, 0, 64).velocity, 100);
	// Channel pressure 40 replaces the velocity of every note on channel 0, including the
	// successor in slot 1.
	renderer->ShortEvent(0xD0, 40, 0);
	EXPECT_EQ(Slot(0, 0, 60).velocity, 40);
	EXPECT_EQ(Slot(0, 0, 64).velocity, 40);
	EXPECT_EQ(Slot(1, 0, 64).velocity, 40);
	// The successor's gain is recomputed from its new velocity.
	EXPECT_LT(Slot(1, 0, 64).left_mix_volume, before);
	// Other channels keep theirs.
	renderer->ShortEvent(0x91, 60, 100);
	// Pressure on channel 0 leaves channel 1's note at 100.
	renderer->ShortEvent(0xD0, 10, 0);
	EXPECT_EQ(Slot(0, 1, 60).velocity, 100);
}

TEST_F(WildMidiSong, AllSoundOffLetsNotesPlayOnWithoutSuccessors)
{
	// With program 3, a note-off after 2000 frames and a re-strike give slot 0 a successor.
	Program(0, 3);
	renderer->ShortEvent(0x90, 60, 100);
	Mix(2000);
	renderer->ShortEvent(0x80, 60, 0);
	renderer->ShortEvent(0x90, 60, 100);
	ASSERT_NE(Slot(0, 0, 60).replay, nullptr);
	// All sound off leaves slot 0 inactive with its successor link cleared, and one voice is still
	// counted.
	renderer->ShortEvent(0xB0, 120, 0);
	EXPECT_FALSE(Slot(0, 0, 60).active);
	EXPECT_EQ(Slot(0, 0, 60).replay, nullptr);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
	// The key struck again takes the slot over; the list stays sound.
	renderer->ShortEvent(0x90, 60, 100);
	renderer->ShortEvent(0x90, 60, 100);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
	Mix(44100);
	EXPECT_LE(renderer->GetVoiceCount(), 1);
}

TEST_F(WildMidiSong, AllNotesOffOnMelodicChannelsOnly)
{
	Program(0, 2);
	renderer->ShortEvent(0x90, 60, 100);
	// Pedal down on channel 1 only.
	renderer->ShortEvent(0xB1, 64, 127);
	renderer->ShortEvent(0x91, 62, 100);
	Mix(1000);
	// All notes off (controller 123) on both channels: channel 0's note goes to stage 5, while
	// channel 1's held note only gains the pending-off bit, giving 0x03.
	renderer->ShortEvent(0xB0, 123, 0);
	renderer->ShortEvent(0xB1, 123, 0);
	EXPECT_EQ(Slot(0, 0, 60).env, 5);
	EXPECT_EQ(Slot(0, 1, 62).hold, 0x03);
	// The drum channel keeps its notes.
	renderer->ShortEvent(0xB9, 64, 127);
	renderer->ShortEvent(0x99, 36, 100);
	renderer->ShortEvent(0xB9, 123, 0);
	EXPECT_EQ(Slot(0, 9, 36).hold, 0x01);
}

TEST_F(WildMidiSong, ProgramChangesAndIgnoredStatuses)
{
	Program(0, 2);
	EXPECT_EQ(mdi->channel[0].patch, get_patch(2));
	// Program 50 has no patch in the configuration, so the channel has none and a note sounds
	// nothing.
	Program(0, 50);
	EXPECT_EQ(mdi->channel[0].patch, nullptr);
	renderer->ShortEvent(0x90, 60, 100);
	EXPECT_EQ(renderer->GetVoiceCount(), 0);
	// Bank 7 falls back to bank 0's program.
	renderer->ShortEvent(0xB0, 0, 7);
	Program(0, 1);
	EXPECT_EQ(mdi->channel[0].patch, get_patch(1));
	// On a drum channel the program picks the drum set.
	Program(9, 3);
	EXPECT_EQ(mdi->channel[9].bank, 3);
	EXPECT_EQ(mdi->channel[9].patch, nullptr);
	renderer->ShortEvent(0x99, 36, 100);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
	// System statuses, and data bytes given as a status, change no voice.
	for (int status : {0xF0, 0xF8, 0xFF, 0x7F, 0})
		renderer->ShortEvent(status, 60, 100);
	EXPECT_EQ(renderer->GetVoiceCount(), 1);
}

TEST_F(WildMidiSong, LinearMixingInIntegers)
{
	renderer->ShortEvent(0x90, 60, 127);
	_note &n = Slot(0, 0, 60);
	const int16_t *d = n.sample->data;
	// Envelope and position are frozen: level 0x3FFFFF and increments of 0 hold both for the mixed
	// frame.
	n.env_level = 0x3FFFFF;
	n.env_inc = 0;
	// Positions carry 10 fractional bits: this is sample 5 plus 300/1024 of the way to sample 6.
	n.sample_pos = (5u << 10) | 300;
	n.sample_inc = 0;
	int32_t mix[2];
	WM_Mix(mdi, mix, 1);
	// Linear interpolation in integers; C++ division truncates towards zero.
	const int a = d[5] + (d[6] - d[5]) * 300 / 1024;
	// The frozen envelope level scales by 1023/1024.
	const int64_t v = int64_t(a) * 1023 / 1024;
	// Each side then applies its mix volume over 1024.
	EXPECT_EQ(mix[0], int32_t(v * n.left_mix_volume / 1024));
	EXPECT_EQ(mix[1], int32_t(v * n.right_mix_volume / 1024));
	// The interpolation rounds towards zero on a falling slope too.
	n.sample_pos = (60u << 10) | 777;
	WM_Mix(mdi, mix, 1);
	// Sample 60 of the 100-sample sine lies in its falling half.
	ASSERT_LT(d[61], d[60]);
	const int b = d[60] + (d[61] - d[60]) * 777 / 1024;
	EXPECT_EQ(mix[0], int32_t(int64_t(b) * 1023 / 1024 * n.left_mix_volume / 1024));
}

TEST_F(WildMidiSong, LoopsWrapByTheirSize)
{
	renderer->ShortEvent(0x90, 60, 127);
	_note &n = Slot(0, 0, 60);
	const _sample *s = n.sample;
	// Ten units before the loop end, a step of three loop sizes plus 30 lands 20 units past the
	// end. Wrapping by whole loop sizes brings it to loop_start + 20, and the note keeps sounding.
	n.sample_pos = s->loop_end - 10;
	n.sample_inc = 3 * s->loop_size + 30;
	Mix(1);
	EXPECT_EQ(n.sample_pos, s->loop_start + 20);
	EXPECT_TRUE(n.active);
}

TEST_F(WildMidiSong, EnvelopeStages)
{
	Program(0, 3);
	renderer->ShortEvent(0x90, 60, 100);
	_note &n = Slot(0, 0, 60);
	// Stage changes are recorded over one-frame mixes, each new stage once.
	std::vector<uint8_t> stages{n.env};
	for (int i = 0; i < 2000; i++)
	{
		Mix(1);
		if (stages.back() != n.env)
			stages.push_back(n.env);
	}
	// 0 → 1 → 2, held at 2 by the sustain bit.
	EXPECT_EQ(stages, (std::vector<uint8_t>{0, 1, 2}));
	// Holding at sustain means no increment and a level exactly at stage 2's target.
	EXPECT_EQ(n.env_inc, 0);
	EXPECT_EQ(n.env_level, n.sample->env_target[2]);
	renderer->ShortEvent(0x80, 60, 0);
	// The loop stops when the note ends, or after a second.
	for (int i = 0; i < 44100 && n.active; i++)
	{
		Mix(1);
		if (stages.back() != n.env)
			stages.push_back(n.env);
	}
	// Released at 3, then 4 and 5; at level 0 the note ends.
	EXPECT_EQ(stages, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
	EXPECT_FALSE(n.active);

	// A clamped sample jumps from 2 to 5.
	Program(0, 4);
	// A different key gives the clamped note a slot of its own.
	renderer->ShortEvent(0x90, 62, 100);
	_note &c = Slot(0, 0, 62);
	stages = {c.env};
	// With no note-off, the clamped patch leaves stage 2 by itself and goes straight to 5.
	for (int i = 0; i < 44100 && c.active; i++)
	{
		Mix(1);
		if (stages.back() != c.env)
			stages.push_back(c.env);
	}
	EXPECT_EQ(stages, (std::vector<uint8_t>{0, 1, 2, 5}));
	EXPECT_FALSE(c.active);
}

TEST_F(WildMidiSong, EnhancedInterpolationOfAPolynomial)
{
	// _WM_gauss_built is false until option 2 is set and a frame is mixed; shutdown clears it
	// again.
	EXPECT_FALSE(_WM_gauss_built());
	renderer->SetOption(2, 2);
	Mix(1);
	ASSERT_TRUE(_WM_gauss_built());

	// Whole numbers at every sample.
	auto p = [](double x) { return (x - 20.0) * (x - 20.0) * (x - 20.0) + 3.0 * x - 40.0; };
	const uint32_t samples = 40;
	// Two zeros follow the 40 samples.
	std::vector<int16_t> d(samples + 2, 0);
	for (uint32_t i = 0; i < samples; i++)
		d[i] = int16_t(p(i));
	for (uint32_t i = 0; i < samples; i++)
	{
		for (uint32_t x : {0u, 100u, 512u, 1000u})
		{
			SCOPED_TRACE(testing::Message() << i << " " << x);
			// The position is sample i plus x/1024.
			const uint32_t pos = i << 10 | x;
			// order is the widest odd span of neighbours that fits on both sides of i. For
			// example, i = 0 gives 1, i = 10 gives 21, and i = 17 gives min(35, 43) = 35.
			const int order = std::min<int>(2 * int(i) + 1, 2 * (int(samples) - int(i) - 1) - 1);
			const int value = _WM_EnhancedValue(d.data(), samples, pos);
			if (order <= 1)
			{
				// Where only two points fit, the result is exact integer linear interpolation.
				EXPECT_EQ(value, d[i] + (d[i + 1] - d[i]) * int(x) / 1024);
			}
			else if (order <= 34)
			{
				// Up to order 34, the cubic is reproduced within 1.
				EXPECT_NEAR(value, p(i + x / 1024.0), 1.0);
			}
			else
			{
				// The long interpolator: close to the curve.
				EXPECT_NEAR(value, p(i + x / 1024.0), 40.0);
			}
		}
	}
	// Shutdown releases the table.
	renderer.reset();
	WildMidi_Shutdown();
	EXPECT_FALSE(_WM_gauss_built());
}

TEST_F(WildMidiSong, EnhancedSongsRender)
{
	// Option 2 switches the whole song to the enhanced interpolation.
	renderer->SetOption(2, 2);
	renderer->ShortEvent(0x90, 69, 127);
	Mix(2000);
	const std::vector<float> out = SignalAnalysis::Channel(Render(*renderer, 22050), 2, 0);
	EXPECT_NEAR(SignalAnalysis::DFTPeakFrequency(out, 44100, 100, 2000), 440.0, 440.0 * 0.003);
	// Half a second must carry signal as well as the right pitch.
	EXPECT_GT(SignalAnalysis::RMS(out), 0.01);
}
} // namespace
