// GUS patch files for the second built-in synthesizer: refusals of bad
// files, the fields read, the sixteen converters, envelopes and the
// adjustments made when a patch loads.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "softsynths/wildmidi_fixtures.h"
#include "support/print_capture.h"

using namespace WildMidiFixtures;

namespace
{
// These tests read patch files directly. Sample rate and the auto-amp flags are library-wide
// globals, so they are set here and put back at tear-down.
class WildMidiPatchFile : public WildMidiTest
{
protected:
	void SetUp() override
	{
		// Envelope rates depend on the output rate.
		_WM_SampleRate = 44100;
	}
	void TearDown() override
	{
		free_patches();
		// Restores the rate to 0 so that the rate set in SetUp does not reach other suites.
		_WM_SampleRate = 0;
		RestoreSettings();
	}
	// AmplificationScalesTheData sets these flags; clearing them keeps later cases at plain
	// amplification.
	static void RestoreSettings()
	{
		_WM_auto_amp = 0;
		_WM_auto_amp_with_amp = 0;
	}

	// Positions keep 10 fraction bits, so data_length >> 10 is the sample count: 10 << 10 gives 10
	// values.
	std::vector<int16_t> Values(const _sample *s)
	{
		return std::vector<int16_t>(s->data, s->data + (s->data_length >> 10));
	}
};

std::vector<int> Ramp(int n, int step, int start = 0)
{
	// Builds n values from start, step apart: Ramp(10, 3) is 0, 3, …, 27.
	std::vector<int> v;
	for (int i = 0; i < n; i++)
		v.push_back(start + i * step);
	return v;
}

TEST_F(WildMidiPatchFile, BadFilesAreRefusedWithTheirErrors)
{
	PatchSample one;
	one.values = Ramp(16, 1);
	PatchFile good{{one}};
	const struct
	{
		const char *name;
		PatchFile file;
		const char *error;
	} cases[] = {
		{"too short", [&] { PatchFile f = good; f.cutAt = 238; return f; }(), "ERROR File corrupt (too short)"},
		{"empty", [&] { PatchFile f = good; f.cutAt = 0; return f; }(), "ERROR File corrupt (too short)"},
		{"old version", [&] { PatchFile f = good; f.version = "109"; return f; }(),
			"ERROR Invalid or Unsuported file format (unsupported format)"},
		{"two instruments", [&] { PatchFile f = good; f.instruments = 2; return f; }(),
			"ERROR Invalid or Unsuported file format (unsupported format)"},
		{"two layers", [&] { PatchFile f = good; f.layers = 2; return f; }(),
			"ERROR Invalid or Unsuported file format (unsupported format)"},
		{"more samples claimed than present", [&] { PatchFile f = good; f.claimedSamples = 3; return f; }(),
			"ERROR File corrupt (too short)"},
		{"data cut short", [&] { PatchFile f = good; f.cutAt = 239 + 96 + 10; return f; }(),
			"ERROR File corrupt (too short)"},
		{"header cut short", [&] { PatchFile f = good; f.cutAt = 239 + 50; return f; }(),
			"ERROR File corrupt (too short)"},
		{"length of gigabytes", [&] { PatchFile f = good; f.samples[0].dataBytes = 0x7FFFFFFF; return f; }(),
			"ERROR File corrupt (too short)"},
		{"rate 0", [&] { PatchFile f = good; f.samples[0].rate = 0; return f; }(),
			"ERROR Invalid or Unsuported file format (unsupported format)"},
		{"root 1 at 44100", [&] { PatchFile f = good; f.samples[0].root = 1; return f; }(),
			"ERROR Invalid or Unsuported file format (unsupported format)"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string path = WritePatch("bad.pat", c.file);
		FPrintCapture capture;
		EXPECT_EQ(_WM_load_gus_pat(path.c_str(), 0), nullptr);
		const std::string text = capture.Text();
		EXPECT_NE(text.find(c.error), std::string::npos) << text;
		// Every refusal is followed by a line naming the file that could not be loaded.
		EXPECT_NE(text.find("ERROR Unable to load " + path + "\n"), std::string::npos) << text;
	}
}

TEST_F(WildMidiPatchFile, ANoSamplePatchIsEmptyWithoutAMessage)
{
	// A patch with no samples gives nullptr, like a refused file, but prints nothing.
	const std::string path = WritePatch("none.pat", PatchFile{});
	FPrintCapture capture;
	EXPECT_EQ(_WM_load_gus_pat(path.c_str(), 0), nullptr);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(WildMidiPatchFile, SamplesTooLongForPositionsAreRefused)
{
	PatchSample big;
	// 2^22 samples shifted left by 10 would be 2^32, one past what a 32-bit position holds;
	// 4194303 << 10 = 4294966272 still fits.
	big.values.assign(4194304, 0);
	const std::string path = WritePatch("big.pat", PatchFile{{big}});
	FPrintCapture capture;
	EXPECT_EQ(_WM_load_gus_pat(path.c_str(), 0), nullptr);
	EXPECT_NE(capture.Text().find("(unsupported format)"), std::string::npos);

	big.values.resize(4194303);
	const std::string fits = WritePatch("fits.pat", PatchFile{{big}});
	_sample *s = _WM_load_gus_pat(fits.c_str(), 0);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->data_length, 4194303u << 10);
	_WM_free_samples(s);
}

TEST_F(WildMidiPatchFile, HeadersFollowEachOthersDataAndFieldsAreRead)
{
	PatchSample a, b;
	a.values = Ramp(10, 3);
	a.rate = 22050;
	a.low = 100000;
	a.high = 300000;
	a.root = 261626;
	a.loopStart = 8;
	a.loopEnd = 2; // below the start: swapped with the fraction nibbles
	// The low nibble of the fraction byte belongs to the stored start and the high nibble to the
	// stored end; the swap exchanges them, giving 0x13.
	a.fraction = 0x31;
	a.modes = SAMPLE_LOOP | SAMPLE_SUSTAIN;
	b.values = Ramp(6, -1000, 2000);
	b.wide = true;
	b.low = 300000;
	const std::string path = WritePatch("two.pat", PatchFile{{a, b}, "100"});
	_sample *s = _WM_load_gus_pat(path.c_str(), 0);
	ASSERT_NE(s, nullptr);
	ASSERT_EQ(CountSamples(s), 2);

	EXPECT_EQ(s->rate, 22050);
	EXPECT_EQ(s->freq_low, 100000u);
	EXPECT_EQ(s->freq_high, 300000u);
	EXPECT_EQ(s->freq_root, 261626u);
	// ((261626 × 512) / 22050) × 2 = 6074 × 2 = 12148.
	EXPECT_EQ(s->inc_div, ((261626u * 512u) / 22050u) * 2u);
	EXPECT_EQ(s->modes, SAMPLE_LOOP | SAMPLE_SUSTAIN);
	EXPECT_EQ(s->loop_fraction, 0x13);
	EXPECT_EQ(s->data_length, 10u << 10);
	// A nibble fills the top four of the ten fraction bits: start 2 with nibble 3 is 2 << 10 |
	// 192.
	EXPECT_EQ(s->loop_start, 2u << 10 | 0x3 << 6);
	EXPECT_EQ(s->loop_end, 8u << 10 | 0x1 << 6);
	EXPECT_EQ(s->loop_size, s->loop_end - s->loop_start);
	// 8-bit values are scaled by 256: 3 becomes 768.
	EXPECT_EQ(Values(s), (std::vector<int16_t>{0, 768, 1536, 2304, 3072, 3840, 4608, 5376, 6144, 6912}));
	// Two zero guards follow the data.
	EXPECT_EQ(s->data[10], 0);
	EXPECT_EQ(s->data[11], 0);

	const _sample *w = s->next;
	EXPECT_EQ(w->freq_low, 300000u);
	// The wide sample had no mode bits besides width, so only SAMPLE_16BIT remains.
	EXPECT_EQ(w->modes, SAMPLE_16BIT);
	EXPECT_EQ(Values(w), (std::vector<int16_t>{2000, 1000, 0, -1000, -2000, -3000}));
	_WM_free_samples(s);
}

TEST_F(WildMidiPatchFile, TheSixteenConverters)
{
	// A 10-sample ramp with a loop from 3 to 7.
	const std::vector<int> stored8 = Ramp(10, 10);       // 0, 10, .. 90
	const std::vector<int> stored16 = Ramp(10, 1000);    // 0, 1000, .. 9000
	for (int member = 0; member < 16; member++)
	{
		// The four bits of member pick width, signedness, ping-pong and reversal, so all sixteen
		// combinations are covered.
		const bool wide = member & 1, isUnsigned = member & 2, pingpong = member & 4, reverse = member & 8;
		SCOPED_TRACE(member);
		PatchSample in;
		in.wide = wide;
		in.values = wide ? stored16 : stored8;
		in.loopStart = 3;
		in.loopEnd = 7;
		in.fraction = 0x21;
		in.modes = uint8_t(SAMPLE_LOOP | (isUnsigned ? SAMPLE_UNSIGNED : 0) | (pingpong ? SAMPLE_PINGPONG : 0) |
						   (reverse ? SAMPLE_REVERSE : 0));
		const std::string path = WritePatch("conv.pat", PatchFile{{in}});
		_sample *s = _WM_load_gus_pat(path.c_str(), 0);
		ASSERT_NE(s, nullptr);

		std::vector<int16_t> expect;
		for (int v : in.values)
			expect.push_back(int16_t(wide ? (isUnsigned ? v - 32768 : v) : (isUnsigned ? v * 256 - 32768 : v * 256)));
		uint32_t ls = 3, le = 7;
		uint8_t fraction = 0x21;
		// Reversal mirrors the data and the loop: 3..7 of 10 becomes 10 − 7 .. 10 − 3, which is
		// again 3..7; the fraction nibbles change places.
		if (reverse)
		{
			std::reverse(expect.begin(), expect.end());
			ls = 10 - 7;
			le = 10 - 3;
			fraction = 0x12;
		}
		// Ping-pong is unrolled into a forward loop: the data up to the loop end, the loop
		// backwards, the loop forwards again, then the tail. With 3..7: 7 + 4 + 4 + 3 = 18 values,
		// looping over 7..15.
		if (pingpong)
		{
			std::vector<int16_t> out(expect.begin(), expect.begin() + le);
			for (uint32_t i = le; i-- > ls;)
				out.push_back(expect[i]);
			for (uint32_t i = ls; i < le; i++)
				out.push_back(expect[i]);
			out.insert(out.end(), expect.begin() + le, expect.end());
			const uint32_t loop = le - ls;
			expect = out;
			ls = le;
			le = le + 2 * loop;
		}
		EXPECT_EQ(Values(s), expect);
		EXPECT_EQ(s->data_length >> 10, pingpong ? 18u : 10u);
		EXPECT_EQ(s->loop_start >> 10, ls);
		EXPECT_EQ(s->loop_end >> 10, le);
		EXPECT_EQ(s->loop_fraction, fraction);
		// The conversion flags are cleared once the data has been converted; only the width flag
		// survives.
		EXPECT_EQ(s->modes & (SAMPLE_UNSIGNED | SAMPLE_PINGPONG | SAMPLE_REVERSE), 0);
		EXPECT_EQ(s->modes & SAMPLE_16BIT, wide ? SAMPLE_16BIT : 0);
		// Two zero guards follow the converted data in every combination.
		EXPECT_EQ(s->data[s->data_length >> 10], 0);
		EXPECT_EQ(s->data[(s->data_length >> 10) + 1], 0);
		_WM_free_samples(s);
	}
}

TEST_F(WildMidiPatchFile, LoopPointsPastTheDataAreLimited)
{
	PatchSample in;
	in.values = Ramp(10, 1);
	in.loopStart = 4;
	in.loopEnd = 5000;
	in.modes = SAMPLE_LOOP | SAMPLE_PINGPONG;
	const std::string path = WritePatch("far.pat", PatchFile{{in}});
	_sample *s = _WM_load_gus_pat(path.c_str(), 0);
	ASSERT_NE(s, nullptr);
	// The loop ends with the data: 4 to 10, unrolled to 10 .. 22.
	EXPECT_EQ(s->data_length >> 10, 22u);
	EXPECT_EQ(s->loop_start >> 10, 10u);
	EXPECT_EQ(s->loop_end >> 10, 22u);
	_WM_free_samples(s);

	in.loopStart = 9000;
	in.loopEnd = 8000;
	const std::string both = WritePatch("both.pat", PatchFile{{in}});
	s = _WM_load_gus_pat(both.c_str(), 0);
	ASSERT_NE(s, nullptr);
	// Both points are past the data, so no loop remains and no unrolling lengthens the data.
	EXPECT_EQ(s->data_length >> 10, 10u);
	// Nothing is left to loop: the sample plays once.
	EXPECT_EQ(s->modes & SAMPLE_LOOP, 0);
	_WM_free_samples(s);
}

TEST_F(WildMidiPatchFile, LoopsOfNoLengthPlayOnce)
{
	const struct
	{
		uint32_t start, end;
		uint8_t fraction;
		bool loops;
	} cases[] = {
		{4, 4, 0x00, false},
		{4, 4, 0xF0, true},  // end fraction past the start fraction
		{4, 4, 0x0F, false}, // swapped: the end's fraction before the start's
		{4, 5, 0x0F, true},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << int(c.fraction));
		PatchSample in;
		in.values = Ramp(10, 1);
		in.loopStart = c.start;
		in.loopEnd = c.end;
		in.fraction = c.fraction;
		in.modes = SAMPLE_LOOP;
		const std::string path = WritePatch("equal.pat", PatchFile{{in}});
		_sample *s = _WM_load_gus_pat(path.c_str(), 0);
		ASSERT_NE(s, nullptr);
		// A loop survives only with some length left; when it does, its size is positive.
		EXPECT_EQ((s->modes & SAMPLE_LOOP) != 0, c.loops);
		if (c.loops)
		{
			EXPECT_GT(s->loop_size, 0u);
		}
		_WM_free_samples(s);
	}
}

double Time(uint8_t r)
{
	// The low six bits divide and the top two bits pick a power of 8: 0x41 gives 0.091728 × 8 / 1
	// s, 63 gives 0.091728 / 63 = 0.001456 s, and a low part of 0 gives 0.
	return (r & 63) == 0 ? 0.0 : 0.091728 * std::pow(8.0, r >> 6) / (r & 63);
}

TEST_F(WildMidiPatchFile, EnvelopesFromRateAndOffsetBytes)
{
	PatchSample in;
	in.modes = SAMPLE_ENVELOPE;
	const uint8_t rates[6] = {63, 0x41, 0x80 | 7, 0x40 | 10, 0xC0 | 2, 0x40 | 30};
	const uint8_t offsets[6] = {255, 200, 128, 64, 32, 0};
	std::copy(rates, rates + 6, in.rates);
	std::copy(offsets, offsets + 6, in.offsets);
	const std::string path = WritePatch("env.pat", PatchFile{{in}});
	_sample *s = _WM_load_gus_pat(path.c_str(), 0);
	ASSERT_NE(s, nullptr);
	// The fastest rate matches a time of 0.001456 s, which is byte 63, so stage 0 and stage 6
	// agree.
	const int32_t fast = int32_t(0x3FFFFF / (44100 * 0.001456));
	EXPECT_EQ(s->env_rate[6], fast);
	EXPECT_EQ(s->env_rate[0], fast);
	// The release stages 3 to 5 are sorted by decreasing time: 0xC2
	// (longest), then 0x4A, then 0x5E.
	const uint8_t sorted[6] = {63, 0x41, 0x87, 0xC2, 0x4A, 0x5E};
	for (int i = 0; i < 6; i++)
	{
		SCOPED_TRACE(i);
		// Targets keep the file's order even though the release rates are sorted; offset 255 gives
		// 255 × 16448 = 4194240.
		EXPECT_EQ(s->env_target[i], offsets[i] * 16448);
		EXPECT_EQ(s->env_rate[i], int32_t(0x3FFFFF / (44100 * Time(sorted[i]))));
	}
	_WM_free_samples(s);
}

TEST_F(WildMidiPatchFile, ARateByteOfTimeZeroWarnsAndUsesTheFastRate)
{
	PatchSample in;
	in.modes = SAMPLE_ENVELOPE;
	// 0x40 has zero in its low six bits, so stage 1's time is 0.
	in.rates[1] = 0x40;
	const std::string path = WritePatch("zero.pat", PatchFile{{in}});
	testing::internal::CaptureStderr();
	_sample *s = _WM_load_gus_pat(path.c_str(), 0);
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->env_rate[1], s->env_rate[6]);
	EXPECT_NE(err.find("Warning: found invalid envelope(1) rate setting in " + path + ". Using 0.001456 instead."),
		std::string::npos)
		<< err;
	// The warning goes to stderr and, like the others, starts with "\r".
	EXPECT_EQ(err[0], '\r');
	_WM_free_samples(s);
}

