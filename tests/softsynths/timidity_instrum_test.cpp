// The sample synthesizer's instrument store: records, sample conversion,
// the GUS patch reader, pre-resampling and the loading of marked
// instruments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/i_error.h"
#include "softsynths/timidity.h"
#include "support/gus_patch_builder.h"
#include "support/temp_dir.h"

namespace
{
using namespace Timidity;

// Patches are read from a folder of the test's own, from the disk only.
class TimidityPatchTest : public testing::Test
{
protected:
	// Each test starts from FreeAll and a path list holding only the temporary folder, so a lookup
	// by name can only find files this fixture wrote.
	void SetUp() override
	{
		FreeAll();
		pathExpander.clearPathlist();
		pathExpander.addToPathlist(Dir.Path().c_str());
		pathExpander.OpenMode = PathExpander::OM_FILE;
	}
	// OpenMode goes back to OM_LUMP and the list is emptied, so tests that run later in the same
	// process do not search this folder.
	void TearDown() override
	{
		FreeAll();
		pathExpander.clearPathlist();
		pathExpander.OpenMode = PathExpander::OM_LUMP;
	}
	// Every call overwrites test.pat and then reads it back. An argument left at -1 stays unset; a
	// case below shows that -1 strips nothing. The unique_ptr owns the result, and deleting it
	// releases the instrument's samples.
	std::unique_ptr<Instrument> Load(const FGusPatchDesc &desc, int pan = -1, int note = -1, int stripLoop = -1,
		int stripEnv = -1, int stripTail = -1)
	{
		Dir.Write("test.pat", BuildGusPatch(desc));
		return std::unique_ptr<Instrument>(load_gus_patch(&Song, "test.pat", pan, note, stripLoop, stripEnv, stripTail));
	}
	// Fields the descriptor does not set keep the builder's defaults.
	static FGusPatchDesc OneSample(const FGusSampleDesc &sample = Plain())
	{
		FGusPatchDesc desc;
		desc.Samples.push_back(sample);
		return desc;
	}
	// 100 values, counting up from -5000 in steps of 100. The last value is 4900, which the header
	// test below reads back as data[99].
	static FGusSampleDesc Plain()
	{
		FGusSampleDesc s;
		s.Data = RampData(100, -5000, 100);
		return s;
	}
	TempDir Dir;
	// At 44,100 Hz the control ratio is 44, the figure the conversion formulas below rely on.
	Renderer Song{44100, ""};
};

TEST(TimidityRecordsTest, NotesSamplesAndBanksStartAsTheFormatSays)
{
	// Frequencies are in thousandths of a hertz. Note 69 gives 440,000, and each 12 notes up
	// doubles the value.
	EXPECT_NEAR(note_to_freq(0), 8175.799, 0.001);
	EXPECT_NEAR(note_to_freq(69), 440000.0, 0.01);
	EXPECT_NEAR(note_to_freq(12), 2 * 8175.798947309669, 1e-6);

	// The trailing () value-initialises the array, so every field starts at zero.
	std::unique_ptr<Sample[]> samples(new Sample[3]());
	EXPECT_EQ(samples[2].data, nullptr);
	EXPECT_EQ(samples[2].modes, 0);
	EXPECT_EQ(samples[2].scale_factor, 0);

	// A new bank has MAXPROG slots. Every slot has an empty name and zero settings, and every
	// instrument pointer is null.
	ToneBank bank;
	for (int i = 0; i < MAXPROG; i++)
	{
		EXPECT_TRUE(bank.tone[i].name.IsEmpty());
		EXPECT_EQ(bank.tone[i].note, 0);
		EXPECT_EQ(bank.tone[i].pan, 0);
		EXPECT_EQ(bank.tone[i].strip_loop, 0);
		EXPECT_EQ(bank.tone[i].strip_envelope, 0);
		EXPECT_EQ(bank.tone[i].strip_tail, 0);
		EXPECT_EQ(bank.instrument[i], nullptr);
	}
}

TEST(TimidityRecordsTest, AnInstrumentFreesOnlyTheDataOfPatchSamples)
{
	// The font's data is the font's: freeing it here would free it twice,
	// which the sanitizer build reports.
	static float fontData[4];
	auto *ip = new Instrument;
	ip->samples = 2;
	ip->sample = new Sample[2]();
	ip->sample[0].type = INST_GUS;
	ip->sample[0].data = static_cast<float *>(safe_malloc(16));
	ip->sample[1].type = INST_SF2;
	ip->sample[1].data = fontData;
	// This delete frees sample 0's heap data. Freeing fontData, a static array, would be an
	// invalid free.
	delete ip;
	SUCCEED();
}

TEST(TimidityRecordsTest, AllocationLimitsRaiseTheirMessages)
{
	try
	{
		// 2,097,153 is one byte past the largest size accepted. The CRecoverableError carries the
		// requested size in its message.
		safe_malloc(2097153);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Timidity: Tried allocating 2097153 bytes. This must be a bug.");
	}
	void *largest = safe_malloc(2097152);
	EXPECT_NE(largest, nullptr);
	free(largest);
}

TEST(TimidityRecordsTest, SampleDataConvertsToFloatsWithAGuardValue)
{
	struct Case
	{
		const char *name;
		uint16_t modes;
		std::vector<uint8_t> raw;
		std::vector<float> expected;
	};
	// 8-bit bytes and 16-bit little-endian pairs map so that both extremes reach -1 and 1. In the
	// 16-bit rows, 00 80 is -32768 and FF 7F is 32767. Unsigned data is offset by half the range,
	// so 0x80 and 0x8000 become 0.
	const Case cases[] = {
		{"8-bit signed", 0, {0x80, 0x7F, 0x00}, {-1.f, 1.f, 0.f}},
		{"8-bit unsigned", PATCH_UNSIGNED, {0x00, 0xFF, 0x80}, {-1.f, 1.f, 0.f}},
		{"16-bit signed", PATCH_16, {0x00, 0x80, 0xFF, 0x7F}, {-1.f, 1.f}},
		{"16-bit unsigned", PATCH_16 | PATCH_UNSIGNED, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80}, {-1.f, 1.f, 0.f}},
	};
	for (const Case &c : cases)
	{
		Sample sp{};
		sp.modes = c.modes;
		sp.data_length = int32_t(c.raw.size());
		sp.loop_start = 2;
		sp.loop_end = int32_t(c.raw.size());
		// convert_sample_data allocates sp.data; the loop frees it at the end of each case.
		// data_length goes in as a byte count and comes out as a count of values.
		convert_sample_data(&sp, c.raw.data());
		ASSERT_EQ(sp.data_length, int32_t(c.expected.size())) << c.name;
		for (size_t i = 0; i < c.expected.size(); i++)
			EXPECT_FLOAT_EQ(sp.data[i], c.expected[i]) << c.name << " value " << i;
		// One extra value past the end copies the last one, so a read one place past the data sees
		// the final value.
		EXPECT_EQ(sp.data[sp.data_length], sp.data[sp.data_length - 1]) << c.name << ": the guard";
		// For 16-bit data, byte positions become value positions. A loop start of 2 bytes becomes
		// 1.
		const bool halved = (c.modes & PATCH_16) != 0;
		EXPECT_EQ(sp.loop_start, halved ? 1 : 2) << c.name;
		EXPECT_EQ(sp.loop_end, int32_t(c.raw.size()) / (halved ? 2 : 1)) << c.name;
		free(sp.data);
	}
}

