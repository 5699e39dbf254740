// The voice allocator: the instrument bank, voice choice and stealing, the
// register writes of a note, the pitch wheel and the controllers, read from
// a recording register layer over one OPL2 chip (nine voices).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/files.h"
#include "music/opl_core.h"
#include "oplsynth/musicblock.h"
#include "oplsynth/opl_settings.h"
#include "support/genmidi_builder.h"
#include "support/opl_harness.h"

using namespace OPLHarness;

namespace
{
class FBlock : public musicBlock
{
public:
	using musicBlock::findFreeChannel;
	using musicBlock::getInstrument;
	using musicBlock::occupyChannel;
	using musicBlock::releaseChannel;

	FBlock()
	{
		current_opl_core = 0;
		registerLayer = Io = new FRecordingOPLio;
		Io->OPLinit(1, false, false);
		OPLstopMusic();
		OPLplayMusic(127);
		Io->Writes.clear();
	}
	~FBlock() override { delete Io; }

	bool Load(const std::vector<uint8_t> &bytes)
	{
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		return OPLloadBank(reader) == 0;
	}
	int LoadResult(const std::vector<uint8_t> &bytes)
	{
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		return OPLloadBank(reader);
	}
	// Voices that are not free.
	int Busy() const
	{
		int n = 0;
		for (uint32_t i = 0; i < Io->voiceCount; i++)
			n += !(voices[i].state & CH_FREE);
		return n;
	}
	std::vector<FUnitWrite> WritesTo(uint32_t reg) const
	{
		std::vector<FUnitWrite> out;
		for (const FUnitWrite &w : Io->Writes)
			if (w.reg == reg)
				out.push_back(w);
		return out;
	}

	FRecordingOPLio *Io;
};

// The frequency word the layer writes for a step d, as the register pair.
uint16_t WordOf(int d)
{
	if (d < 0)
		return 0x0133;
	if (d < 284)
		return OPLfrequencyTable[d];
	const int k = d - 284;
	return uint16_t(OPLfrequencyTable[284 + k % 384] | (std::min(k / 384, 7) << 10));
}

struct FSingleVoiceScope
{
	explicit FSingleVoiceScope(bool on) : Saved(opl_singlevoice) { opl_singlevoice = on; }
	~FSingleVoiceScope() { opl_singlevoice = Saved; }
	bool Saved;
};
} // namespace

TEST(GenMidiBank, LoadsTheRecordsFieldByField)
{
	FBlock block;
	EXPECT_EQ(block.LoadResult(GenMidi::Build(GenMidi::StandardRecords(), {.WithNames = true})), 0);
	ASSERT_NE(block.bank, nullptr);
	const OP2instrEntry &sine = block.bank[0];
	EXPECT_EQ(sine.flags, 0);
	EXPECT_EQ(sine.instr[0].basenote, -12) << "a signed 16-bit value from two bytes";
	EXPECT_EQ(sine.instr[0].level_1, 0x3F);
	EXPECT_EQ(sine.instr[0].feedback, 0x01);
	EXPECT_EQ(block.bank[2].flags, 0x0004);
	EXPECT_EQ(block.bank[2].finetune, 160);
	EXPECT_EQ(block.bank[128].flags, 0x0001);
	EXPECT_EQ(block.bank[128].note, 60);
	EXPECT_EQ(block.bank[174].flags, 0);
}

TEST(GenMidiBank, HostileBanks)
{
	const auto good = GenMidi::Build(GenMidi::StandardRecords());
	FBlock block;
	ASSERT_TRUE(block.Load(good));
	const OP2instrEntry *kept = block.bank;

	// A wrong signature, or too few bytes for one, keeps the previous bank.
	EXPECT_EQ(block.LoadResult(GenMidi::Build(GenMidi::StandardRecords(), {.BadSignature = true})), -2);
	EXPECT_EQ(block.LoadResult(GenMidi::Build(GenMidi::StandardRecords(), {.CutTo = 5})), -2);
	EXPECT_EQ(block.LoadResult({}), -2);
	EXPECT_EQ(block.bank, kept);
	EXPECT_EQ(block.bank[0].instr[0].basenote, -12);

	// A bank cut inside record 1 keeps what it has; the rest is zero.
	EXPECT_EQ(block.LoadResult(GenMidi::Build(GenMidi::StandardRecords(), {.CutTo = 8 + 36 + 10})), 0);
	EXPECT_NE(block.bank, kept);
	EXPECT_EQ(block.bank[0].instr[0].basenote, -12);
	EXPECT_EQ(block.bank[1].instr[0].trem_vibr_1, 0x21) << "the bytes that are there";
	EXPECT_EQ(block.bank[1].instr[0].level_2, 0) << "cut off";
	EXPECT_EQ(block.bank[128].note, 0);

	// Only the signature: every record zero.
	EXPECT_EQ(block.LoadResult(GenMidi::Build(GenMidi::StandardRecords(), {.CutTo = 8})), 0);
	EXPECT_EQ(block.bank[0].instr[0].basenote, 0);
}