TEST_F(WildMidiPatchFile, WithoutTheEnvelopeBitEveryStageIsFullAndFast)
{
	PatchSample in;
	// Stage 2's rate byte is set, but without the envelope bit it is ignored.
	in.rates[2] = 0x81;
	const std::string path = WritePatch("flat.pat", PatchFile{{in}});
	_sample *s = _WM_load_gus_pat(path.c_str(), 0);
	ASSERT_NE(s, nullptr);
	for (int i = 0; i < 6; i++)
	{
		EXPECT_EQ(s->env_target[i], 0x3FFFFF);
		EXPECT_EQ(s->env_rate[i], s->env_rate[6]);
	}
	_WM_free_samples(s);
}

// Adds LoadLine: it writes p.pat and a configuration, and returns the last record found walking
// every bucket in index order; each case has one patch line, so that record is the one described.
class WildMidiLoadPatch : public WildMidiPatchFile
{
protected:
	// The configuration's last patch record, loaded.
	_patch *LoadLine(const std::string &config, const PatchFile &file)
	{
		WritePatch("p.pat", file);
		EXPECT_EQ(WM_LoadConfig(WriteConfig(config + "\n").c_str()), 0);
		_patch *p = nullptr;
		for (_patch *bucket : _WM_patch)
			for (_patch *q = bucket; q != nullptr; q = q->next)
				p = q;
		EXPECT_NE(p, nullptr);
		if (p != nullptr)
		{
			// load_patch reads the record's file and applies the line's options.
			EXPECT_EQ(load_patch(p), 0);
		}
		return p;
	}
};