TEST(TimidityRecordsTest, IncrementConversionsFollowTheirFormulas)
{
	Renderer song(44100, "");
	ASSERT_EQ(song.control_ratio, 44);
	EXPECT_EQ(convert_tremolo_sweep(&song, 0), 0);
	EXPECT_EQ(convert_vibrato_sweep(&song, 0, 100), 0);
	// Sweep is control_ratio * 2490368 / (rate * sweep). For 10 that is 44 * 2490368 / 441000 =
	// 248.47, truncated to 248. The vibrato form uses its own ratio argument in place of the
	// control ratio.
	EXPECT_EQ(convert_tremolo_sweep(&song, 10), int(44.0 * 2490368 / (44100.0 * 10)));
	EXPECT_EQ(convert_vibrato_sweep(&song, 10, 200), int(200.0 * 2490368 / (44100.0 * 10)));
	// 50 * 44 * 32 / (44100 * 38) is 0.042, so this rate truncates to 0.
	EXPECT_EQ(convert_tremolo_rate(&song, 50), int(50.0 * 44 * 32 / (44100.0 * 38)));
	// Vibrato rate 3 gives 44100 * 38 / 192 = 8728.125, truncated to 8728.
	EXPECT_EQ(convert_vibrato_rate(&song, 3), int(44100.0 * 38 / (3 * 64.0)));
	// A control ratio this large overflows 32-bit products.
	EXPECT_EQ(convert_vibrato_sweep(&song, 1, 26000), int(26000.0 * 2490368 / 44100.0));

	// The control ratio is clamped to 1 at the low end and 255 at the high end. A renderer starts
	// with default_program 0.
	Renderer slow(500, "");
	EXPECT_EQ(slow.control_ratio, 1);
	Renderer fast(1e6f, "");
	EXPECT_EQ(fast.control_ratio, 255);
	EXPECT_EQ(fast.default_program, 0);
}