TEST(MusicBlock, InstrumentChoice)
{
	FBlock block;
	EXPECT_EQ(block.getInstrument(0, 60), nullptr) << "no bank";
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	const struct
	{
		int channel, key, program, record;
	} cases[] = {
		{15, 34, 0, -1},
		{15, 35, 0, 128},
		{15, 81, 0, 174},
		{15, 82, 0, -1},
		{0, 60, 0, 0},
		{3, 10, 2, 2},
		{9, 35, 127, 127},
	};
	for (const auto &c : cases)
	{
		block.programs[c.channel] = c.program;
		const OP2instrEntry *got = block.getInstrument(uint32_t(c.channel), uint8_t(c.key));
		if (c.record < 0)
			EXPECT_EQ(got, nullptr) << c.channel << " " << c.key;
		else
			EXPECT_EQ(got, &block.bank[c.record]) << c.channel << " " << c.key;
	}

	// A percussion note without a record plays nothing at all.
	block.Io->Writes.clear();
	block.OPLplayNote(15, 34, 100);
	block.OPLplayNote(15, 82, 100);
	EXPECT_TRUE(block.Io->Writes.empty());
	EXPECT_EQ(block.Busy(), 0);
}

TEST(MusicBlock, CalcVolume)
{
	const struct
	{
		uint32_t a, b, c;
		int expected;
	} cases[] = {
		{127, 127, 127, 127},
		{100, 127, 64, 50},
		{0, 127, 127, 0},
		{127, 127, 200, 127},
		{64, 64, 64, 16},
	};
	for (const auto &c : cases)
		EXPECT_EQ(musicBlock::calcVolume(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(MusicBlock, VoiceStealingOrder)
{
	FBlock block;
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	// Nine notes, each a tick apart: voice i plays key 60 + i, started at tick i.
	for (int i = 0; i < 9; i++)
	{
		block.tickClock = uint32_t(i);
		block.OPLplayNote(0, uint8_t(60 + i), 100);
	}
	ASSERT_EQ(block.Busy(), 9);
	for (int i = 0; i < 9; i++)
		ASSERT_EQ(block.voices[i].key, 60 + i);

	// Voices 4 and 6 are held by the pedal.
	block.voices[6].state |= CH_SUSTAIN;
	block.voices[4].state |= CH_SUSTAIN;
	block.tickClock = 20;

	// Only free voices: none.
	EXPECT_EQ(block.findFreeChannel(1, 0, 90), -1);
	// The same channel and key wins over everything.
	EXPECT_EQ(block.findFreeChannel(0, 0, 67), 7);
	// Then the oldest held voice, then the next held one.
	block.OPLplayNote(0, 90, 100); // takes the freed voice 7 again
	EXPECT_EQ(block.voices[7].key, 90);
	block.tickClock = 21;
	EXPECT_EQ(block.findFreeChannel(0, 1, 91), 4);
	block.occupyChannel(4, 1, 91, 100, &block.bank[0], 0);
	EXPECT_EQ(block.findFreeChannel(0, 1, 92), 6);
	block.occupyChannel(6, 1, 92, 100, &block.bank[0], 0);
	// Then the oldest one playing.
	block.Io->Writes.clear();
	EXPECT_EQ(block.findFreeChannel(0, 1, 93), 0);
	// Taken over as killed: key off, fastest release, silence.
	EXPECT_EQ(block.voices[0].state, CH_FREE);
	EXPECT_EQ(block.voices[0].midiChannel & 0x80, 0x80);
	EXPECT_EQ(block.WritesTo(0x80), (std::vector<FUnitWrite>{{0, 0x80, 0x0F}}));
	EXPECT_EQ(block.WritesTo(0x83), (std::vector<FUnitWrite>{{0, 0x83, 0x0F}}));
	EXPECT_EQ(block.WritesTo(0x40), (std::vector<FUnitWrite>{{0, 0x40, 63}}));
	EXPECT_EQ(block.WritesTo(0x43), (std::vector<FUnitWrite>{{0, 0x43, 63}}));
	ASSERT_EQ(block.WritesTo(0xB0).size(), 1u);
	EXPECT_EQ(block.WritesTo(0xB0)[0].value & 0x20, 0) << "key off";
}

TEST(MusicBlock, DoubleVoices)
{
	FBlock block;
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	block.programs[0] = 2;
	{
		FSingleVoiceScope single(false);
		block.OPLplayNote(0, 60, 100);
		EXPECT_EQ(block.Busy(), 2);
		EXPECT_EQ(block.voices[0].state, 0);
		EXPECT_EQ(block.voices[1].state, CH_SECONDARY);
		EXPECT_EQ(block.voices[1].detune, 16) << "(160 - 128) >> 1";
		EXPECT_EQ(block.voices[1].bend, 64 + 16);
		EXPECT_EQ(block.voices[0].detune, 0);
	}
	block.OPLstopMusic();
	{
		FSingleVoiceScope single(true);
		block.OPLplayNote(0, 60, 100);
		EXPECT_EQ(block.Busy(), 1);
	}
	block.OPLstopMusic();

	// A fine tune below 128 detunes down, by an arithmetic shift.
	block.bank[2].finetune = 99;
	block.OPLplayNote(0, 60, 100);
	EXPECT_EQ(block.voices[1].detune, -15);
	block.OPLstopMusic();

	// The second voice never steals: with every voice busy only the first
	// one sounds.
	block.programs[0] = 0;
	for (int i = 0; i < 9; i++)
		block.OPLplayNote(0, uint8_t(40 + i), 100);
	block.programs[1] = 2;
	block.OPLplayNote(1, 70, 100);
	int onChannel1 = 0;
	for (const OPLVoice &v : block.voices)
		onChannel1 += v.midiChannel == 1;
	EXPECT_EQ(onChannel1, 1);
}

TEST(MusicBlock, ANoteOccupiesItsVoice)
{
	FBlock block;
	auto records = GenMidi::StandardRecords();
	GenMidi::FRecord up;
	up.Index = 5;
	up.Voice[0] = GenMidi::FMVoice();
	up.Voice[0].basenote = 12;
	records.push_back(up);
	ASSERT_TRUE(block.Load(GenMidi::Build(records)));

	const struct
	{
		int channel, key, program, modulation, expectedKey, expectedState;
	} cases[] = {
		{0, 69, 0, 0, 57, 0},      // base note -12
		{0, 5, 0, 0, 5, 0},        // -7 folded up an octave
		{1, 120, 5, 0, 120, 0},    // 132 folded down an octave
		{1, 60, 5, 40, 72, CH_VIBRATO},
		{15, 35, 0, 0, 60, 0},     // fixed note of the click
	};
	for (const auto &c : cases)
	{
		block.OPLstopMusic();
		block.programs[c.channel] = c.program;
		block.modulations[c.channel] = uint8_t(c.modulation);
		block.Io->Writes.clear();
		block.OPLplayNote(uint32_t(c.channel), uint8_t(c.key), 90);
		const OPLVoice &v = block.voices[0];
		EXPECT_EQ(v.playedKey, c.expectedKey) << c.key;
		EXPECT_EQ(v.key, c.key);
		EXPECT_EQ(v.state, c.expectedState) << c.key;
		EXPECT_EQ(v.velocity, 90);
		EXPECT_EQ(v.voiceLevel, musicBlock::calcVolume(127, 127, 90));
		// The last writes: instrument, pan, volume, then the keyed frequency.
		const auto &w = block.Io->Writes;
		ASSERT_GE(w.size(), 2u);
		const uint16_t word = WordOf(c.expectedKey * 32 + 64);
		EXPECT_EQ(w[w.size() - 2], (FUnitWrite{0, 0xA0, uint8_t(word & 0xFF)})) << c.key;
		EXPECT_EQ(w[w.size() - 1], (FUnitWrite{0, 0xB0, uint8_t((word >> 8) | 0x20)})) << c.key;
		// With vibrato the characteristics are written twice, the second
		// time with 0x40 on the carrier (the FM voice is not additive).
		const auto chars = block.WritesTo(0x23);
		ASSERT_EQ(chars.size(), c.modulation >= 40 ? 2u : 1u);
		if (c.modulation >= 40)
		{
			EXPECT_EQ(chars[1].value, 0x21 | 0x40);
			EXPECT_EQ(block.WritesTo(0x20).back().value, 0x21) << "modulator unchanged";
		}
	}
	block.modulations[1] = 0;

	// An additive voice with vibrato gets the bit on both operators.
	block.OPLstopMusic();
	block.modulations[0] = 64;
	block.Io->Writes.clear();
	block.OPLplayNote(0, 60, 90);
	EXPECT_EQ(block.WritesTo(0x20).back().value, 0x21 | 0x40);
	EXPECT_EQ(block.WritesTo(0x23).back().value, 0x21 | 0x40);
	block.modulations[0] = 0;

	// Velocity -1 takes the channel's last velocity.
	block.OPLstopMusic();
	block.lastVelocity[0] = 33;
	block.occupyChannel(3, 0, 60, -1, &block.bank[0], 0);
	EXPECT_EQ(block.voices[3].velocity, 33);
	block.occupyChannel(4, 0, 61, 77, &block.bank[0], 0);
	EXPECT_EQ(block.lastVelocity[0], 77);
}

TEST(MusicBlock, ReleaseAndThePedal)
{
	FBlock block;
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	block.OPLplayNote(0, 60, 100);
	block.OPLplayNote(0, 62, 100);

	// Velocity 0 releases, not kills: no fastest release, no silence.
	block.Io->Writes.clear();
	block.OPLplayNote(0, 60, 0);
	EXPECT_EQ(block.voices[0].state, CH_FREE);
	EXPECT_TRUE(block.WritesTo(0x80).empty());
	EXPECT_TRUE(block.WritesTo(0x40).empty());

	// With the pedal down the note is only marked, then the pedal's release
	// lets it go.
	block.OPLchangeControl(0, 8, 127);
	block.OPLreleaseNote(0, 62);
	EXPECT_EQ(block.voices[1].state, CH_SUSTAIN);
	block.OPLchangeControl(0, 8, 0);
	EXPECT_EQ(block.voices[1].state, CH_FREE);

	// All notes off marks under the pedal, all sounds off always releases.
	block.OPLplayNote(0, 64, 100);
	block.OPLchangeControl(0, 8, 100);
	block.OPLchangeControl(0, 17, 0);
	EXPECT_EQ(block.Busy(), 1);
	block.OPLchangeControl(0, 16, 0);
	EXPECT_EQ(block.Busy(), 0);
}

TEST(MusicBlock, PitchWheel)
{
	const struct
	{
		int range, value, pitch;
	} cases[] = {
		{200, 8192, 64},
		{200, 16383, 127},
		{200, 0, 0},
		{1200, 0, -320},
		{1200, 16383, 447},
		{300, 0, -32},
	};
	for (const auto &c : cases)
	{
		FBlock block;
		ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
		block.OPLplayNote(0, 69, 100);
		block.bendRange[0] = uint16_t(c.range);
		block.tickClock = 5;
		block.Io->Writes.clear();
		block.OPLpitchWheel(0, c.value);
		EXPECT_EQ(block.pitches[0], c.pitch) << c.range << " " << c.value;
		EXPECT_EQ(block.voices[0].bend, c.pitch);
		EXPECT_EQ(block.voices[0].stamp, 5u);
		const uint16_t word = WordOf(57 * 32 + c.pitch);
		EXPECT_EQ(block.Io->Writes, (std::vector<FUnitWrite>{
			{0, 0xA0, uint8_t(word & 0xFF)}, {0, 0xB0, uint8_t((word >> 8) | 0x20)}})) << c.range << " " << c.value;
	}
	// A wide bend down goes down: the note 10 semitones below at pitch 0.
	EXPECT_EQ(WordOf(57 * 32 - 320), WordOf((57 - 10) * 32));
	EXPECT_LT(WordOf(57 * 32 - 320) & 0x1C00, WordOf(57 * 32 + 64) & 0x1C00) << "a lower block";
}

TEST(MusicBlock, Controllers)
{
	FBlock block;
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	block.OPLplayNote(2, 60, 100);

	block.OPLchangeControl(2, 0, 5);
	EXPECT_EQ(block.programs[2], 5);
	block.OPLprogramChange(2, 7);
	EXPECT_EQ(block.programs[2], 7);
	EXPECT_EQ(block.voices[0].voiceDef, &block.bank[0].instr[0]) << "a sounding voice keeps its instrument";

	// Modulation crossing 40 rewrites the characteristics once each way.
	block.Io->Writes.clear();
	block.OPLchangeControl(2, 2, 50);
	block.OPLchangeControl(2, 2, 60);
	EXPECT_EQ(block.WritesTo(0x23).size(), 1u);
	EXPECT_EQ(block.voices[0].state & CH_VIBRATO, CH_VIBRATO);
	block.OPLchangeControl(2, 2, 10);
	EXPECT_EQ(block.WritesTo(0x23).size(), 2u);
	EXPECT_EQ(block.WritesTo(0x23).back().value, 0x21);

	// Volume and expression update the level.
	block.Io->Writes.clear();
	block.OPLchangeControl(2, 3, 64);
	EXPECT_EQ(block.voices[0].voiceLevel, musicBlock::calcVolume(64, 127, 100));
	EXPECT_EQ(block.WritesTo(0x43).size(), 1u);
	block.OPLchangeControl(2, 5, 32);
	EXPECT_EQ(block.voices[0].voiceLevel, musicBlock::calcVolume(64, 32, 100));

	// Pan writes the output bits.
	block.Io->Writes.clear();
	block.OPLchangeControl(2, 4, 0);
	EXPECT_EQ(block.pans[2], -64);
	EXPECT_EQ(block.WritesTo(0xC0), (std::vector<FUnitWrite>{{0, 0xC0, uint8_t(0x01 | 0x10)}}));

	// Registered parameters and data entry.
	block.OPLchangeControl(2, 14, 12);
	EXPECT_EQ(block.bendRange[2], 200) << "rpn 0x3FFF: no data entry";
	block.OPLchangeControl(2, 10, 0);
	block.OPLchangeControl(2, 11, 0);
	EXPECT_EQ(block.rpn[2], 0);
	block.OPLchangeControl(2, 14, 12);
	EXPECT_EQ(block.bendRange[2], 1200);
	block.OPLchangeControl(2, 15, 50);
	EXPECT_EQ(block.bendRange[2], 1250);
	block.OPLchangeControl(2, 10, 1);
	EXPECT_EQ(block.rpn[2], 128);
	block.OPLchangeControl(2, 11, 3);
	EXPECT_EQ(block.rpn[2], 131);
	block.OPLchangeControl(2, 12, 0);
	EXPECT_EQ(block.rpn[2], 0x3FFF);
	block.OPLchangeControl(2, 10, 0);
	block.OPLchangeControl(2, 11, 0);
	block.OPLchangeControl(2, 13, 9);
	EXPECT_EQ(block.rpn[2], 0x3FFF);

	// Codes that change nothing.
	block.Io->Writes.clear();
	const int before = block.Busy();
	for (int code : {1, 6, 7, 9, 18, 19, 40})
		block.OPLchangeControl(2, uint8_t(code), 99);
	EXPECT_TRUE(block.Io->Writes.empty());
	EXPECT_EQ(block.Busy(), before);
}

TEST(MusicBlock, ResetsAndStop)
{
	FBlock block;
	ASSERT_TRUE(block.Load(GenMidi::Build(GenMidi::StandardRecords())));
	block.pans[4] = 20;
	block.modulations[4] = 50;
	block.pitches[4] = 3;
	block.OPLplayMusic(90);
	EXPECT_EQ(block.volumes[4], 90);
	EXPECT_EQ(block.expressions[4], 127);
	EXPECT_EQ(block.sustains[4], 0);
	EXPECT_EQ(block.lastVelocity[4], 64);
	EXPECT_EQ(block.pitches[4], 64);
	EXPECT_EQ(block.rpn[4], 0x3FFF);
	EXPECT_EQ(block.bendRange[4], 200);
	EXPECT_EQ(block.pans[4], 20) << "kept";
	EXPECT_EQ(block.modulations[4], 50) << "kept";

	block.sustains[3] = 100;
	block.volumes[3] = 1;
	block.OPLresetControllers(3, 100);
	EXPECT_EQ(block.sustains[3], 0);
	EXPECT_EQ(block.volumes[3], 100);

	block.OPLplayNote(0, 60, 100);
	block.OPLplayNote(1, 62, 100);
	block.Io->Writes.clear();
	block.OPLstopMusic();
	EXPECT_EQ(block.Busy(), 0);
	EXPECT_EQ(block.WritesTo(0x80).size() + block.WritesTo(0x81).size(), 2u) << "two voices killed";
}

TEST(MusicBlock, NoVoicesPlayNothing)
{
	musicBlock block;
	OPLio io; // no chips: no voices
	block.registerLayer = &io;
	const auto bytes = GenMidi::Build(GenMidi::StandardRecords());
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	ASSERT_EQ(block.OPLloadBank(reader), 0);
	block.OPLplayMusic(127);
	block.OPLplayNote(0, 60, 100);
	block.OPLpitchWheel(0, 0);
	block.OPLstopMusic();
	block.registerLayer = nullptr;
}