TEST_F(WildMidiLoadPatch, TheLoadedFlagIsSetEvenWhenLoadingFails)
{
	ASSERT_EQ(WM_LoadConfig(WriteConfig("0 missing\n").c_str()), 0);
	_patch *p = _WM_patch[0];
	FPrintCapture capture;
	EXPECT_EQ(load_patch(p), -1);
	// The record is marked as loaded even though the read failed, and it holds no samples.
	EXPECT_EQ(p->loaded, 1);
	EXPECT_EQ(p->first_sample, nullptr);
}

TEST_F(WildMidiLoadPatch, AmplificationScalesTheData)
{
	PatchSample in;
	in.wide = true;
	in.values = {1000, -2000, 30000, 0};
	const struct
	{
		const char *line;
		int autoAmp, withAmp;
		std::vector<int16_t> values;
	} cases[] = {
		{"0 p", 0, 0, {1000, -2000, 30000, 0}},
		{"0 p amp=50", 0, 0, {500, -1000, 15000, 0}},
		{"0 p amp=200", 0, 0, {2000, -4000, 32767, 0}},
		// Peak 30000 brought to 32767: amplification 32767 × 1024 / 30000.
		{"0 p", 1, 0, {1091, -2183, 32753, 0}},
		// And with the configured 512: 1118 × 512 >> 10.
		{"0 p amp=50", 1, 1, {545, -1091, 16376, 0}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.line);
		// Auto-amp derives the amplification from the sample peak; with_amp then scales it by the
		// configured value.
		_WM_auto_amp = c.autoAmp;
		_WM_auto_amp_with_amp = c.withAmp;
		_patch *p = LoadLine(c.line, PatchFile{{in}});
		ASSERT_NE(p, nullptr);
		ASSERT_NE(p->first_sample, nullptr);
		EXPECT_EQ(Values(p->first_sample), c.values);
		// Each case rebuilds the record so its samples are read again.
		free_patches();
	}

	// A negative peak: -32768 × 1024 / -2000 = 16777.
	_WM_auto_amp = 1;
	_WM_auto_amp_with_amp = 0;
	in.values = {1000, -2000};
	_patch *p = LoadLine("0 p", PatchFile{{in}});
	// The negative peak gives 16777; 1000 × 16777 >> 10 = 16383 and −2000 × 16777 / 1024 gives
	// −32767.
	EXPECT_EQ(p->amp, 16777);
	EXPECT_EQ(Values(p->first_sample), (std::vector<int16_t>{16383, -32767}));
	free_patches();

	// A silent patch keeps the amplification configured.
	in.values = {0, 0, 0};
	p = LoadLine("0 p amp=30", PatchFile{{in}});
	// No peak is found, so the configured 1024 × 30 / 100 = 307 is kept.
	EXPECT_EQ(p->amp, 307);
}