TEST(TimidityRecordsTest, ThePanLawIsEqualPower)
{
	struct Case
	{
		double p;
		float left, right;
	};
	// The right gain is sqrt(p) and the left is sqrt(1 - p): at 0.25 these are 0.5 and sqrt(0.75).
	// Positions at or below 0 give left only. 127/128 and above give right only.
	const Case cases[] = {{-0.5, 1, 0}, {0, 1, 0}, {0.25, std::sqrt(0.75f), 0.5f}, {0.5, std::sqrt(0.5f), std::sqrt(0.5f)},
		{127 / 128.0, 0, 1}, {1, 0, 1}};
	for (const Case &c : cases)
	{
		float left = -1, right = -1;
		Renderer::compute_pan(c.p, INST_GUS, left, right);
		EXPECT_FLOAT_EQ(left, c.left) << c.p;
		EXPECT_FLOAT_EQ(right, c.right) << c.p;
	}
}

//===========================================================================
// The reader
//===========================================================================

TEST_F(TimidityPatchTest, NamesAreTriedAsGivenWithExtensionAndInUpperCase)
{
	// A null name yields no instrument.
	EXPECT_EQ(load_gus_patch(&Song, nullptr, -1, -1, -1, -1, -1), nullptr);
	// Only the upper-case file exists. Finding it under "piano" shows the name is also tried with
	// the extension added and upper-cased.
	Dir.Write("PIANO.PAT", BuildGusPatch(OneSample()));
	std::unique_ptr<Instrument> ip(load_gus_patch(&Song, "piano", -1, -1, -1, -1, -1));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->samples, 1);
	Dir.Write("organ.pat", BuildGusPatch(OneSample()));
	ip.reset(load_gus_patch(&Song, "organ", -1, -1, -1, -1, -1));
	EXPECT_NE(ip, nullptr);
	ip.reset(load_gus_patch(&Song, "missing", -1, -1, -1, -1, -1));
	EXPECT_EQ(ip, nullptr);
}

TEST_F(TimidityPatchTest, HeadersThatCannotBeReadYieldNoInstrument)
{
	struct Case
	{
		const char *name;
		FGusPatchDesc desc;
		bool loads;
	};
	// Each case copies the one-sample patch and changes a single field.
	auto with = [&](auto change) {
		FGusPatchDesc desc = OneSample();
		change(desc);
		return desc;
	};
	// 129 bytes of patch header, 63 of instrument header and 47 of layer header come before the
	// first 96-byte sample header. After that come 200 bytes of data, 100 values of 16 bits. Each
	// "short" case cuts the file one byte before a part ends.
	const size_t headers = 129 + 63 + 47;
	const Case cases[] = {
		{"plain", OneSample(), true},
		{"version 100", with([](FGusPatchDesc &d) { d.Version = "100"; }), false},
		{"version 120", with([](FGusPatchDesc &d) { d.Version = "120"; }), true},
		{"not a patch", with([](FGusPatchDesc &d) { d.CutAt = 0; }), false},
		{"two instruments", with([](FGusPatchDesc &d) { d.Instruments = 2; }), false},
		{"two layers", with([](FGusPatchDesc &d) { d.Layers = 2; }), false},
		{"no samples", with([](FGusPatchDesc &d) { d.SampleCount = 0; }), false},
		{"short patch header", with([](FGusPatchDesc &d) { d.CutAt = 100; }), false},
		{"short instrument header", with([](FGusPatchDesc &d) { d.CutAt = 129 + 20; }), false},
		{"short layer header", with([](FGusPatchDesc &d) { d.CutAt = 129 + 63 + 46; }), false},
		{"short sample header", with([](FGusPatchDesc &d) { d.CutAt = headers + 95; }), false},
		{"short data", with([](FGusPatchDesc &d) { d.CutAt = headers + 96 + 199; }), false},
		{"more samples than written", with([](FGusPatchDesc &d) { d.SampleCount = 2; }), false},
		{"16-bit data too long", with([](FGusPatchDesc &d) { d.Samples[0].WaveSize = 2097154; }), false},
		{"8-bit data too long",
			with([](FGusPatchDesc &d) {
				// 1,048,577 8-bit bytes, like 2,097,154 16-bit bytes, is 1,048,577 values, and
				// both are refused.
				d.Samples[0].Bits16 = false;
				d.Samples[0].WaveSize = 1048577;
			}),
			false},
		{"data size of gigabytes", with([](FGusPatchDesc &d) { d.Samples[0].WaveSize = 0xFFFFFFF0u; }), false},
		{"root frequency 0", with([](FGusPatchDesc &d) { d.Samples[0].RootFreq = 0; }), false},
	};
	for (const Case &c : cases)
	{
		std::unique_ptr<Instrument> ip = Load(c.desc);
		EXPECT_EQ(ip != nullptr, c.loads) << c.name;
	}
}

TEST_F(TimidityPatchTest, LoadedValuesComeFromTheHeader)
{
	FGusSampleDesc s = Plain();
	s.LowFreq = 1000;
	s.HighFreq = 2000;
	s.RootFreq = 261626;
	s.Rate = 22050;
	// Envelope offsets are kept within 5 to 251 here: 0 reads back as 5 and 255 as 251.
	s.EnvOffsets[0] = 0;
	s.EnvOffsets[1] = 255;
	s.EnvRates[2] = 17;
	s.Modes = 0x20;
	std::unique_ptr<Instrument> ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	const Sample &sp = ip->sample[0];
	EXPECT_EQ(sp.low_freq, 1000.f);
	// The high bound is widened by just under one, so 2000 reads back as 2000.9999.
	EXPECT_FLOAT_EQ(sp.high_freq, 2000.9999f);
	EXPECT_EQ(sp.root_freq, 261626.f);
	EXPECT_EQ(sp.sample_rate, 22050);
	EXPECT_EQ(sp.low_vel, 0);
	EXPECT_EQ(sp.high_vel, 127);
	EXPECT_EQ(sp.type, INST_GUS);
	// The loaded modes gain bit 0 on top of the 0x20 written.
	EXPECT_EQ(sp.modes, 0x21);
	EXPECT_EQ(sp.envelope.gf1.offset[0], 5);
	EXPECT_EQ(sp.envelope.gf1.offset[1], 251);
	EXPECT_EQ(sp.envelope.gf1.offset[2], 245);
	EXPECT_EQ(sp.envelope.gf1.rate[2], 17);
	// Lengths and positions are 12-bit fixed point: 100 values is 100 << 12.
	EXPECT_EQ(sp.data_length, 100 << 12);
	// Negative 16-bit values divide by 32768 and positive ones by 32767, so both ends reach full
	// scale.
	EXPECT_FLOAT_EQ(sp.data[0], -5000 / 32768.f);
	EXPECT_FLOAT_EQ(sp.data[99], 4900 / 32767.f);
	EXPECT_EQ(sp.data[100], sp.data[99]);
}

TEST_F(TimidityPatchTest, PanningAndItsGains)
{
	struct Case
	{
		int patchPan, pan, panning;
	};
	// The patch's 4-bit pan maps 0 to -500 and 15 to 500. Only the low nibble counts, so 0x17 pans
	// like 7. A pan argument from 0 to 127 overrides it, and 255 is held at 500.
	const Case cases[] = {{0, -1, -500}, {7, -1, -34}, {15, -1, 500}, {0x17, -1, -34}, {7, 0, -500}, {7, 64, 3},
		{7, 127, 500}, {7, 255, 500}};
	for (const Case &c : cases)
	{
		FGusSampleDesc s = Plain();
		s.Panning = uint8_t(c.patchPan);
		std::unique_ptr<Instrument> ip = Load(OneSample(s), c.pan);
		ASSERT_NE(ip, nullptr);
		const Sample &sp = ip->sample[0];
		EXPECT_EQ(sp.panning, c.panning) << c.patchPan << " " << c.pan;
		float left, right;
		// The stored gains equal compute_pan at (panning + 500) / 1000, a position from 0 to 1.
		Renderer::compute_pan((c.panning + 500) * 0.001, INST_GUS, left, right);
		EXPECT_EQ(sp.left_offset, left);
		EXPECT_EQ(sp.right_offset, right);
	}
}