TEST_F(WildMidiLoadPatch, DrumPatchesLoseLoopAndEnvelopeUnlessKept)
{
	PatchSample in;
	in.values = Ramp(20, 1);
	in.loopStart = 2;
	in.loopEnd = 10;
	in.modes = SAMPLE_LOOP | SAMPLE_ENVELOPE | SAMPLE_SUSTAIN;
	_patch *p = LoadLine("drumset 0\n36 p", PatchFile{{in}});
	ASSERT_NE(p, nullptr);
	// Loop and envelope are dropped on a drum patch; the remaining stage targets are full, as for
	// a sample without an envelope.
	EXPECT_EQ(p->first_sample->modes, SAMPLE_SUSTAIN);
	EXPECT_EQ(p->first_sample->env_target[2], 0x3FFFFF);
	free_patches();

	// keep=loop and keep=env keep both flags on a drum patch.
	p = LoadLine("drumset 0\n36 p keep=loop keep=env", PatchFile{{in}});
	EXPECT_EQ(p->first_sample->modes, SAMPLE_LOOP | SAMPLE_ENVELOPE | SAMPLE_SUSTAIN);
	free_patches();

	// A melodic patch keeps both.
	p = LoadLine("36 p", PatchFile{{in}});
	EXPECT_EQ(p->first_sample->modes, SAMPLE_LOOP | SAMPLE_ENVELOPE | SAMPLE_SUSTAIN);
}