TEST_F(TimidityPatchTest, TremoloVibratoAndScale)
{
	struct Case
	{
		const char *name;
		uint8_t tremoloRate, tremoloDepth, vibratoRate, vibratoDepth;
	};
	const Case cases[] = {{"none", 0, 0, 0, 0}, {"rates 0", 0, 30, 0, 30}, {"depths 0", 40, 0, 40, 0}, {"both", 40, 30, 20, 25}};
	for (const Case &c : cases)
	{
		FGusSampleDesc s = Plain();
		s.TremoloSweep = 9;
		s.TremoloRate = c.tremoloRate;
		s.TremoloDepth = c.tremoloDepth;
		s.VibratoSweep = 11;
		s.VibratoRate = c.vibratoRate;
		s.VibratoDepth = c.vibratoDepth;
		std::unique_ptr<Instrument> ip = Load(OneSample(s));
		ASSERT_NE(ip, nullptr);
		const Sample &sp = ip->sample[0];
		// Tremolo or vibrato is kept only when both its rate and its depth are nonzero. Otherwise
		// all of its fields stay 0.
		const bool tremolo = c.tremoloRate != 0 && c.tremoloDepth != 0;
		const bool vibrato = c.vibratoRate != 0 && c.vibratoDepth != 0;
		EXPECT_EQ(sp.tremolo_depth, tremolo ? c.tremoloDepth : 0) << c.name;
		EXPECT_EQ(sp.tremolo_sweep_increment, tremolo ? convert_tremolo_sweep(&Song, 9) : 0) << c.name;
		EXPECT_EQ(sp.tremolo_phase_increment, tremolo ? convert_tremolo_rate(&Song, c.tremoloRate) : 0) << c.name;
		EXPECT_EQ(sp.vibrato_depth, vibrato ? c.vibratoDepth : 0) << c.name;
		const int ratio = vibrato ? convert_vibrato_rate(&Song, c.vibratoRate) : 0;
		EXPECT_EQ(sp.vibrato_control_ratio, ratio) << c.name;
		// The vibrato sweep is derived with the vibrato control ratio computed just before it.
		EXPECT_EQ(sp.vibrato_sweep_increment, vibrato ? convert_vibrato_sweep(&Song, 11, ratio) : 0) << c.name;
	}

	struct Scale
	{
		uint16_t factor;
		int note;
		int scaleFactor, scaleNote;
	};
	// Factors 1 and 2 become 1024 and 2048, 3 to 2048 are kept, and 2049 falls back to 1024. A
	// note argument forces factor 0 at that note, which makes the pitch fixed.
	const Scale scales[] = {{0, -1, 0, 48}, {1, -1, 1024, 48}, {2, -1, 2048, 48}, {3, -1, 3, 48}, {2048, -1, 2048, 48},
		{2049, -1, 1024, 48}, {1024, 36, 0, 36}};
	for (const Scale &c : scales)
	{
		FGusSampleDesc s = Plain();
		s.ScaleFactor = c.factor;
		s.ScaleFrequency = 48;
		// A loop keeps the fixed-pitch cases from being pre-resampled.
		s.Modes = PATCH_LOOPEN;
		s.LoopEnd = 100;
		std::unique_ptr<Instrument> ip = Load(OneSample(s), -1, c.note);
		ASSERT_NE(ip, nullptr);
		EXPECT_EQ(ip->sample[0].scale_factor, c.scaleFactor) << c.factor << " " << c.note;
		EXPECT_EQ(ip->sample[0].scale_note, c.scaleNote) << c.factor << " " << c.note;
	}
}

TEST_F(TimidityPatchTest, StrippingOnlyTouchesPatchesWithoutDescription)
{
	for (const char *description : {"", "made for this"})
	{
		FGusPatchDesc desc = OneSample();
		desc.Description = description;
		FGusSampleDesc &s = desc.Samples[0];
		s.Modes = PATCH_LOOPEN | PATCH_BIDIR | PATCH_SUSTAIN;
		s.LoopStart = 10;
		s.LoopEnd = 90;
		const uint8_t offsets[6] = {20, 200, 30, 40, 10, 6};
		memcpy(s.EnvOffsets, offsets, 6);
		// Stripping applies only when the description is empty.
		const bool strips = description[0] == '\0';

		// strip_loop 1 clears the loop, bidirectional and sustain flags. strip_env 1 sets every
		// offset to 200. Unstripped offsets are still raised to at least 5.
		std::unique_ptr<Instrument> ip = Load(desc, -1, -1, 1, 1, -1);
		ASSERT_NE(ip, nullptr);
		const Sample &sp = ip->sample[0];
		EXPECT_EQ(sp.modes & (PATCH_LOOPEN | PATCH_BIDIR | PATCH_SUSTAIN), strips ? 0 : PATCH_LOOPEN | PATCH_BIDIR | PATCH_SUSTAIN)
			<< description;
		for (int i = 0; i < 6; i++)
		{
			EXPECT_EQ(sp.envelope.gf1.offset[i], strips ? 200 : std::max<int>(offsets[i], 5)) << description << i;
			EXPECT_EQ(sp.envelope.gf1.rate[i], 63) << description << i;
		}

		// Keeping (0) and unset (-1) strip nothing.
		ip = Load(desc, -1, -1, 0, -1, -1);
		ASSERT_NE(ip, nullptr);
		EXPECT_EQ(ip->sample[0].modes & PATCH_LOOPEN, PATCH_LOOPEN);
		EXPECT_EQ(ip->sample[0].envelope.gf1.offset[0], 20);

		// The tail is cut at the loop end.
		ip = Load(desc, -1, -1, 0, 0, 1);
		ASSERT_NE(ip, nullptr);
		EXPECT_EQ(ip->sample[0].data_length, 90 << 12);
	}
}

TEST_F(TimidityPatchTest, BackwardSamplesPlayForwardWithMirroredLoops)
{
	FGusSampleDesc s = Plain();
	s.Modes = PATCH_BACKWARD;
	s.LoopStart = 10;
	s.LoopEnd = 70;
	std::unique_ptr<Instrument> ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	const Sample &sp = ip->sample[0];
	// The data is reversed and the loop mirrored: a loop from 10 to 70 in 100 values becomes 30 to
	// 90. The backward flag is cleared and the loop flag set.
	EXPECT_EQ(sp.modes & (PATCH_BACKWARD | PATCH_LOOPEN), PATCH_LOOPEN);
	EXPECT_EQ(sp.loop_start, 30 << 12);
	EXPECT_EQ(sp.loop_end, 90 << 12);
	EXPECT_FLOAT_EQ(sp.data[0], 4900 / 32767.f);
	EXPECT_FLOAT_EQ(sp.data[99], -5000 / 32768.f);
	EXPECT_EQ(sp.data[100], sp.data[99]) << "the guard is renewed";
}

TEST_F(TimidityPatchTest, LoopFractionsAndLoopsPastTheData)
{
	FGusSampleDesc s = Plain();
	s.Modes = PATCH_LOOPEN;
	s.LoopStart = 10;
	s.LoopEnd = 50;
	s.Fractions = 0xA5;
	std::unique_ptr<Instrument> ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	// In 0xA5, the low nibble is the loop start's fraction and the high nibble the end's. Each
	// lands in bits 8 to 11 of the 12-bit fraction.
	EXPECT_EQ(ip->sample[0].loop_start, (10 << 12) | (5 << 8));
	EXPECT_EQ(ip->sample[0].loop_end, (50 << 12) | (0xA << 8));

	// A loop end 1,000 samples past the data is held at its end.
	s.LoopEnd = 1100;
	s.Fractions = 0;
	ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->sample[0].loop_end, ip->sample[0].data_length);
	EXPECT_EQ(ip->sample[0].loop_start, 10 << 12);

	// Mirrored from such an end, the start stays inside too.
	s.Modes = PATCH_BACKWARD;
	s.LoopStart = 1050;
	ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->sample[0].loop_start, 0);
	EXPECT_EQ(ip->sample[0].loop_end, 0);
}