TEST_F(WildMidiLoadPatch, Patch47ReleasesLikeItsDecay)
{
	PatchSample once, looped;
	once.modes = SAMPLE_ENVELOPE;
	once.rates[2] = 0x45;
	once.offsets[2] = 100;
	looped = once;
	looped.modes = SAMPLE_ENVELOPE | SAMPLE_LOOP;
	looped.loopStart = 1;
	looped.loopEnd = 30;
	_patch *p = LoadLine("47 p", PatchFile{{once, looped}});
	const _sample *a = p->first_sample, *b = a->next;
	for (int i = 3; i <= 5; i++)
	{
		// For program 47, the unlooped sample's release stages 3 to 5 copy stage 2's rate and its
		// target of 100 × 16448.
		EXPECT_EQ(a->env_rate[i], a->env_rate[2]);
		EXPECT_EQ(a->env_target[i], 100 * 16448);
		// The looped sample keeps its own targets, which are 0 here.
		EXPECT_EQ(b->env_target[i], 0);
	}
	free_patches();
	p = LoadLine("46 p", PatchFile{{once}});
	// Program 46 receives no such copy.
	EXPECT_EQ(p->first_sample->env_target[3], 0);
}

TEST_F(WildMidiLoadPatch, RemovalsAndEnvelopeOverrides)
{
	PatchSample in;
	in.modes = SAMPLE_SUSTAIN | SAMPLE_CLAMPED;
	_patch *p = LoadLine("3 p remove=sustain remove=clamped keep=env env_time1=100 env_level2=0.5 env_time4=2000",
		PatchFile{{in}});
	const _sample *s = p->first_sample;
	// The two removals clear both file flags, and keep=env sets the envelope flag.
	EXPECT_EQ(s->modes, SAMPLE_ENVELOPE);
	// An env_time in milliseconds gives 0x3FFFFF × 1000 / (44100 × ms): 100 ms gives 951.
	EXPECT_EQ(s->env_rate[1], int32_t(4194303000.0 / (44100.0 * 100.0)));
	EXPECT_EQ(s->env_rate[4], int32_t(4194303000.0 / (44100.0 * 2000.0)));
	// env_level2=0.5 gives 127 × 16448, half of 255 truncated.
	EXPECT_EQ(s->env_target[2], 127 * 16448);
	// Untouched stages keep what the loader gave a sample without an
	// envelope of its own: full and fast.
	EXPECT_EQ(s->env_target[0], 0x3FFFFF);
	EXPECT_EQ(s->env_rate[0], s->env_rate[6]);
}
} // namespace