TEST_F(TimidityPatchTest, FixedPitchSamplesArePreResampledExactlyOnARamp)
{
	// Root at the scale note's frequency and half the output rate: twice as
	// many values.
	FGusSampleDesc s = Plain();
	s.Data = RampData(100, 0, 300);
	s.ScaleFactor = 0;
	s.ScaleFrequency = 60;
	s.RootFreq = 261626;
	s.Rate = 22050;
	// The root sits near note 60's frequency, and 22,050 / 44,100 halves the step, so a is about
	// 0.5. 409,600 / a gives 819,200, or 200 whole values.
	const double a = 22050 * note_to_freq(60) / (double(float(s.RootFreq)) * 44100);
	std::unique_ptr<Instrument> ip = Load(OneSample(s));
	ASSERT_NE(ip, nullptr);
	const Sample &sp = ip->sample[0];
	// A sample_rate of 0 marks the sample as already at the output rate.
	EXPECT_EQ(sp.sample_rate, 0);
	const int32_t newlen = int32_t((100 << 12) / a);
	EXPECT_EQ(sp.data_length, newlen);
	const int n = newlen >> 12;
	EXPECT_EQ(n, 200);
	// (409,600 - 4,096) / 200 is 2,027 in integer division: the source position step per output
	// value.
	const int step = ((100 << 12) - 4096) / n;
	EXPECT_EQ(sp.data[0], 0.f);
	// Past the first value the cubic is exact on a ramp; in the first
	// interval its left neighbour is the first value itself.
	for (int k = 1; k < n; k++)
	{
		const double ramp = 300 * (k * step / 4096.0) / 32767;
		if (k * step >= 4096)
		{
			EXPECT_NEAR(sp.data[k], ramp, 1e-6) << k;
			continue;
		}
		const double x = k * step / 4096.0, b = 0, c = 300 / 32767.0, e = 600 / 32767.0;
		// This is the cubic with the left neighbour replaced by the first value b.
		const double cubic = b + x / 6 * (-2 * b - 3 * b + 6 * c - e + x * (3 * (b - 2 * b + c) + x * (-b + 3 * (b - c) + e)));
		EXPECT_NEAR(sp.data[k], cubic, 1e-6) << k;
	}
	EXPECT_EQ(sp.data[n], sp.data[n - 1]);
}

TEST_F(TimidityPatchTest, PreResamplingLeavesTooShortOrUnusableSamples)
{
	Sample sp{};
	sp.sample_rate = 44100;
	sp.scale_note = 60;
	sp.root_freq = float(note_to_freq(60));
	sp.data_length = 1 << 12;
	sp.data = static_cast<float *>(safe_malloc(2 * sizeof(float)));
	sp.data[0] = sp.data[1] = 0.5f;
	// One value stays one value.
	pre_resample(&Song, &sp);
	EXPECT_EQ(sp.sample_rate, 44100);
	EXPECT_EQ(sp.data_length, 1 << 12);
	// NaN and a negative rate are not positive.
	sp.root_freq = NAN;
	pre_resample(&Song, &sp);
	EXPECT_EQ(sp.sample_rate, 44100);
	sp.root_freq = -1;
	pre_resample(&Song, &sp);
	EXPECT_EQ(sp.sample_rate, 44100);
	free(sp.data);
}

//===========================================================================
// Marking and loading
//===========================================================================

TEST_F(TimidityPatchTest, MarkingFillsBankZeroFirst)
{
	tonebank[0] = new ToneBank;
	drumset[0] = new ToneBank;
	tonebank[5] = new ToneBank;
	// Bank 128 and program 128 are both out of range, so neither call marks anything.
	Song.MarkInstrument(128, 0, 1);
	Song.MarkInstrument(0, 0, 128);
	for (int i = 0; i < MAXPROG; i++)
		EXPECT_EQ(tonebank[0]->instrument[i], nullptr);

	// Marking in bank 5 also marks the same program in bank 0.
	Song.MarkInstrument(5, 0, 3);
	EXPECT_EQ(tonebank[0]->instrument[3], MAGIC_LOAD_INSTRUMENT);
	EXPECT_EQ(tonebank[5]->instrument[3], MAGIC_LOAD_INSTRUMENT);
	Song.MarkInstrument(7, 1, 35);
	EXPECT_EQ(drumset[0]->instrument[35], MAGIC_LOAD_INSTRUMENT) << "bank 7 does not exist; bank 0 stands in";
	// Drum marks go to the drum sets only; the melodic bank 0 stays empty.
	EXPECT_EQ(tonebank[0]->instrument[35], nullptr);

	// free_instruments clears markers as well as loaded instruments.
	free_instruments();
	EXPECT_EQ(tonebank[0]->instrument[3], nullptr);
	EXPECT_EQ(tonebank[5]->instrument[3], nullptr);
	EXPECT_EQ(drumset[0]->instrument[35], nullptr);
}