namespace
{
using WildMidiHostilePatch = WildMidiTest;

// Every byte of a two-sample patch set to 0 and to 0xFF in turn: each file
// is refused, or loads samples whose positions stay inside their data and
// plays them at the lowest and highest pitches without reading outside
// (the sanitizer build checks the reads).
TEST_F(WildMidiHostilePatch, EveryByteChangedLoadsSafelyOrIsRefused)
{
	PatchSample a = SineSample(40), b = SineSample(24);
	// Ping-pong, envelope, reversal and unsigned data between them drive the loader through
	// several converters and the envelope path.
	a.modes |= SAMPLE_PINGPONG | SAMPLE_ENVELOPE;
	b.modes |= SAMPLE_REVERSE | SAMPLE_UNSIGNED;
	b.loopStart = 5;
	b.loopEnd = 20;
	const std::string good = BuildPatch(PatchFile{{a, b}});
	// The same file backs program 0 and drum key 36, so each changed file is read twice.
	WriteConfig("0 m\ndrumset 0\n36 m\n", "m.cfg");
	int loaded = 0;
	FPrintCapture quiet;
	testing::internal::CaptureStderr();
	// The library stays up: each song's close frees the patch, and the next
	// song reads the changed file again.
	dir.Write("m.pat", good);
	ASSERT_EQ(WildMidi_Init(dir.File("m.cfg").c_str(), 44100, 0), 0);
	for (size_t at = 0; at < good.size(); at++)
	{
		for (char value : {'\0', '\xFF'})
		{
			// Skips writing a byte that already has this value, since the file would be unchanged.
			if (good[at] == value)
				continue;
			std::string bytes = good;
			bytes[at] = value;
			dir.Write("m.pat", bytes);
			{
				WildMidi_Renderer renderer;
				renderer.LoadInstrument(0, 1, 36);
				for (const _sample *s = get_patch(0)->first_sample; s != nullptr; s = s->next)
				{
					// Every sample that loads must fit its positions, and any loop must have
					// length and end inside the data.
					ASSERT_LT(s->data_length >> 10, 4194304u) << at;
					if (s->modes & SAMPLE_LOOP)
					{
						ASSERT_GT(s->loop_size, 0u) << at;
						ASSERT_LE(s->loop_end >> 10, s->data_length >> 10) << at;
					}
				}
				loaded += get_patch(0)->first_sample != nullptr;
				renderer.SetOption(2, at & 1 ? 2 : 0);
				// Keys 0 and 127, a drum hit on status 0x99 and the highest pitch bend stress the
				// extremes.
				renderer.ShortEvent(0x90, 0, 100);
				renderer.ShortEvent(0x90, 127, 100);
				renderer.ShortEvent(0x99, 36, 100);
				renderer.ShortEvent(0xE0, 127, 127);
				Render(renderer, 100);
				// Note-offs let the release stages run as well.
				renderer.ShortEvent(0x80, 0, 0);
				renderer.ShortEvent(0x80, 127, 0);
				Render(renderer, 100);
			}
			// A refused file stays refused for the run (the loaded flag is
			// set before reading); this case wants the next file read.
			get_patch(0)->loaded = 0;
			get_patch(0x80 | 36)->loaded = 0;
		}
	}
	testing::internal::GetCapturedStderr();
	// Most single changes land in names, data and reserved bytes.
	EXPECT_GT(loaded, 100);
}

TEST_F(WildMidiHostilePatch, ConfigurationsOfArbitraryBytesLoadOrFail)
{
	uint32_t seed = 12345;
	// A linear congruential generator with a fixed seed, so every run tries the same 200 texts.
	auto next = [&] { return seed = seed * 1103515245u + 12345u; };
	for (int round = 0; round < 200; round++)
	{
		std::string text;
		const int length = int(next() % 400);
		for (int i = 0; i < length; i++)
		{
			// Bias towards the grammar's own characters.
			static const char alphabet[] = "0123456789 \t\r\n#\"=.-/\\abdknoprsv_";
			// One character in four is any byte; the rest come from the grammar's own characters.
			text += next() % 4 == 0 ? char(next() & 0xFF) : alphabet[next() % (sizeof(alphabet) - 1)];
		}
		dir.Write("r.cfg", text);
		FPrintCapture quiet;
		testing::internal::CaptureStderr();
		const int result = WildMidi_Init(dir.File("r.cfg").c_str(), 22050, 0);
		testing::internal::GetCapturedStderr();
		// Initialisation must either succeed or fail with -1, whatever the text.
		EXPECT_TRUE(result == 0 || result == -1);
		if (result == 0)
		{
			WildMidi_Renderer renderer;
			renderer.ShortEvent(0x90, 60, 100);
			// A configuration that loads must also render a note.
			Render(renderer, 16);
		}
		// Each round shuts down, so the next Init starts from an uninitialised library.
		WildMidi_Shutdown();
	}
}
} // namespace