TEST_F(TimidityPatchTest, LoadingMarkedSlotsFallsBackToBankZero)
{
	Dir.Write("piano.pat", BuildGusPatch(OneSample()));
	Dir.Write("snare.pat", BuildGusPatch(OneSample()));
	tonebank[0] = new ToneBank;
	drumset[0] = new ToneBank;
	tonebank[5] = new ToneBank;
	auto assign = [](ToneBankElement &tone, const char *name) {
		tone.name = name;
		// -1 means unset for each setting, so the loader's defaults apply.
		tone.note = tone.pan = tone.fontbank = -1;
		tone.strip_loop = tone.strip_envelope = tone.strip_tail = -1;
	};
	assign(tonebank[0]->tone[4], "piano");
	assign(tonebank[5]->tone[4], "missing");
	assign(drumset[0]->tone[38], "snare");
	// A slot with an empty name has nothing assigned, so marking it loads nothing and it ends
	// null.
	tonebank[0]->tone[9].name = ""; // nothing assigned: no instrument

	Song.MarkInstrument(5, 0, 4);
	// Clearing bank 0's marker leaves only bank 5's slot 4 marked.
	tonebank[0]->instrument[4] = nullptr; // only bank 5 marked at first
	Song.MarkInstrument(0, 1, 38);
	Song.MarkInstrument(0, 0, 9);
	// Bank 5 fails, marks bank 0's slot, which loads in the same pass.
	EXPECT_EQ(Song.load_missing_instruments(), 2);
	EXPECT_EQ(tonebank[5]->instrument[4], nullptr);
	ASSERT_NE(tonebank[0]->instrument[4], nullptr);
	ASSERT_NE(tonebank[0]->instrument[4], MAGIC_LOAD_INSTRUMENT);
	EXPECT_EQ(tonebank[0]->instrument[9], nullptr);

	// A drum's note defaults to the drum note itself (fixed pitch), and
	// loops and envelopes are stripped unless kept.
	Instrument *snare = drumset[0]->instrument[38];
	ASSERT_NE(snare, nullptr);
	EXPECT_EQ(snare->sample[0].scale_factor, 0);
	EXPECT_EQ(snare->sample[0].scale_note, 38);
	EXPECT_EQ(snare->sample[0].envelope.gf1.rate[0], 63);

	free_instruments();
	EXPECT_EQ(tonebank[0]->instrument[4], nullptr);
	EXPECT_EQ(drumset[0]->instrument[38], nullptr);
}

TEST_F(TimidityPatchTest, TheDefaultInstrumentIsReplacedOnlyBySuccess)
{
	// A failed load returns -1 and leaves default_instrument and default_program as they were.
	EXPECT_EQ(Song.set_default_instrument("missing"), -1);
	EXPECT_EQ(Song.default_instrument, nullptr);
	EXPECT_EQ(Song.default_program, 0);

	Dir.Write("first.pat", BuildGusPatch(OneSample()));
	// Success returns 0 and sets default_program to -1.
	EXPECT_EQ(Song.set_default_instrument("first"), 0);
	Instrument *first = Song.default_instrument;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Song.default_program, -1);
	EXPECT_EQ(Song.set_default_instrument("missing"), -1);
	EXPECT_EQ(Song.default_instrument, first);
	EXPECT_EQ(Song.set_default_instrument("first"), 0);
	EXPECT_NE(Song.default_instrument, nullptr);

	// A renderer loads the configured default when it is made.
	def_instr_name = "first";
	Renderer other(44100, "");
	EXPECT_NE(other.default_instrument, nullptr);
	EXPECT_EQ(other.default_program, -1);
	def_instr_name = "";
}
} // namespace
